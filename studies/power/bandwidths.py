"""The standardised T2 and HJ of every replication and of each of its B permutation surrogates
at each bandwidth of a grid (absolute bandwidths and factors of the default rule), saved for
the tables of tables.py. Surrogate b's donors depend only on the seed and b, so the surrogates
of one replication at different bandwidths are the same permuted series.

    python -m studies.power.bandwidths OUT_DIR N [N ...] [--processes a,b] [--workers 5]
        [--factors 0.6,1] [--absolute 0.5]
"""

from __future__ import annotations

import argparse
import multiprocessing
import os
import time
import warnings

import numpy as np

from . import cells

REPLICATIONS = 200
SURROGATES = 99
NEIGHBOURS = 5
# Factors of the default rule's 2.4 N**r, and absolute bandwidths.
FACTORS = (0.4, 0.5, 0.6, 0.7, 0.85, 1.0, 1.25, 1.5)
ABSOLUTE = (0.4, 0.5, 0.6, 0.7, 1.0, 1.5)
CHUNK = 20


def grid(N: int, d: int, factors=FACTORS, absolute=ABSOLUTE) -> tuple[list[str], np.ndarray]:
    import nlgc
    default = nlgc.default_bandwidths(N, d).test
    names = [f"factor {f:g}" for f in factors] + [f"eps {h:g}" for h in absolute]
    values = [default * f for f in factors] + list(absolute)
    return names, np.array(values)


def chunk_statistics(job):
    """statistics (count, bandwidths, 1 + B, 2): [..., 0, :] the observed T2_z, HJ_z, then
    the surrogates'; the seeds; the sharpening bandwidth."""
    import nlgc
    process, N, first, count, factors, absolute = job
    start = time.perf_counter()
    d = 3 + len(cells.BY_NAME[process].conditioning)
    _, bandwidths = grid(N, d, factors, absolute)
    out = np.full((count, len(bandwidths), 1 + SURROGATES, 2), np.nan)
    seeds = []
    sharpening = np.nan
    for i, (seed, x, y, conditioning) in enumerate(
            cells.replications(process, N, first, count)):
        seeds.append(seed)
        permutation = nlgc.Permutation(surrogates=SURROGATES, neighbours=NEIGHBOURS, seed=seed)
        for j, h in enumerate(bandwidths):
            try:
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore", RuntimeWarning)
                    result = nlgc.test(x, y, conditioning, bandwidth=float(h),
                                       pvalue="asymptotic", threads=1)
                    T2, HJ = nlgc.surrogate_statistics(
                        x, y, conditioning, first=0, count=SURROGATES, bandwidth=float(h),
                        pvalue=permutation, threads=1)
            except Exception:
                continue
            sharpening = result.sharpening_bandwidth
            out[i, j, 0] = result.T2_z, result.HJ_z
            out[i, j, 1:, 0], out[i, j, 1:, 1] = T2, HJ
    return process, N, first, out, np.array(seeds, dtype=np.int64), sharpening, \
        time.perf_counter() - start


def main(argv=None):
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("N", type=int, nargs="+")
    parser.add_argument("--processes", default=",".join(cells.BY_NAME))
    parser.add_argument("--workers", type=int, default=5)
    parser.add_argument("--replications", type=int, default=REPLICATIONS)
    parser.add_argument("--factors", default=",".join(map(str, FACTORS)))
    parser.add_argument("--absolute", default=",".join(map(str, ABSOLUTE)))
    args = parser.parse_args(argv)
    factors = tuple(float(f) for f in args.factors.split(",") if f)
    absolute = tuple(float(h) for h in args.absolute.split(",") if h)
    os.makedirs(args.out, exist_ok=True)
    names = args.processes.split(",")
    jobs = [(p, N, first, min(CHUNK, args.replications - first), factors, absolute)
            for N in args.N for p in names for first in range(0, args.replications, CHUNK)]
    parts: dict = {}
    with multiprocessing.Pool(args.workers) as pool:
        for process, N, first, out, seeds, sharpening, seconds in pool.imap_unordered(
                chunk_statistics, jobs):
            parts.setdefault((process, N), {})[first] = (out, seeds, sharpening, seconds)
            done = parts[(process, N)]
            if sum(len(v[1]) for v in done.values()) == args.replications:
                order = sorted(done)
                d = 3 + len(cells.BY_NAME[process].conditioning)
                labels, bandwidths = grid(N, d, factors, absolute)
                np.savez_compressed(
                    os.path.join(args.out, f"{process}_N{N}.npz"),
                    statistics=np.concatenate([done[k][0] for k in order]),
                    seeds=np.concatenate([done[k][1] for k in order]),
                    bandwidths=bandwidths, labels=np.array(labels),
                    sharpening=done[order[0]][2],
                    seconds=sum(v[3] for v in done.values()))
                print(f"{process} N={N} {sum(v[3] for v in done.values()):.0f} s", flush=True)


if __name__ == "__main__":
    main()
