"""Ctrl-C stops a long call promptly with KeyboardInterrupt, and the module works after it."""

import signal
import subprocess
import sys
import time

import pytest

# Calls of ten seconds or more, interrupted half a second in; then a small test.
CALLS = {
    "one test": "nlgc.test(x, y, [q], threads=1)",
    "surrogates, one per thread": "nlgc.test(x[:2000], y[:2000], [q[:2000]], "
                                  "pvalue=nlgc.Permutation(100000), threads=2)",
    # each surrogate a whole test of seconds on its own thread: stopped inside it
    "long surrogates, one per thread": "nlgc.surrogate_statistics(x, y, [q], first=0, count=4, "
                                       "threads=2)",
    "many tests side by side": "nlgc.test_many({'x': x, 'y': y, 'q': q}, "
                               "[{'x': 'x', 'y': 'y', 'conditioning': ['q']}] * 4, threads=2)",
}
# Well within the seconds that one call above takes between its polls of old.
PROMPT = 2.0
CHILD = r"""
import signal, time
import numpy as np
import nlgc
signal.signal(signal.SIGINT, signal.default_int_handler)  # even if started with SIGINT ignored
x, y, q = np.random.default_rng(1).standard_normal((3, 30000))
print("started", flush=True)
start = time.perf_counter()
try:
    CALL
    print("finished", flush=True)
except KeyboardInterrupt:
    print(f"KeyboardInterrupt after {time.perf_counter() - start:.2f} s", flush=True)
r = nlgc.test(x[:200], y[:200], [q[:200]])
print(f"then n={r.n}", flush=True)
"""


@pytest.mark.parametrize("call", CALLS.values(), ids=list(CALLS))
def test_sigint_ends_a_long_call_with_keyboard_interrupt(call, capsys):
    child = subprocess.Popen([sys.executable, "-c", CHILD.replace("CALL", call)],
                             stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "started\n"
        time.sleep(0.5)  # into the computation
        child.send_signal(signal.SIGINT)
        sent = time.perf_counter()
        out, err = child.communicate(timeout=30)
        latency = time.perf_counter() - sent
    finally:
        child.kill()
        child.wait()
    assert child.returncode == 0, err
    assert out.startswith("KeyboardInterrupt after "), out
    assert out.endswith("then n=199\n"), out
    assert latency < PROMPT, out
    with capsys.disabled():
        print(f"\n  SIGINT to the end of the child process: {latency:.2f} s; the child: "
              f"{out.splitlines()[0]}")
