"""A test whose work arrays do not fit raises MemoryError, and the module works after it."""

import subprocess
import sys

# The address space is capped 64 MB above what the child holds once its series exist; the
# test's work arrays (several columns of 4 million doubles) cannot fit.
CHILD = r"""
import resource
import numpy as np
import nlgc
x, y, q = np.random.default_rng(1).standard_normal((3, 4_000_000))
held = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (held + 64 * 2**20, resource.RLIM_INFINITY))
try:
    nlgc.test(x, y, [q], threads=1)
    print("finished")
except MemoryError as error:
    print(f"MemoryError: {error}")
resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
print(f"then n={nlgc.test(x[:300], y[:300], [q[:300]]).n}")
"""


def test_a_failed_allocation_raises_memory_error():
    run = subprocess.run([sys.executable, "-c", CHILD], capture_output=True, text=True,
                         timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stdout == ("MemoryError: out of memory for the work arrays of the test\n"
                          "then n=299\n")
