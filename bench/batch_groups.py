#!/usr/bin/env python3
"""What the Python part of a short test costs in the batch runner, and in nlgc.test_many
against nlgc.test one by one: every ordered pair of 100 columns of 100 values (9,900 tests
at N = 100), on every core this process may use.

    PYTHONPATH=build/python /usr/bin/python3 bench/batch_groups.py [--repeat R]
        [--before OTHER_BUILD/python]

The batch figure is marginal: (time of the 9,900 tests of 100 columns - time of the 992 of 32
columns) / 8,908, so that the fixed cost of a batch (its journal, its threads) is left out;
the plan, the journal and the rows read back are those of the command. --before runs the
batch figure again on another build's package (one without groups, say) and prints the
ratio. Prints the load average before and after: the figures
are only comparable under the same load."""

from __future__ import annotations

import argparse
import json
import os
import subprocess
import sys
import textwrap

MEASURE = textwrap.dedent("""
    import json, os, sys, tempfile, time, warnings
    import numpy as np, pandas as pd
    import nlgc
    from nlgc.batch import Plan
    from nlgc.batch.runner import batch_rows
    from nlgc.batch.table import Table
    repeat, with_many = int(sys.argv[1]), sys.argv[2] == "1"
    values = np.random.default_rng(1).standard_normal((100, 100))
    frame = pd.DataFrame(values, columns=[f"s{i}" for i in range(100)])
    table = Table.from_frame(frame)
    tests = Plan().expand(table.names)
    few = Plan(columns=table.names[:32]).expand(table.names)

    def batch(planned):
        best = float("inf")
        for _ in range(repeat):
            with tempfile.TemporaryDirectory() as folder:
                start = time.perf_counter()
                batch_rows(planned, table, journal=os.path.join(folder, "j.jsonl"))
                best = min(best, time.perf_counter() - start)
        return best

    batch(few)  # warm: imports, first calls
    figures = {"batch": (batch(tests) - batch(few)) / (len(tests) - len(few))}
    if with_many:
        warnings.simplefilter("ignore")
        pairs = [(t.cause, t.effect) for t in tests[:2000]]
        best = float("inf")
        for _ in range(repeat):
            start = time.perf_counter()
            for x, y in pairs:
                nlgc.test(frame[x], frame[y])
            best = min(best, time.perf_counter() - start)
        figures["one_by_one"] = best / len(pairs)
        specs = [{"x": x, "y": y} for x, y in pairs]
        best = float("inf")
        for _ in range(repeat):
            start = time.perf_counter()
            nlgc.test_many(frame, specs)
            best = min(best, time.perf_counter() - start)
        figures["many"] = best / len(pairs)
    print(json.dumps(figures))
""")


def load() -> str:
    return " ".join(f"{v:.1f}" for v in os.getloadavg())


def measure(python_path: str | None, repeat: int, with_many: bool) -> dict[str, float]:
    env = dict(os.environ)
    if python_path is not None:
        env["PYTHONPATH"] = python_path
    out = subprocess.run([sys.executable, "-c", MEASURE, str(repeat), "1" if with_many else "0"],
                         env=env, capture_output=True, text=True, check=True)
    return json.loads(out.stdout.strip().splitlines()[-1])


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repeat", type=int, default=3, help="best of R runs of each")
    parser.add_argument("--before", help="the python/ folder of another build, to compare")
    args = parser.parse_args()
    cores = len(os.sched_getaffinity(0))
    print(f"{cores} cores; load average {load()}")
    now = measure(None, args.repeat, True)
    print(f"batch runner, 9,900 tests at N = 100: {now['batch'] * 1e6:.1f} us per test "
          "marginal (target <= 40)")
    print(f"nlgc.test one by one: {now['one_by_one'] * 1e6:.1f} us per test; nlgc.test_many: "
          f"{now['many'] * 1e6:.1f} us per test, ratio {now['many'] / now['one_by_one']:.2f}")
    if args.before:
        before = measure(args.before, args.repeat, False)
        print(f"batch runner of {args.before}: {before['batch'] * 1e6:.1f} us per test; "
              f"ratio now / then {now['batch'] / before['batch']:.2f}")
    print(f"load average after: {load()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
