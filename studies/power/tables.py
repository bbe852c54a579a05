"""Rejection rates at 5 % with standard errors from the saved statistics of bandwidths.py
(per bandwidth, and for the aggregated test over grids of bandwidths) and from the rows of
peers.py.

The aggregated test over a grid G of (statistic, bandwidth) pairs, for one replication with
observed statistics S[0, j] and surrogate statistics S[b, j], b = 1 .. B, all surrogates
made from the same donors at every bandwidth (a NaN statistic counts as -inf):

    p[b, j] = #{b' in 0 .. B : S[b', j] >= S[b, j]} / (B + 1)   (p[0, j] is the library's
              permutation p-value of statistic and bandwidth j)
    m[b]    = min over j in G of p[b, j]
    p_agg   = #{b in 0 .. B : m[b] <= m[0]} / (B + 1)

Under the null the B + 1 columns are exchangeable, so m[0]'s rank among them is uniform
and p_agg is a valid p-value (ties counted against rejection).

    python -m studies.power.tables STATISTICS_DIR [PEERS.csv ...] --out studies/results
"""

from __future__ import annotations

import argparse
import csv
import glob
import math
import os

import numpy as np

from . import cells

LEVEL = 0.05
STATISTICS = ("T2", "HJ")
# Grids of the aggregated test: (name, [(statistic, label of bandwidths.grid)]).
GRIDS = (
    ("T2 factors 0.5,0.7,1", [("T2", f"factor {f:g}") for f in (0.5, 0.7, 1.0)]),
    ("T2 factors 0.5,0.6,0.7,0.85,1",
     [("T2", f"factor {f:g}") for f in (0.5, 0.6, 0.7, 0.85, 1.0)]),
    ("T2 factors 0.4,0.6,0.85,1.25", [("T2", f"factor {f:g}") for f in (0.4, 0.6, 0.85, 1.25)]),
    ("T2 factors 0.5,1", [("T2", f"factor {f:g}") for f in (0.5, 1.0)]),
    ("T2 factors 0.6,1", [("T2", f"factor {f:g}") for f in (0.6, 1.0)]),
    ("T2 factors 0.7,1", [("T2", f"factor {f:g}") for f in (0.7, 1.0)]),
    ("T2 factors 0.6,1,1.25", [("T2", f"factor {f:g}") for f in (0.6, 1.0, 1.25)]),
    ("T2+HJ factors 0.6,1", [(s, f"factor {f:g}") for f in (0.6, 1.0) for s in STATISTICS]),
    ("T2+HJ factors 0.5,0.7,1",
     [(s, f"factor {f:g}") for f in (0.5, 0.7, 1.0) for s in STATISTICS]),
    ("T2 all factors", [("T2", f"factor {f:g}")
                        for f in (0.4, 0.5, 0.6, 0.7, 0.85, 1.0, 1.25, 1.5)]),
)


def rank_pvalues(S: np.ndarray) -> np.ndarray:
    """p[b] = #{b' : S[b'] >= S[b]} / len(S) along axis 0, NaN as -inf."""
    S = np.where(np.isnan(S), -np.inf, S)
    ordered = np.sort(S, axis=0)
    count = len(S)
    at_least = count - np.stack([np.searchsorted(ordered[:, k], S[:, k], side="left")
                                 for k in range(S.shape[1])], axis=1)
    return at_least / count


def aggregated_pvalue(S: np.ndarray) -> float:
    """S: (1 + B, grid) statistics, row 0 observed: p_agg of the module's definition."""
    m = rank_pvalues(S).min(axis=1)
    return float(np.count_nonzero(m <= m[0]) / len(m))


def rate(rejections: int, R: int) -> tuple[float, float]:
    r = rejections / R
    return r, math.sqrt(r * (1 - r) / R)


def paired(rejected: np.ndarray, default: np.ndarray) -> tuple[float, float]:
    """The difference of two rejection rates on the same replications, and its standard error
    (of the mean of the per-replication differences)."""
    d = rejected.astype(float) - default.astype(float)
    return float(d.mean()), float(d.std() / math.sqrt(len(d)))


