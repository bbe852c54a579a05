#!/usr/bin/env python3
"""The fixed and per-test costs of the batch command, side by side on this machine:

- a plan of short tests (every ordered pair of 100 columns of 30 values: 9,900 tests) as a
  whole command, start-up included, against its --dry-run estimate;
- a plan of long tests (100 tests at N = 1000) as a whole command against its estimate;
- the same 100 tests on the local engine and on Dask (a scheduler and one worker of one
  thread per core on 127.0.0.1), in this process, with the same bytes;
- a batch of one test, start-up included.

    PYTHONPATH=build/python /usr/bin/python3 bench/batch_overheads.py [--repeat R] [--no-dask]

Prints the CPU, the load average before and after, the best of R runs of each and the
ratios."""

from __future__ import annotations

import argparse
import os
import subprocess
import sys
import tempfile
import time

import numpy as np


def cpu_name() -> str:
    try:
        with open("/proc/cpuinfo") as f:
            info = dict((part.strip() for part in line.split(":", 1)) for line in f
                        if ":" in line)
        return (f"{info['model name'].strip()} (family {info['cpu family'].strip()}, "
                f"model {info['model'].strip()})")
    except (OSError, KeyError):
        return "unknown CPU"


def load() -> str:
    return " ".join(f"{v:.1f}" for v in os.getloadavg())


def write_csv(path: str, columns: int, rows: int, seed: int) -> None:
    values = np.random.default_rng(seed).standard_normal((rows, columns))
    with open(path, "w") as f:
        f.write(",".join(f"s{i}" for i in range(columns)) + "\n")
        for row in values:
            f.write(",".join(repr(float(v)) for v in row) + "\n")


def command(*args: str) -> list[str]:
    return [sys.executable, "-m", "nlgc", "batch", *args]


def timed(args: list[str], repeat: int) -> tuple[float, bytes]:
    best, output = float("inf"), b""
    for _ in range(repeat):
        start = time.perf_counter()
        done = subprocess.run(args, capture_output=True, check=True)
        best = min(best, time.perf_counter() - start)
        output = done.stdout
    return best, output


def estimate(args: list[str]) -> str:
    out = subprocess.run(args + ["--dry-run"], capture_output=True, text=True, check=True)
    return out.stdout.strip().splitlines()[-1]


def dask_against_local(folder: str, csv: str, plan: list[str], repeat: int) -> None:
    from distributed import Client
    from nlgc.batch import Plan, read_inputs
    from nlgc.batch.runner import batch_rows
    from nlgc.batch.output_format import render
    from nlgc.batch.runner import output_columns
    table = read_inputs([csv])
    tests = Plan(conditioning=["s2"], lags=[1, 2, 3, 4, 5, 6, 7, 8, 9],
                 columns=["s0", "s1", "s3", "s4"]).tests(table.names)[:100]
    threads = len(os.sched_getaffinity(0))
    scheduler_file = os.path.join(folder, "scheduler.json")
    processes = [subprocess.Popen(["dask", "scheduler", "--host", "127.0.0.1", "--port", "0",
                                   "--no-dashboard", "--scheduler-file", scheduler_file],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
    try:
        while not os.path.exists(scheduler_file):
            time.sleep(0.05)
        processes.append(subprocess.Popen(
            ["dask", "worker", "--scheduler-file", scheduler_file, "--nthreads", str(threads),
             "--nworkers", "1", "--no-dashboard", "--host", "127.0.0.1", "--memory-limit", "0"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=dict(os.environ, OMP_NUM_THREADS="1")))
        with Client(scheduler_file=scheduler_file, set_as_default=False, timeout=60) as client:
            client.wait_for_workers(1, timeout=60)
            local_best = dask_best = float("inf")
            for _ in range(repeat):  # alternating, so that both see the same load
                start = time.perf_counter()
                local = batch_rows(tests, table)
                local_best = min(local_best, time.perf_counter() - start)
                start = time.perf_counter()
                on_dask = batch_rows(tests, table, client=client)
                dask_best = min(dask_best, time.perf_counter() - start)
            columns = output_columns(tests)
            same = render(local, columns) == render(on_dask, columns)
        print(f"100 tests at N = 1000 in this process: local engine {local_best:.3f} s, Dask "
              f"(one worker of {threads} threads on 127.0.0.1) {dask_best:.3f} s, ratio "
              f"{dask_best / local_best:.2f} (target <= 1.3); same bytes: "
              f"{'yes' if same else 'NO'}")
    finally:
        for process in reversed(processes):
            process.terminate()
            process.wait(timeout=30)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repeat", type=int, default=3, help="best of R runs of each")
    parser.add_argument("--no-dask", action="store_true", help="leave out the Dask figure")
    args = parser.parse_args()
    print(f"CPU: {cpu_name()}, {len(os.sched_getaffinity(0))} cores; load average {load()}")
    with tempfile.TemporaryDirectory() as folder:
        short_csv, long_csv = os.path.join(folder, "short.csv"), os.path.join(folder, "long.csv")
        write_csv(short_csv, 100, 30, 1)
        write_csv(long_csv, 5, 1000, 2)
        out = os.path.join(folder, "out.csv")
        short = command(short_csv, "--quiet", "--out", out)
        seconds, _ = timed(short, args.repeat)
        print(f"9,900 tests of 30 values, whole command with its journal: {seconds:.2f} s "
              f"(target <= 2 s); {estimate(short)}")
        long_plan = ["--condition", "s2", "--columns", "s0,s1,s3,s4", "--lags",
                     "1,2,3,4,5,6,7,8,9"]
        long_ = command(long_csv, *long_plan, "--quiet", "--out", out)
        seconds, _ = timed(long_, args.repeat)
        print(f"108 tests at N = 1000, whole command: {seconds:.2f} s; {estimate(long_)}")
        one = command(long_csv, "--pairs", "s0:s1", "--quiet", "--out", out)
        seconds, _ = timed(one, args.repeat)
        print(f"a batch of one test at N = 1000, whole command: {seconds:.2f} s")
        empty = [sys.executable, "-c", "import nlgc"]
        seconds, _ = timed(empty, args.repeat)
        print(f"  (the interpreter and 'import nlgc' alone: {seconds:.2f} s)")
        if not args.no_dask:
            dask_against_local(folder, long_csv, long_plan, args.repeat)
    print(f"load average after: {load()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
