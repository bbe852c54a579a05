"""Tests in several Python threads at once: the GIL is released, and each gives the bits it
gives alone."""

import struct
import threading
import time

import pytest

import nlgc
from package_support import random_series

# Ordinary data: any warning of the module is a fault.
pytestmark = pytest.mark.filterwarnings("error")

X, Y, Q, U = random_series(seed=3, count=4, N=3000)
# Four different tests, each on one library thread, so that the Python threads are the only
# parallelism.
CALLS = [
    lambda: nlgc.test(X, Y, [Q], threads=1),
    lambda: nlgc.test(Y, X, [Q, U], lags={"cause": 2}, threads=1),
    lambda: nlgc.test(X, Y, transform="ranks", threads=1),
    lambda: nlgc.test(X, U, [Q], transform="none", bandwidth=0.8, threads=1),
]


def bits(result):
    return tuple(struct.pack("<d", v) if isinstance(v, float) else v
                 for v in result.as_dict().values())


def test_four_threads_give_the_serial_results(capsys):
    start = time.perf_counter()
    serial = [bits(call()) for call in CALLS]
    serial_seconds = time.perf_counter() - start

    results = [None] * len(CALLS)
    barrier = threading.Barrier(len(CALLS))

    def run(i):
        barrier.wait()
        results[i] = bits(CALLS[i]())

    threads = [threading.Thread(target=run, args=(i,)) for i in range(len(CALLS))]
    start = time.perf_counter()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=120)
    parallel_seconds = time.perf_counter() - start

    assert results == serial
    with capsys.disabled():
        print(f"\n  four tests at N = 3000: {serial_seconds:.3f} s one after the other, "
              f"{parallel_seconds:.3f} s in four threads "
              f"(speed-up {serial_seconds / parallel_seconds:.2f})")
