#!/usr/bin/env python3
"""Throughput of the batch's local engine against the same tests run as independent
single-threaded processes, one per core, each taking its share of the tests in turn.

    PYTHONPATH=build/python /usr/bin/python3 bench/batch_throughput.py [--values N] [--tests T]

Both sides run the same tests on the same generated series; the processes load the data and
import the module first, then start together. Prints the seconds and tests per second of
each side and their ratio (engine / processes; the target is at least 1.0), and checks that
both give the same bits."""

from __future__ import annotations

import argparse
import dataclasses
import json
import os
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))


def generated_table(values: int):
    from nlgc.batch import Table
    rng = np.random.default_rng(7)
    noise = rng.standard_normal((values, 4))
    series = np.zeros((values, 4))
    for t in range(1, values):
        series[t] = 0.5 * series[t - 1] + noise[t]
        series[t, 1] += 0.4 * series[t - 1, 0] ** 2
    names = ("a", "b", "c", "d")
    return Table(names, {name: np.ascontiguousarray(series[:, i]) for i, name in enumerate(names)},
                 {})


def planned_tests(table, count: int):
    from nlgc.batch import Plan
    lags = list(range(1, 1 + -(-count // 12)))
    tests = Plan(conditioning=["c"], lags=lags, transforms=["standardise", "ranks"]).tests(
        table.names)
    return tests[:count]


def worker(share_path: str) -> None:
    """One independent process: its share of the tests, one after the other, one thread."""
    from nlgc.batch import PlannedTest
    from nlgc.batch.execution import run_test
    with open(share_path) as f:
        share = json.load(f)
    table = generated_table(share["values"])
    tests = [PlannedTest(**{k: tuple(v) if isinstance(v, list) else v for k, v in test.items()})
             for test in share["tests"]]
    print("ready", flush=True)
    sys.stdin.readline()  # the go signal
    rows = [run_test(test, table, threads=1) for test in tests]
    print(json.dumps({"end": time.time(), "rows": rows}), flush=True)


def run_processes(tests, values: int, cores: int, folder: str):
    shares = [tests[i::cores] for i in range(cores)]
    processes = []
    for number, share in enumerate(shares):
        path = os.path.join(folder, f"share{number}.json")
        with open(path, "w") as f:
            json.dump({"values": values, "tests": [dataclasses.asdict(s) for s in share]}, f)
        processes.append(subprocess.Popen([sys.executable, __file__, "--worker", path],
                                          stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                          text=True, env=dict(os.environ, OMP_NUM_THREADS="1")))
    for process in processes:
        assert process.stdout.readline().strip() == "ready"
    start = time.time()
    for process in processes:
        process.stdin.write("go\n")
        process.stdin.flush()
    reports = [json.loads(process.stdout.readline()) for process in processes]
    for process in processes:
        process.wait(timeout=60)
    rows = {}
    for share, report in zip(shares, reports):
        rows.update({test.key(): row for test, row in zip(share, report["rows"])})
    return max(report["end"] for report in reports) - start, rows


def bits(row):
    return [struct.pack("<d", v) if isinstance(v, float) else v for v in row.values()]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--values", type=int, default=2000, help="length N of every series")
    parser.add_argument("--tests", type=int, help="number of tests (default: 4 per core)")
    parser.add_argument("--cores", type=int, help="cores (default: all this process may use)")
    parser.add_argument("--repeat", type=int, default=2, help="best of R runs of each side")
    parser.add_argument("--worker", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.worker:
        worker(args.worker)
        return 0
    try:
        import nlgc
        nlgc.test
    except (ImportError, AttributeError):
        print("batch_throughput: the compiled nlgc module is not importable; build it and put "
              "its folder on PYTHONPATH (e.g. PYTHONPATH=build/python)", file=sys.stderr)
        return 1
    from nlgc.batch.local_engine import available_cores, run_local

    cores = args.cores or available_cores()
    table = generated_table(args.values)
    tests = planned_tests(table, args.tests or 4 * cores)
    jobs = [(test.key(), test) for test in tests]

    engine_seconds, engine_rows = float("inf"), {}
    for _ in range(args.repeat):
        rows = {}
        start = time.perf_counter()
        run_local(jobs, table, lambda key, row: rows.__setitem__(key, row), cores=cores)
        engine_seconds = min(engine_seconds, time.perf_counter() - start)
        engine_rows = rows
    process_seconds, process_rows = float("inf"), {}
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(args.repeat):
            seconds, process_rows = run_processes(tests, args.values, cores, folder)
            process_seconds = min(process_seconds, seconds)

    same = all(bits(engine_rows[key]) == bits(process_rows[key]) for key, _ in jobs)
    print(f"{len(tests)} tests (N = {args.values}, one conditioning series, lags up to "
          f"{max(s.lag_cause for s in tests)}, two transforms) on {cores} cores")
    print(f"local engine:                 {engine_seconds:8.3f} s  "
          f"{len(tests) / engine_seconds:8.2f} tests/s")
    print(f"{cores} single-threaded processes: {process_seconds:8.3f} s  "
          f"{len(tests) / process_seconds:8.2f} tests/s")
    print(f"throughput ratio (engine / processes): {process_seconds / engine_seconds:.3f} "
          f"(target >= 1.0)")
    print(f"same bits: {'yes' if same else 'NO'}")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
