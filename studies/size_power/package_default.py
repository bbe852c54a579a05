"""The package's own permutation p-values on the persistence, proxy and switching classes:
``nlgc.test(x, y, [q], pvalue=nlgc.Permutation(surrogates=B, seed=the replication's seed))``
with every other setting at its default, beside the linear F-test and the asymptotic
p-values of the same call, on the study's seeds. Its summary has the columns of the study's
summary.csv (studies/results/persistence_after.csv).

Run: python -m studies.size_power.package_default --out DIR [--sizes 200,500]
then --summarise --out DIR --summary FILE.
"""

from __future__ import annotations

import argparse
import csv
import os
import sys
import warnings
from concurrent.futures import ProcessPoolExecutor

from . import candidates, lags_and_differences, processes, seeds

COLUMNS = ("process", "kind", "N", "replication", "seed", "variant", "p_F", "p_T2_std",
           "p_HJ_std", "perm_p_T2_std", "perm_p_HJ_std")


def replication_row(name: str, N: int, replication: int, surrogates: int) -> dict:
    import nlgc

    process = processes.process(name)
    seed = seeds.replication_seed(candidates.STUDY_SEED, name, N, replication)
    series = {key: values[0] for key, values in processes.simulate(process, N, [seed]).items()}
    conditioning = [series[c] for c in process.conditioning]
    result = nlgc.test(series["x"], series["y"], conditioning, threads=1,
                       pvalue=nlgc.Permutation(surrogates=surrogates, seed=seed))
    return dict(process=name, kind=process.kind, N=N, replication=replication, seed=seed,
                variant="", p_F=lags_and_differences.linear_granger_f(
                    series["x"], series["y"], conditioning),
                p_T2_std=result.p_T2, p_HJ_std=result.p_HJ,
                perm_p_T2_std=result.permutation.p_T2, perm_p_HJ_std=result.permutation.p_HJ)


def run_job(job) -> list[dict]:
    name, N, first, count, surrogates = job
    warnings.filterwarnings("ignore", category=RuntimeWarning)
    return [replication_row(name, N, r, surrogates) for r in range(first, first + count)]


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(prog="python -m studies.size_power.package_default",
                                     description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--processes", type=lambda t: [v for v in t.split(",") if v],
                        default=[p.name for p in processes.PERSISTENCE])
    parser.add_argument("--sizes", type=lambda t: [int(v) for v in t.split(",") if v],
                        default=[200, 500])
    parser.add_argument("--replications", type=int, default=300)
    parser.add_argument("--surrogates", type=int, default=99)
    parser.add_argument("--chunk", type=int, default=25)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--summarise", action="store_true",
                        help="write the rates of DIR's package_default.csv, run nothing")
    parser.add_argument("--summary", help="with --summarise: the file to write")
    args = parser.parse_args(argv)
    path = os.path.join(args.out, "package_default.csv")
    if args.summarise:
        rows = lags_and_differences.summarise(
            path, [(p.name, "") for p in processes.ALL_PROCESSES])
        with open(args.summary or os.path.join(args.out, "summary.csv"), "w", newline="") as f:
            writer = csv.DictWriter(f, list(rows[0]))
            writer.writeheader()
            writer.writerows(rows)
        return 0
    os.makedirs(args.out, exist_ok=True)
    done = set()
    if os.path.exists(path):
        with open(path, newline="") as f:
            done = {(r["process"], int(r["N"]), int(r["replication"])) for r in csv.DictReader(f)}
    jobs = [(name, N, first, min(args.chunk, args.replications - first), args.surrogates)
            for N in args.sizes for name in args.processes
            for first in range(0, args.replications, args.chunk)
            if not all((name, N, r) in done
                       for r in range(first, min(first + args.chunk, args.replications)))]
    fresh = not os.path.exists(path)
    with open(path, "a", newline="") as f, ProcessPoolExecutor(args.jobs) as pool:
        writer = csv.DictWriter(f, COLUMNS)
        if fresh:
            writer.writeheader()
        for number, rows in enumerate(pool.map(run_job, jobs), 1):
            writer.writerows(rows)
            f.flush()
            print(f"[{number}/{len(jobs)}] {rows[0]['process']} N={rows[0]['N']}",
                  file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
