"""Ctrl-C stops a long call promptly with KeyboardInterrupt, and the module works after it."""

import signal
import subprocess
import sys
import time

# A test of about ten seconds on one thread, interrupted; then a small one.
CHILD = r"""
import sys, time
import numpy as np
import nlgc
x, y, q = np.random.default_rng(1).standard_normal((3, 30000))
print("started", flush=True)
start = time.perf_counter()
try:
    nlgc.test(x, y, [q], threads=1)
    print("finished", flush=True)
except KeyboardInterrupt:
    print(f"KeyboardInterrupt after {time.perf_counter() - start:.2f} s", flush=True)
r = nlgc.test(x[:200], y[:200], [q[:200]])
print(f"then n={r.n}", flush=True)
"""


def test_sigint_ends_a_long_call_with_keyboard_interrupt(capsys):
    child = subprocess.Popen([sys.executable, "-c", CHILD], stdout=subprocess.PIPE,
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
    with capsys.disabled():
        print(f"\n  SIGINT to the end of the child process: {latency:.2f} s; the child: "
              f"{out.splitlines()[0]}")
