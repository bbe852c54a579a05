"""Two questions the persistence cells leave open, on the study's seeds (an exploration tool
beside candidates.py, not part of the study's pipeline):

- a driver that acts at lag 2 (``lag2_driver``), tested with the conditioning lag 1 (it
  misses the driver's lag: the null of that test is false, the test rightly rejects) and
  with ``lags={"conditioning": 2}`` (the null holds again);
- the persistent alternatives tested on the first differences of every series (``_diff``;
  the test's standardisation then applies to the differences), beside the same links on
  their stationary counterparts (AR 0.5 in place of 0.95: ``linear_causality``,
  ``nonlinear_causality_0.1``) and the persistent independent series' differences (the
  differenced test's size).

Every replication gets the linear F-test (on the same lags), the asymptotic p-values of the
standardised T2 and HJ, the package's permutation p-values with today's scheme (``perm_``,
k = 5 neighbours, B surrogates, the replication's seed) and candidates.py's prototype of
the weighted adaptive scheme (``wa_perm_``; with the conditioning lag 1 it equals
``candidates.run_scheme("weighted_adaptive", ...)`` bit for bit). The summary has the
columns of the study's summary.csv; a variant's p-value columns carry its suffix as the
study's bandwidth and sharpening variants do (``p_F_clag2``, ``perm_p_T2_std_diff``).

Run: python -m studies.size_power.lags_and_differences --out DIR [--sizes 200,500]
then --summarise --out DIR --summary FILE.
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

from . import candidates, processes, seeds

# (process, variant): "" the levels with lag 1, "clag2" the conditioning lag 2, "diff" the
# first differences with lag 1.
CELLS = (("lag2_driver", ""), ("lag2_driver", "clag2"),
         ("persistent_0.95", "diff"),
         ("persistent_linear_causality", ""), ("persistent_linear_causality", "diff"),
         ("linear_causality", ""),
         ("persistent_nonlinear_causality", ""), ("persistent_nonlinear_causality", "diff"),
         ("nonlinear_causality_0.1", ""))
PVALUES = ("p_F", "p_T2_std", "p_HJ_std", "perm_p_T2_std", "perm_p_HJ_std",
           "wa_perm_p_T2_std", "wa_perm_p_HJ_std")
COLUMNS = ("process", "kind", "N", "replication", "seed", "variant", "k", "r2") + PVALUES


def linear_granger_f(cause, effect, conditioning, conditioning_lag: int = 1) -> float:
    """p of the F-test of the cause's present value, y's next value regressed by OLS on a
    constant, y's present value and every conditioning series' latest ``conditioning_lag``
    values, on the observations the nonparametric test uses (leads t = L .. N-1)."""
    import statsmodels.api as sm

    L, N = max(1, conditioning_lag), len(cause)
    lead = effect[L:]
    restricted = np.column_stack([np.ones(N - L), effect[L - 1:N - 1]]
                                 + [c[L - j:N - j] for c in conditioning
                                    for j in range(1, conditioning_lag + 1)])
    unrestricted = np.column_stack([restricted, cause[L - 1:N - 1]])
    _, p, _ = sm.OLS(lead, unrestricted).fit().compare_f_test(sm.OLS(lead, restricted).fit())
    return float(p)


def weighted_adaptive(x, y, conditioning, conditioning_lag: int, seed: int,
                      surrogates: int) -> dict:
    """candidates.py's weighted adaptive scheme with the conditioning lag L: observation t
    (t = L .. N-1) has the coordinates y_t-1 and every conditioning series at t-1 .. t-L
    (each standardised over its series) and the cause x_t-1."""
    import nlgc

    L, N = max(1, conditioning_lag), len(x)
    lags = {"conditioning": conditioning_lag}
    z = np.column_stack([candidates._standardised(y)[L - 1:N - 1]]
                        + [candidates._standardised(c)[L - j:N - j] for c in conditioning
                           for j in range(1, conditioning_lag + 1)])
    cause = candidates._standardised(x)[L - 1:N - 1]
    r2 = candidates.r_squared(cause, z)
    k = candidates.adaptive_neighbours(r2)
    near = candidates.neighbours(z * candidates.coordinate_weights(cause, z), k)
    rng = np.random.Generator(np.random.PCG64(
        [seed, candidates.SCHEMES.index("weighted_adaptive")]))
    observed = nlgc.test(x, y, conditioning, lags=lags, threads=1)
    T2, HJ = [], []
    for _ in range(surrogates):
        donors = candidates.local_donors(near, rng)
        surrogate = x.copy()
        surrogate[L - 1:N - 1] = x[L - 1 + donors]
        r = nlgc.test(surrogate, y, conditioning, lags=lags, threads=1)
        T2.append(r.T2_z)
        HJ.append(r.HJ_z)
    return dict(k=k, r2=r2, wa_perm_p_T2_std=candidates._p(observed.T2_z, T2),
                wa_perm_p_HJ_std=candidates._p(observed.HJ_z, HJ))


def today_permutation(surrogates: int, seed: int):
    """The package's permutation p-values with the scheme the study measured as "before":
    the k = 5 nearest neighbours in the maximum norm (named so where the package offers
    another)."""
    import nlgc

    try:
        return nlgc.Permutation(surrogates=surrogates, neighbours=5, seed=seed,
                                neighbourhood="nearest")
    except TypeError:
        return nlgc.Permutation(surrogates=surrogates, neighbours=5, seed=seed)


def replication_row(name: str, variant: str, N: int, replication: int, surrogates: int) -> dict:
    import nlgc

    process = processes.process(name)
    seed = seeds.replication_seed(candidates.STUDY_SEED, name, N, replication)
    series = {key: values[0] for key, values in processes.simulate(process, N, [seed]).items()}
    x, y = series["x"], series["y"]
    conditioning = [series[c] for c in process.conditioning]
    if variant == "diff":
        x, y, conditioning = np.diff(x), np.diff(y), [np.diff(c) for c in conditioning]
    lag = 2 if variant == "clag2" else 1
    result = nlgc.test(x, y, conditioning, lags={"conditioning": lag}, threads=1,
                       pvalue=today_permutation(surrogates, seed))
    row = dict(process=name, kind=process.kind, N=N, replication=replication, seed=seed,
               variant=variant, p_F=linear_granger_f(x, y, conditioning, lag),
               p_T2_std=result.p_T2, p_HJ_std=result.p_HJ,
               perm_p_T2_std=result.permutation.p_T2, perm_p_HJ_std=result.permutation.p_HJ)
    row.update(weighted_adaptive(x, y, conditioning, lag, seed, surrogates))
    return row


def run_job(job) -> list[dict]:
    name, variant, N, first, count, surrogates = job
    warnings.filterwarnings("ignore", category=RuntimeWarning)
    return [replication_row(name, variant, N, r, surrogates) for r in range(first, first + count)]


def run(args) -> None:
    os.makedirs(args.out, exist_ok=True)
    path = os.path.join(args.out, "lags_and_differences.csv")
    done = set()
    if os.path.exists(path):
        with open(path, newline="") as f:
            done = {(r["process"], r["variant"], int(r["N"]), int(r["replication"]))
                    for r in csv.DictReader(f)}
    jobs = [(name, variant, N, first, min(args.chunk, args.replications - first),
             args.surrogates)
            for N in args.sizes for name, variant in CELLS
            for first in range(0, args.replications, args.chunk)
            if not all((name, variant, N, r) in done
                       for r in range(first, min(first + args.chunk, args.replications)))]
    fresh = not os.path.exists(path)
    with open(path, "a", newline="") as f, ProcessPoolExecutor(args.jobs) as pool:
        writer = csv.DictWriter(f, COLUMNS, extrasaction="ignore")
        if fresh:
            writer.writeheader()
        for number, rows in enumerate(pool.map(run_job, jobs), 1):
            writer.writerows(rows)
            f.flush()
            print(f"[{number}/{len(jobs)}] {rows[0]['process']} {rows[0]['variant']} "
                  f"N={rows[0]['N']}", file=sys.stderr)


def summarise(path: str, cells=CELLS) -> list[dict]:
    """Rejection rates at 1, 5 and 10 % with their standard errors, one row per process, N
    and p-value column (a variant's columns with its suffix), as the study's summary.csv;
    the (process, variant) pairs in the order of ``cells``."""
    import pandas as pd

    frame = pd.read_csv(path, keep_default_na=False, na_values=[""])
    frame["variant"] = frame["variant"].fillna("")
    order = {cell: i for i, cell in enumerate(cells)}
    out = []
    for N in sorted(frame["N"].unique()):
        for name, variant in sorted({(p, v) for p, v in zip(frame["process"], frame["variant"])},
                                    key=order.__getitem__):
            group = frame[(frame["N"] == N) & (frame["process"] == name)
                          & (frame["variant"] == variant)]
            if group.empty:
                continue
            for column in [c for c in PVALUES if c in frame.columns]:
                values = group[column].dropna()
                R = len(values)
                if R == 0:
                    continue
                row = dict(process=name, kind=group["kind"].iloc[0], N=int(N), sample="all",
                           pvalue=column + (f"_{variant}" if variant else ""), replications=R)
                for level, label in ((0.01, "1pc"), (0.05, "5pc"), (0.10, "10pc")):
                    rate = float((values <= level).mean())
                    row[f"reject_{label}"] = round(rate, 6)
                    row[f"se_{label}"] = round(math.sqrt(rate * (1 - rate) / R), 6)
                out.append(row)
    return out


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(prog="python -m studies.size_power.lags_and_differences",
                                     description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--sizes", type=lambda t: [int(v) for v in t.split(",") if v],
                        default=[200, 500, 1000])
    parser.add_argument("--replications", type=int, default=300)
    parser.add_argument("--surrogates", type=int, default=99)
    parser.add_argument("--chunk", type=int, default=25)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--summarise", action="store_true",
                        help="write the rates of DIR's lags_and_differences.csv, run nothing")
    parser.add_argument("--summary", help="with --summarise: the file to write")
    args = parser.parse_args(argv)
    if args.summarise:
        rows = summarise(os.path.join(args.out, "lags_and_differences.csv"))
        with open(args.summary or os.path.join(args.out, "summary.csv"), "w", newline="") as f:
            writer = csv.DictWriter(f, list(rows[0]))
            writer.writeheader()
            writer.writerows(rows)
        return 0
    run(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
