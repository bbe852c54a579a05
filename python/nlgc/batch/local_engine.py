"""The local engine: the tests of a batch on the cores this process may use, in threads (the
library releases the GIL during a test). Each test gets one library thread while tests
outnumber the free cores, and a share of the free cores when they do not."""

from __future__ import annotations

import collections
import os
import queue
import threading
import warnings

from . import one_test


def available_cores() -> int:
    """The CPUs of this process's affinity mask (taskset, cgroups), not of the machine."""
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:  # platforms without affinity masks
        return os.cpu_count() or 1


def run_local(jobs, table, on_row, *, cores: int | None = None) -> None:
    """Runs ``jobs`` (pairs of key and PlannedTest) and calls ``on_row(key, row)`` on the calling
    thread as each finishes. Threads are daemons: after an interrupt the caller need not wait
    for the tests in flight, whose results are dropped."""
    cores = available_cores() if cores is None else cores
    if cores < 1:
        raise ValueError(f"cores must be at least 1, not {cores}")
    pending = collections.deque(jobs)
    finished: queue.Queue = queue.Queue()
    busy = running = 0

    def work(key, test, threads):
        try:
            finished.put((key, one_test.run_test(test, table, threads), threads, None))
        except BaseException as e:  # a fault of the engine itself: re-raised on the caller
            finished.put((key, None, threads, e))

    with warnings.catch_warnings():
        # Degenerate data are recorded as flags in the rows, not announced once per test.
        warnings.filterwarnings("ignore", category=RuntimeWarning, module="nlgc")
        while pending or running:
            while pending and busy < cores:
                free = cores - busy
                threads = free // len(pending) if len(pending) < free else 1
                key, test = pending.popleft()
                threading.Thread(target=work, args=(key, test, threads), daemon=True,
                                 name=f"nlgc-batch-{key[:40]}").start()
                busy += threads
                running += 1
            key, row, threads, error = _next(finished)
            busy -= threads
            running -= 1
            if error is not None:
                raise error
            on_row(key, row)


def _next(finished: queue.Queue):
    # A timeout keeps the wait interruptible by Ctrl-C on every platform.
    while True:
        try:
            return finished.get(timeout=0.5)
        except queue.Empty:
            continue