def bandwidth_rows(path: str):
    data = np.load(path)
    name = os.path.basename(path).rsplit("_N", 1)
    process, N = name[0], int(name[1][:-4])
    S = data["statistics"]  # (R, bandwidths, 1 + B, 2)
    R, labels = len(S), [str(label) for label in data["labels"]]
    kind = cells.BY_NAME[process].kind
    per_test = float(data["seconds"]) / (R * len(labels))
    rows, aggregated = [], []

    def rejections(j, k):
        return np.array([rank_pvalues(S[r, j, :, k:k + 1])[0, 0] for r in range(R)]) <= LEVEL

    default = rejections(labels.index("factor 1"), 0) if "factor 1" in labels else None
    for j, label in enumerate(labels):
        for k, statistic in enumerate(STATISTICS):
            reject = rejections(j, k)
            rejected = int(np.count_nonzero(reject))
            value, se = rate(rejected, R)
            difference, difference_se = (paired(reject, default) if default is not None
                                         else (math.nan, math.nan))
            rows.append(dict(process=process, kind=kind, N=N, bandwidth=label,
                             epsilon=round(float(data["bandwidths"][j]), 4),
                             sharpening=round(float(data["sharpening"]), 4),
                             statistic=statistic, R=R, rejections=rejected,
                             rate=round(value, 4), se=round(se, 4),
                             minus_default_T2=round(difference, 4),
                             se_minus_default=round(difference_se, 4),
                             nan=int(np.count_nonzero(np.isnan(S[:, j, 0, k])))))
    index = {label: j for j, label in enumerate(labels)}
    for grid_name, members in GRIDS:
        if any(label not in index for _, label in members):
            continue  # a run of fewer bandwidths
        columns = [(index[label], STATISTICS.index(statistic)) for statistic, label in members]
        p = np.array([aggregated_pvalue(np.stack([S[r, j, :, k] for j, k in columns], axis=1))
                      for r in range(R)])
        rejected = int(np.count_nonzero(p <= LEVEL))
        value, se = rate(rejected, R)
        difference, difference_se = paired(p <= LEVEL, default)
        bandwidths_run = len({j for j, _ in columns})
        aggregated.append(dict(process=process, kind=kind, N=N, grid=grid_name,
                               bandwidths=bandwidths_run, R=R, rejections=rejected,
                               rate=round(value, 4), se=round(se, 4),
                               minus_default_T2=round(difference, 4),
                               se_minus_default=round(difference_se, 4),
                               seconds_per_test=round(per_test * bandwidths_run, 4)))
    return rows, aggregated


def peer_rows(paths):
    groups: dict = {}
    for path in paths:
        with open(path) as f:
            for row in csv.DictReader(f):
                groups.setdefault((row["process"], int(row["N"]), row["test"]), []).append(row)
    out = []
    for (process, N, test), rows in sorted(groups.items()):
        p = np.array([float(r["p"]) for r in rows])
        valid = ~np.isnan(p)
        R = int(np.count_nonzero(valid))
        rejected = int(np.count_nonzero(p[valid] <= LEVEL))
        value, se = rate(rejected, R) if R else (math.nan, math.nan)
        out.append(dict(process=process, kind=cells.BY_NAME[process].kind, N=N, test=test,
                        R=R, errors=len(rows) - R, rejections=rejected, rate=round(value, 4),
                        se=round(se, 4),
                        median_seconds=round(float(np.median([float(r["seconds"])
                                                              for r in rows])), 4)))
    return out


def write(path, rows):
    with open(path, "w", newline="") as f:
        writer = csv.DictWriter(f, list(rows[0]))
        writer.writeheader()
        writer.writerows(rows)


def main(argv=None):
    parser = argparse.ArgumentParser()
    parser.add_argument("statistics")
    parser.add_argument("peers", nargs="*")
    parser.add_argument("--out", default="studies/results")
    args = parser.parse_args(argv)
    order = {p.name: i for i, p in enumerate(cells.PROCESSES)}
    paths = sorted(glob.glob(os.path.join(args.statistics, "*_N*.npz")),
                   key=lambda p: (int(p.rsplit("_N", 1)[1][:-4]),
                                  order[os.path.basename(p).rsplit("_N", 1)[0]]))
    rows, aggregated = [], []
    for path in paths:
        r, a = bandwidth_rows(path)
        rows += r
        aggregated += a
    write(os.path.join(args.out, "power_bandwidths.csv"), rows)
    write(os.path.join(args.out, "power_aggregated.csv"), aggregated)
    if args.peers:
        write(os.path.join(args.out, "power_peers.csv"), peer_rows(args.peers))


if __name__ == "__main__":
    main()
