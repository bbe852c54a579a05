"""Peer conditional-independence tests on the study's replications: causal-learn's KCI and
RCIT, tigramite's CMIknn and GPDC (public APIs), and the study's linear F-test, each on the
observations of the nonparametric test with lag 1: y_t+1 independent of x_t given y_t and the
conditioning series at t. One CSV row per replication and test: p-value and seconds.

    python -m studies.power.peers OUT.csv N [N ...] [--tests kci,rcit,...] [--workers 2]
"""

from __future__ import annotations

import argparse
import csv
import multiprocessing
import os
import time
import warnings

# One thread per test: the comparison runs several tests side by side, and the times per
# test are single-thread times.
for _name in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS", "NUMBA_NUM_THREADS"):
    os.environ.setdefault(_name, "1")

import numpy as np  # noqa: E402

from . import cells  # noqa: E402
from ..size_power.linear_test import linear_granger_f  # noqa: E402

TESTS = ("linear_f", "kci", "rcit", "cmiknn", "gpdc")
CHUNK = 20
CMIKNN_SHUFFLES = 99  # shuffle surrogates, as many as the permutation p-values have


def observations(x, y, conditioning):
    """(cause, lead, given) of lag 1, each column standardised."""
    def standardised(v):
        return (v - v.mean()) / v.std()
    cause = standardised(x[:-1])[:, None]
    lead = standardised(y[1:])[:, None]
    given = np.column_stack([standardised(y[:-1])] + [standardised(c[:-1])
                                                      for c in conditioning])
    return cause, lead, given


def pvalue(test: str, x, y, conditioning, seed: int) -> float:
    if test == "linear_f":
        return linear_granger_f(x, y, conditioning)[1]
    cause, lead, given = observations(x, y, conditioning)
    # RCIT draws its random features from numpy's global generator: seeded per replication.
    np.random.seed(seed % 2**32)
    if test in ("kci", "rcit"):
        from causallearn.utils.cit import CIT
        data = np.column_stack([cause, lead, given])
        return float(CIT(data, test)(0, 1, list(range(2, data.shape[1]))))
    if test == "cmiknn":
        from tigramite.independence_tests.cmiknn import CMIknn
        t = CMIknn(significance="shuffle_test", sig_samples=CMIKNN_SHUFFLES, seed=seed % 2**32,
                   workers=1)
        return float(t.run_test_raw(cause, lead, given)[1])
    if test == "gpdc":
        from tigramite.independence_tests.gpdc import GPDC
        t = GPDC(significance="analytic", seed=seed % 2**32)
        return float(t.run_test_raw(cause, lead, given)[1])
    raise ValueError(f"no peer test named {test!r}")


def chunk_rows(job):
    process, N, first, count, tests = job
    rows = []
    for r, (seed, x, y, conditioning) in enumerate(
            cells.replications(process, N, first, count), start=first):
        for test in tests:
            start = time.perf_counter()
            try:
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore")
                    p = pvalue(test, x, y, conditioning, seed)
                error = ""
            except Exception as e:
                p, error = float("nan"), f"{type(e).__name__}: {e}".splitlines()[0]
            rows.append(dict(process=process, N=N, replication=r, seed=seed, test=test,
                             p=p, seconds=time.perf_counter() - start, error=error))
    return rows


def main(argv=None):
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("N", type=int, nargs="+")
    parser.add_argument("--tests", default=",".join(TESTS))
    parser.add_argument("--processes", default=",".join(cells.BY_NAME))
    parser.add_argument("--replications", type=int, default=200)
    parser.add_argument("--workers", type=int, default=2)
    args = parser.parse_args(argv)
    tests = tuple(args.tests.split(","))
    jobs = [(p, N, first, min(CHUNK, args.replications - first), tests)
            for N in args.N for p in args.processes.split(",")
            for first in range(0, args.replications, CHUNK)]
    fields = ["process", "N", "replication", "seed", "test", "p", "seconds", "error"]
    with open(args.out, "w", newline="") as f, multiprocessing.Pool(args.workers) as pool:
        writer = csv.DictWriter(f, fields)
        writer.writeheader()
        for rows in pool.imap_unordered(chunk_rows, jobs):
            writer.writerows(rows)
            f.flush()


if __name__ == "__main__":
    main()
