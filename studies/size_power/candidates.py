"""An exploration tool, not part of the study's pipeline: other ways of building the
permutation surrogates, prototyped in numpy on the study's processes and seeds, each
surrogate run through ``nlgc.test`` for its standardised T2 and HJ.

With lag 1 the cause block of observation t (t = 1 .. N-1) is the single value x_t-1, so a
surrogate is the series x' with x'_t-1 = x_donor(t)-1 (x'_N-1 = x_N-1, which no observation
uses): the package then computes the surrogate's statistics from its raw columns as it does
for its own surrogates. The conditioning space of observation t is (y_t-1, q_t-1 [, u_t-1]),
every column standardised over the sample.

Schemes (``SCHEMES``):

local            the package's nearest neighbourhood, rebuilt: k = 5 nearest neighbours in
                 the maximum norm (itself first, ties by index), observations visited in a
                 random order, each taking the cause of a random unused neighbour, or of a
                 random neighbour when all are used;
local_k2         the same with k = 2;
window_decorr    the same, the neighbours other than itself at least w steps apart in time,
                 w = ceil(-1 / ln rho), rho the largest lag-1 autocorrelation of the
                 conditioning coordinates (w = 1 for rho <= 0, at most n / 4);
window_ess       the same with w = ceil((1 + rho) / (1 - rho)) (at most n / 4);
adaptive_k       k from how tightly the cause follows the conditioning: R^2 of the cause's
                 linear regression on the conditioning coordinates; k = 5 below 0.5, 3 below
                 0.9, else 2;
window_adaptive  window_decorr's window and adaptive_k's k;
cpt_window       conditional permutation (pairwise swaps accepted with the ratio of kernel
                 estimates of the cause's density given the conditioning coordinates,
                 observations less than w apart left out of each other's estimate), S sweeps
                 from a hub reached in S sweeps from the sample;
differences      the package's own permutation p-values (k = 5, the nearest neighbourhood,
                 which was the package's scheme when these candidates ran) on the first
                 differences of every series;
differences_window  window_decorr on the first differences;
cause_past       local, the neighbours searched in the conditioning space and the cause's own
                 previous value x_t-2 (standardised; x_0 for the first observation), so that a
                 donor's cause continues the observation's own cause path;
window_cause_past  cause_past with window_decorr's window;
weighted         local, each conditioning coordinate's distance weighted by how much the cause
                 leans on it: w_j = (1 - R^2) + R^2 |b_j| / max |b|, b the coefficients of the
                 cause's linear regression on the standardised coordinates (R^2 = 0: the
                 package's metric; a cause that copies one coordinate: neighbours in that one);
weighted_adaptive  weighted with adaptive_k's k;
weighted_adaptive_ranks  the same for the rank-transformed test: every test call with
                 transform="ranks", the conditioning space, the cause and its regression on
                 the ranks (standardised) in place of the values.

Run: python -m studies.size_power.candidates --out DIR [--processes ...] [--sizes ...]
then python -m studies.size_power.candidates --summarise DIR.
"""

from __future__ import annotations

import argparse
import csv
import math
import os
import sys
import warnings
from concurrent.futures import ProcessPoolExecutor

import numpy as np

from . import processes, seeds

STUDY_SEED = 20240617  # the published study's seed: the same replications as the study's
SCHEMES = ("local", "local_k2", "window_decorr", "window_ess", "adaptive_k", "window_adaptive",
           "cpt_window", "differences", "differences_window", "cause_past", "window_cause_past",
           "weighted", "weighted_adaptive", "weighted_adaptive_ranks")
CPT_SWEEPS = 20


def lag1_autocorrelation(s: np.ndarray) -> float:
    c = s - s.mean()
    denominator = float(c @ c)
    return float(c[1:] @ c[:-1]) / denominator if denominator > 0 else 0.0


def effective_size(N: int, rho: float) -> float:
    return N * (1 - rho) / (1 + rho)


def _standardised(s: np.ndarray) -> np.ndarray:
    sd = s.std()
    return (s - s.mean()) / (sd if sd > 0 else 1.0)


def conditioning_space(y: np.ndarray, conditioning: list[np.ndarray]) -> np.ndarray:
    """(n, d) coordinates of observations t = 1 .. N-1: y_t-1 and every conditioning series
    at t-1, each column standardised over the whole series."""
    return np.column_stack([_standardised(s)[:-1] for s in [y] + conditioning])


