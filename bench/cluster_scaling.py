#!/usr/bin/env python3
"""Scaling of one test over a Dask cluster of worker processes on this machine (one thread
each, on 127.0.0.1) against the same test in one process on one thread.

    PYTHONPATH=build/python python3 bench/cluster_scaling.py [--values 20000 50000]
        [--workers 1 2 4 8] [--repeats 2] [--all-cores 100000]

For every length N and worker count w, prints the best seconds of nlgc.test(...,
scheduler=...) (the scatter of the data, every stage's blocks and the surrogates included),
the ratio to ideal T1 / (w * Tw), T1 the best single-process run on one thread, and the load
average of the machine beside it (other work on a shared machine takes cores from the
workers). Beside it, the same test in one process on w threads, and its ratio to ideal: what
the machine gives to w threads at the time. --all-cores N adds one run at N on a worker per core against the single-thread run.
Every cluster run is checked to give the bits of the local run."""

from __future__ import annotations

import argparse
import os
import struct
import time

import numpy as np


def series(N: int) -> tuple[np.ndarray, np.ndarray, np.ndarray]:
    rng = np.random.default_rng(11)
    noise = rng.standard_normal((N, 3))
    values = np.zeros((N, 3))
    for t in range(1, N):
        values[t] = 0.5 * values[t - 1] + noise[t]
        values[t, 1] += 0.4 * np.tanh(values[t - 1, 0])
    return tuple(np.ascontiguousarray(values[:, i]) for i in range(3))  # type: ignore[return-value]


def numbers(result) -> bytes:
    return b"".join(struct.pack("<d", v) for v in
                    (result.T2, result.T2_z, result.p_T2, result.HJ, result.HJ_z, result.p_HJ))


def best(repeats: int, run) -> tuple[float, object]:
    seconds, value = float("inf"), None
    for _ in range(repeats):
        start = time.perf_counter()
        value = run()
        seconds = min(seconds, time.perf_counter() - start)
    return seconds, value


def load() -> str:
    return "{:.1f} {:.1f} {:.1f}".format(*os.getloadavg())


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--values", type=int, nargs="+", default=[20000, 50000])
    parser.add_argument("--workers", type=int, nargs="+", default=[1, 2, 4, 8])
    parser.add_argument("--repeats", type=int, default=2)
    parser.add_argument("--all-cores", type=int, default=0, metavar="N")
    args = parser.parse_args()

    import nlgc
    from distributed import Client, LocalCluster

    lengths = [(N, args.workers) for N in args.values]
    if args.all_cores:
        lengths.append((args.all_cores, [os.cpu_count() or 1]))
    print(f"cores: {os.cpu_count()}; load average at the start: {load()}")
    print(f"{'N':>7} {'workers':>7} {'seconds':>8} {'ideal':>8} {'ratio':>6} "
          f"{'threads':>8} {'ratio':>6}  load average")
    for N, worker_counts in lengths:
        x, y, q = series(N)
        repeats = 1 if N >= 100000 else args.repeats
        T1, local = best(repeats, lambda: nlgc.test(x, y, [q], threads=1))
        print(f"{N:>7} {'local':>7} {T1:8.2f} {T1:8.2f} {1.0:6.2f} {T1:8.2f} {1.0:6.2f}  "
              f"{load()}", flush=True)
        for w in worker_counts:
            with LocalCluster(n_workers=w, threads_per_worker=1, processes=True,
                              host="127.0.0.1", dashboard_address=":0") as cluster, \
                    Client(cluster, set_as_default=False) as client:
                nlgc.test(x[:500], y[:500], [q[:500]], scheduler=client)  # imports, timing
                Tw, on_dask = best(repeats, lambda: nlgc.test(x, y, [q], scheduler=client))
            if numbers(on_dask) != numbers(local):
                raise SystemExit(f"N = {N}, {w} workers: not the bits of the local run")
            ideal = T1 / w
            Tt, _ = best(repeats, lambda: nlgc.test(x, y, [q], threads=w))
            print(f"{N:>7} {w:>7} {Tw:8.2f} {ideal:8.2f} {ideal / Tw:6.2f} {Tt:8.2f} "
                  f"{ideal / Tt:6.2f}  {load()}", flush=True)


if __name__ == "__main__":
    main()