def _ranks(s: np.ndarray) -> np.ndarray:
    return np.argsort(np.argsort(s, kind="stable"), kind="stable").astype(float)


def _ranked_space(y: np.ndarray, conditioning: list[np.ndarray]) -> np.ndarray:
    return conditioning_space(_ranks(y), [_ranks(s) for s in conditioning])


def window_decorrelation(rho: float, n: int) -> int:
    w = 1 if rho <= 0 else math.ceil(-1.0 / math.log(min(rho, 0.999999)))
    return int(max(1, min(w, n // 4)))


def window_effective(rho: float, n: int) -> int:
    w = 1 if rho <= 0 else math.ceil((1 + rho) / (1 - min(rho, 0.999999)))
    return int(max(1, min(w, n // 4)))


def neighbours(z: np.ndarray, k: int, window: int = 1) -> np.ndarray:
    """(n, k) neighbours in the maximum norm: itself first, then the nearest others at least
    ``window`` steps apart in time, ties by index."""
    n = len(z)
    distance = np.max(np.abs(z[:, None, :] - z[None, :, :]), axis=2)
    if window > 1:
        steps = np.abs(np.arange(n)[:, None] - np.arange(n)[None, :])
        distance[steps < window] = np.inf
    np.fill_diagonal(distance, -1.0)
    return np.argsort(distance, axis=1, kind="stable")[:, :k]


def coordinate_weights(cause: np.ndarray, z: np.ndarray) -> np.ndarray:
    design = np.column_stack([np.ones(len(z)), z])
    coefficients, *_ = np.linalg.lstsq(design, cause, rcond=None)
    b = np.abs(coefficients[1:])
    r2 = max(0.0, r_squared(cause, z))
    top = b.max()
    return np.ones(z.shape[1]) if top <= 0 else (1 - r2) + r2 * b / top


def local_donors(near: np.ndarray, rng: np.random.Generator) -> np.ndarray:
    n, k = near.shape
    used = np.zeros(n, bool)
    donors = np.empty(n, np.int64)
    for i in rng.permutation(n):
        free = [j for j in near[i] if not used[j]]
        j = free[rng.integers(len(free))] if free else near[i][rng.integers(k)]
        used[j] = True
        donors[i] = j
    return donors


def r_squared(cause: np.ndarray, z: np.ndarray) -> float:
    design = np.column_stack([np.ones(len(z)), z])
    coefficients, *_ = np.linalg.lstsq(design, cause, rcond=None)
    residual = cause - design @ coefficients
    total = float(((cause - cause.mean()) ** 2).sum())
    return 1.0 - float(residual @ residual) / total if total > 0 else 0.0


def adaptive_neighbours(r2: float) -> int:
    return 5 if r2 < 0.5 else (3 if r2 < 0.9 else 2)


def conditional_log_density(cause: np.ndarray, z: np.ndarray, window: int) -> np.ndarray:
    """L[b, a] = log of the kernel estimate of the cause's density at cause[a] given z[b]
    (Gaussian kernels, normal-reference bandwidths), observations less than ``window`` steps
    from b (b itself included) left out of its estimate."""
    n, d = z.shape
    h_z = 1.06 * n ** (-1.0 / (d + 5))  # z is standardised
    c = _standardised(cause)
    h_x = 1.06 * n ** (-1.0 / (d + 5))
    squared = ((z[:, None, :] - z[None, :, :]) ** 2).sum(axis=2)
    weights = np.exp(-squared / (2 * h_z * h_z))
    steps = np.abs(np.arange(n)[:, None] - np.arange(n)[None, :])
    weights[steps < max(window, 1)] = 0.0
    weights /= np.maximum(weights.sum(axis=1, keepdims=True), 1e-300)
    kx = np.exp(-((c[:, None] - c[None, :]) ** 2) / (2 * h_x * h_x)) / (h_x * math.sqrt(2 * math.pi))
    density = weights @ kx.T  # [b, a]: sum_m w[b, m] K(c_a - c_m)
    return np.log(np.maximum(density, 1e-300))


def cpt_sweeps(order: np.ndarray, log_q: np.ndarray, sweeps: int,
               rng: np.random.Generator) -> np.ndarray:
    """Pairwise-swap sweeps on the assignment order[i] = whose cause observation i holds."""
    order = order.copy()
    n = len(order)
    for _ in range(sweeps):
        pairs = rng.permutation(n)[: 2 * (n // 2)].reshape(-1, 2)
        i, j = pairs[:, 0], pairs[:, 1]
        a, b = order[i], order[j]
        log_ratio = log_q[i, b] + log_q[j, a] - log_q[i, a] - log_q[j, b]
        swap = np.log(rng.random(len(i))) < log_ratio - np.logaddexp(0.0, log_ratio)
        order[i[swap]], order[j[swap]] = b[swap], a[swap]
    return order


def _surrogate(x: np.ndarray, donors: np.ndarray) -> np.ndarray:
    out = x.copy()
    out[: len(donors)] = x[donors]
    return out


def _p(observed: float, surrogates: list[float]) -> float:
    return (1 + sum(1 for value in surrogates if value >= observed)) / (len(surrogates) + 1)


def run_scheme(scheme: str, series: dict, conditioning_names: tuple[str, ...], seed: int,
               surrogates: int) -> dict:
    import nlgc

    x, y = series["x"], series["y"]
    conditioning = [series[name] for name in conditioning_names]
    N = len(x)
    rho = max(lag1_autocorrelation(s) for s in [y] + conditioning)
    transform = "ranks" if scheme.endswith("_ranks") else "standardise"
    if transform == "ranks":
        conditioning_space_of = _ranked_space
    else:
        conditioning_space_of = conditioning_space
    if scheme.startswith("differences"):
        x, y = np.diff(x), np.diff(y)
        conditioning = [np.diff(s) for s in conditioning]
        N -= 1
    z = conditioning_space_of(y, conditioning)
    n = len(z)
    info = {"rho_conditioning": rho, "k": 5, "w": 1}
    if scheme == "differences":
        result = nlgc.test(x, y, conditioning, threads=1, pvalue=nlgc.Permutation(
            surrogates=surrogates, neighbours=5, seed=seed, neighbourhood="nearest"))
        return dict(info, p_T2=result.permutation.p_T2, p_HJ=result.permutation.p_HJ,
                    asym_p_T2=result.p_T2, asym_p_HJ=result.p_HJ)
    observed = nlgc.test(x, y, conditioning, threads=1, transform=transform)
    rng = np.random.Generator(np.random.PCG64([seed, SCHEMES.index(scheme)]))
    rho_here = max(lag1_autocorrelation(s) for s in [y] + conditioning)
    k, w = 5, 1
    if scheme == "local_k2":
        k = 2
    if scheme in ("cause_past", "window_cause_past"):
        x_std = _standardised(x)
        z = np.column_stack([z, np.concatenate([x_std[:1], x_std[:n - 1]])])
    if scheme in ("window_decorr", "window_adaptive", "differences_window", "cpt_window",
                  "window_cause_past"):
        w = window_decorrelation(rho_here, n)
    if scheme == "window_ess":
        w = window_effective(rho_here, n)
    cause = _standardised(_ranks(x) if transform == "ranks" else x)[:-1]
    if scheme in ("adaptive_k", "window_adaptive", "weighted_adaptive",
                  "weighted_adaptive_ranks"):
        k = adaptive_neighbours(r_squared(cause, z))
    if scheme in ("weighted", "weighted_adaptive", "weighted_adaptive_ranks"):
        z = z * coordinate_weights(cause, z)
    info.update(k=k, w=w)
    T2, HJ = [], []
    if scheme == "cpt_window":
        log_q = conditional_log_density(x[:-1], z, w)
        hub = cpt_sweeps(np.arange(n), log_q, CPT_SWEEPS, rng)
        draws = [cpt_sweeps(hub, log_q, CPT_SWEEPS, rng) for _ in range(surrogates)]
    else:
        near = neighbours(z, k, w)
        draws = [local_donors(near, rng) for _ in range(surrogates)]
    for donors in draws:
        r = nlgc.test(_surrogate(x, donors), y, conditioning, threads=1, transform=transform)
        T2.append(r.T2_z)
        HJ.append(r.HJ_z)
    return dict(info, p_T2=_p(observed.T2_z, T2), p_HJ=_p(observed.HJ_z, HJ),
                asym_p_T2=observed.p_T2, asym_p_HJ=observed.p_HJ,
                surrogate_sd_T2=float(np.std(T2)))


BY_ORDER = [p.name for p in processes.PERSISTENCE + processes.COMPANIONS + processes.PROCESSES]
COLUMNS = ("process", "kind", "N", "replication", "seed", "scheme", "k", "w",
           "rho_conditioning", "rho_max", "effective_size", "p_T2", "p_HJ", "asym_p_T2",
           "asym_p_HJ", "surrogate_sd_T2")


def run_job(job) -> list[dict]:
    name, N, scheme, first, count, surrogates = job
    warnings.filterwarnings("ignore", category=RuntimeWarning)
    process = processes.process(name)
    replication_seeds = [seeds.replication_seed(STUDY_SEED, name, N, r)
                         for r in range(first, first + count)]
    simulated = processes.simulate(process, N, replication_seeds)
    rows = []
    for i, seed in enumerate(replication_seeds):
        series = {key: values[i] for key, values in simulated.items()}
        rho_max = max(lag1_autocorrelation(series[s]) for s in ("x", "y") + process.conditioning)
        row = dict(process=name, kind=process.kind, N=N, replication=first + i, seed=seed,
                   scheme=scheme, rho_max=rho_max, effective_size=effective_size(N, rho_max))
        row.update(run_scheme(scheme, series, process.conditioning, seed, surrogates))
        rows.append(row)
    return rows


def _list(text: str) -> list[str]:
    return [item for item in text.split(",") if item]


def run(args) -> None:
    os.makedirs(args.out, exist_ok=True)
    path = os.path.join(args.out, "candidates.csv")
    done = set()
    if os.path.exists(path):
        with open(path, newline="") as f:
            done = {(r["process"], int(r["N"]), r["scheme"], int(r["replication"]))
                    for r in csv.DictReader(f)}
    jobs = []
    for N in args.sizes:
        for scheme in args.schemes:
            for name in args.processes:
                for first in range(0, args.replications, args.chunk):
                    count = min(args.chunk, args.replications - first)
                    if all((name, N, scheme, r) in done for r in range(first, first + count)):
                        continue
                    jobs.append((name, N, scheme, first, count, args.surrogates))
    fresh = not os.path.exists(path)
    with open(path, "a", newline="") as f, ProcessPoolExecutor(args.jobs) as pool:
        writer = csv.DictWriter(f, COLUMNS, extrasaction="ignore")
        if fresh:
            writer.writeheader()
        for number, rows in enumerate(pool.map(run_job, jobs), 1):
            writer.writerows(rows)
            f.flush()
            if not args.quiet:
                print(f"[{number}/{len(jobs)}] {rows[0]['process']} N={rows[0]['N']} "
                      f"{rows[0]['scheme']}", file=sys.stderr)


def summarise(folders: list[str], level: float = 0.05) -> list[dict]:
    """Rejection rates at ``level`` with their standard errors, by process, N and scheme,
    over the candidates.csv of every folder (N, then the processes in the study's order,
    then the schemes in SCHEMES' order)."""
    import pandas as pd
    frame = pd.concat([pd.read_csv(os.path.join(folder, "candidates.csv")) for folder in folders])
    frame = frame.drop_duplicates(["process", "N", "scheme", "replication"])
    order = {name: i for i, name in enumerate(BY_ORDER)}
    frame["_order"] = frame["process"].map(order)
    frame["_scheme"] = frame["scheme"].map({s: i for i, s in enumerate(SCHEMES)})
    frame = frame.sort_values(["N", "_order", "_scheme", "replication"])
    out = []
    for (process, kind, N, scheme), group in frame.groupby(["process", "kind", "N", "scheme"],
                                                          sort=False):
        R = len(group)
        row = dict(process=process, kind=kind, N=N, scheme=scheme, R=R,
                   k=group["k"].median(), w=group["w"].median())
        for column in ("p_T2", "p_HJ", "asym_p_T2", "asym_p_HJ"):
            rate = float((group[column] <= level).mean())
            row[f"{column}_rate"] = round(100 * rate, 1)
            row[f"{column}_se"] = round(100 * math.sqrt(rate * (1 - rate) / R), 1)
        out.append(row)
    return out


SCHEMES_A = ("local", "local_k2", "adaptive_k", "weighted", "weighted_adaptive")
SCHEMES_B = ("window_decorr", "window_ess", "window_adaptive", "differences",
             "differences_window", "cause_past", "window_cause_past", "cpt_window")


def tables(folder: str) -> str:
    before = os.path.join(folder, "persistence_before.csv")
    candidates = os.path.join(folder, "persistence_candidates.csv")
    return "\n\n".join([before_table(before),
                         candidates_table(candidates, "p_T2", SCHEMES_A,
                                          [before, os.path.join(folder, "summary.csv")]),
                         candidates_table(candidates, "p_T2", SCHEMES_B)])


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(prog="python -m studies.size_power.candidates",
                                     description=__doc__.split("\n\n")[0])
    parser.add_argument("--out")
    parser.add_argument("--processes", type=_list, default=[p.name for p in processes.PERSISTENCE])
    parser.add_argument("--sizes", type=lambda t: [int(v) for v in _list(t)], default=[200, 500])
    parser.add_argument("--schemes", type=_list, default=list(SCHEMES))
    parser.add_argument("--replications", type=int, default=300)
    parser.add_argument("--surrogates", type=int, default=99)
    parser.add_argument("--chunk", type=int, default=25)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--quiet", action="store_true")
    parser.add_argument("--summarise", action="store_true",
                        help="write summary.csv of the rates in --out (folders, comma "
                             "separated), run nothing")
    parser.add_argument("--summary", help="with --summarise: the file to write")
    parser.add_argument("--tables", metavar="DIR",
                        help="print the study page's tables from DIR's persistence_*.csv, "
                             "run nothing")
    args = parser.parse_args(argv)
    for scheme in args.schemes:
        if scheme not in SCHEMES:
            parser.error(f"no scheme named {scheme!r} (schemes: {', '.join(SCHEMES)})")
    if args.tables:
        print(tables(args.tables))
        return 0
    if args.summarise:
        rows = summarise(args.out.split(","))
        with open(args.summary or os.path.join(args.out, "summary.csv"), "w", newline="") as f:
            writer = csv.DictWriter(f, list(rows[0]))
            writer.writeheader()
            writer.writerows(rows)
        return 0
    if not args.out:
        parser.error("--out is required")
    run(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())


def _rate(values, level: float = 0.05) -> str:
    values = [v for v in values if v == v]
    if not values:
        return ""
    rate = sum(1 for v in values if v <= level) / len(values)
    return f"{100 * rate:.1f} ({100 * math.sqrt(rate * (1 - rate) / len(values)):.1f})"


def before_table(summary_csv: str) -> str:
    """The study's own p-values on the added classes (its summary.csv): rates at 5 % with
    their standard errors, N written as "N = 200" so that the study page's check of the
    published tables leaves these lines alone."""
    import pandas as pd
    s = pd.read_csv(summary_csv)
    s = s[s["sample"] == "all"]
    columns = [("p_F", "F-test"), ("p_T2_std", "T2 std"), ("p_HJ_std", "HJ std"),
               ("perm_p_T2_std", "T2 std perm"), ("perm_p_HJ_std", "HJ std perm"),
               ("p_T2_rank", "T2 rank"), ("perm_p_T2_rank", "T2 rank perm"),
               ("perm_p_HJ_rank", "HJ rank perm")]
    lines = ["| process | N | R | " + " | ".join(label for _, label in columns) + " |",
             "|" + "---|" * (len(columns) + 3)]
    for (name, N), group in s.groupby(["process", "N"], sort=False):
        found = {row.pvalue: row for row in group.itertuples()}
        cells = [f"{100 * found[c].reject_5pc:.1f} ({100 * found[c].se_5pc:.1f})"
                 if c in found else "" for c, _ in columns]
        R = int(group["replications"].max())
        lines.append(f"| {processes.process(name).label} | N = {N} | {R} | "
                     + " | ".join(cells) + " |")
    return "\n".join(lines)


def candidates_table(summary_csv: str, statistic: str = "p_T2", schemes=SCHEMES,
                     before_csv: str | None = None) -> str:
    """One line per process and N, one column per scheme (and first the study's own
    permutation p-value from ``before_csv``, the study's summaries, the first that has the
    cell, as "default"): the
    rejection rate of ``statistic`` at 5 % with its standard error, from the summary that
    ``--summarise`` writes."""
    import pandas as pd
    frame = pd.read_csv(summary_csv)
    present = [s for s in schemes if s in set(frame["scheme"])]
    default = {}
    for path in [] if before_csv is None else [before_csv] if isinstance(before_csv, str) \
            else before_csv:
        before = pd.read_csv(path)
        column = "perm_" + statistic + "_std"
        for row in before[(before["sample"] == "all") & (before["pvalue"] == column)].itertuples():
            default.setdefault((row.process, int(row.N)),
                               f"{100 * row.reject_5pc:.1f} ({100 * row.se_5pc:.1f})")
    header = (["default"] if default else []) + present
    lines = ["| process | N | " + " | ".join(header) + " |", "|" + "---|" * (len(header) + 2)]
    keys = list(dict.fromkeys(zip(frame["process"], frame["N"])))
    for name, N in keys:
        found = {row.scheme: row for row in frame[(frame["process"] == name)
                                                 & (frame["N"] == N)].itertuples()}
        if not any(s in found for s in present):
            continue
        cells = [default.get((name, int(N)), "")] if default else []
        cells += [f"{getattr(found[s], statistic + '_rate'):.1f} "
                  f"({getattr(found[s], statistic + '_se'):.1f})" if s in found else ""
                  for s in present]
        lines.append(f"| {processes.process(name).label} | N = {N} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def diagnostics(process_name: str, N: int, replications: int) -> list[dict]:
    """Per replication: the largest lag-1 autocorrelation of x, y and the conditioning series,
    the effective sample size N (1 - rho) / (1 + rho) at it, and the R^2 of the cause's
    linear regression on the conditioning space."""
    process = processes.process(process_name)
    replication_seeds = [seeds.replication_seed(STUDY_SEED, process_name, N, r)
                         for r in range(replications)]
    simulated = processes.simulate(process, N, replication_seeds)
    rows = []
    for r in range(replications):
        series = {key: values[r] for key, values in simulated.items()}
        rho = max(lag1_autocorrelation(series[s]) for s in ("x", "y") + process.conditioning)
        z = conditioning_space(series["y"], [series[s] for s in process.conditioning])
        rows.append(dict(process=process_name, N=N, replication=r, rho_max=rho,
                         effective_size=effective_size(N, rho),
                         r2=r_squared(_standardised(series["x"])[:-1], z)))
    return rows


def diagnostic_table(replications_csv: str, column: str = "perm_p_T2_std") -> str:
    """The study's rejection rate at 5 % (``column``) by bins of the persistence and proxy
    diagnostics, over the replications of its nulls and, separately, its alternatives."""
    import pandas as pd
    frame = pd.read_csv(replications_csv)
    frame = frame[frame[column].notna()]
    found = pd.DataFrame([row for (name, N), group in frame.groupby(["process", "N"])
                          for row in diagnostics(name, int(N), int(group["replication"].max()) + 1)])
    frame = frame.merge(found, on=["process", "N", "replication"])
    lines = ["| diagnostic | bin | nulls: R | nulls: rejected at 5 % | alternatives: R | "
             "alternatives: rejected at 5 % |", "|---|---|---|---|---|---|"]
    persistent = frame["process"].str.startswith(("persistent", "markov"))
    # The persistence diagnostics over the persistent and switching classes (the proxies'
    # failures have nothing to do with persistence), the others over every class.
    bins = [("effective size N(1 − ρ)/(1 + ρ) (persistent, switching)", "effective_size",
             [0, 2, 5, 10, 20, 50, float("inf")], persistent),
            ("largest lag-1 autocorrelation ρ (persistent, switching)", "rho_max",
             [-1, 0.9, 0.95, 0.98, 0.99, 1.0], persistent),
            ("R² of the cause on the conditioning (all)", "r2",
             [-1, 0.5, 0.8, 0.9, 0.95, 0.99, 1.0], None),
            ("surrogates' T2 sd (all)", column.replace("perm_p_T2", "perm_T2_sd"),
             [0, 0.1, 0.2, 0.3, 0.4, 0.5, float("inf")], None)]
    for label, key, edges, rows in bins:
        for low, high in zip(edges[:-1], edges[1:]):
            part = frame if rows is None else frame[rows]
            part = part[(part[key] > low) & (part[key] <= high)]
            cells = []
            for kind in (processes.SIZE, processes.POWER):
                values = part[part["kind"] == kind][column].tolist()
                cells += [str(len(values)), _rate(values) if values else ""]
            if len(part):
                lines.append(f"| {label} | ({low}, {high}] | " + " | ".join(cells) + " |")
    return "\n".join(lines)
