"""The local engine: the tests of a batch on the cores this process may use, in worker
threads (the library releases the GIL during a test). The workers take chunks of consecutive
tests, a few milliseconds of work each, so that a short test costs no thread and no hand-over
of its own; a long test is a chunk by itself. A chunk of short tests is one call of the
library, which runs them on a share of the cores, one thread each; a chunk of one long test
runs on one library thread while tests wait, and the last ones share the cores that the
others leave free. The plan is read as the chunks are handed out, never held whole.

The Python part of a test (its settings, its row) holds the GIL; for short series it outweighs
the library's part, and more workers would only wait for the GIL in turn. So the workers
are as many as a test's work keeps busy beside one Python part at a time, at least two while
chunks of several tests wait: one prepares its chunk while the library runs another's."""

from __future__ import annotations

import atexit
import os
import queue
import threading
import warnings
import weakref
from typing import Callable, Iterable

from . import execution
from .chunks import Job, JobKey, chunks
from .cost import squared_work
from .row import Row
from .table import Table

# Work of a chunk: squared observations (times the runs of a test), a few milliseconds.
CHUNK_WORK = 2e5
CHUNK_TESTS = 64
# The library's work (squared observations) that takes about as long as the Python part of
# a test: a chunk of tests of w each keeps 1 + w / PYTHON_SHARE workers busy.
PYTHON_SHARE = 5000.0
OnRow = Callable[[JobKey, Row], None]


def available_cores() -> int:
    """The CPUs of this process's affinity mask (taskset, cgroups), not of the machine."""
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:  # platforms without affinity masks
        return os.cpu_count() or 1


class _Cores:
    """The library threads in use, and the tests handed out but not started."""

    def __init__(self, cores: int):
        self.cores = cores
        self.lock = threading.Lock()
        self.busy = 0
        self.waiting = 0
        self.all_handed_out = False
        self.stopped = False

    def take(self) -> int | None:
        """The library threads for the next test, or None once the batch is stopped."""
        with self.lock:
            if self.stopped:
                return None
            free = self.cores - self.busy
            threads = free // self.waiting if (
                self.all_handed_out and 0 < self.waiting < free) else 1
            self.waiting -= 1
            self.busy += threads
            return threads

    def take_group(self, count: int, share: int) -> int | None:
        """The library threads for a chunk of ``count`` tests (one test: as take), at most
        ``share``; None once the batch is stopped."""
        if count == 1:
            return self.take()
        with self.lock:
            if self.stopped:
                return None
            threads = max(1, min(count, share, self.cores - self.busy))
            self.waiting -= count
            self.busy += threads
            return threads

    def give_back(self, threads: int) -> None:
        with self.lock:
            self.busy -= threads


def run_local(jobs: Iterable[Job], table: Table, on_row: OnRow, *,
              cores: int | None = None, after_rows: Callable[[], None] | None = None) -> None:
    """Runs ``jobs`` (pairs of key and PlannedTest, in any iterable) and calls
    ``on_row(key, row)`` on the calling thread as each finishes (the rows of a chunk one after
    the other, then ``after_rows()``). On return, and when an error (of ``on_row``, say)
    ends the batch, the workers have ended: the tests in flight finish first, their rows
    dropped. After an interrupt (KeyboardInterrupt, SystemExit, a Stopped signal) the caller
    need not wait for them: the workers are daemons, joined when the interpreter exits, so that
    none is left inside the library while the interpreter shuts down."""
    cores = available_cores() if cores is None else cores
    if cores < 1:
        raise ValueError(f"cores must be at least 1, not {cores}")
    state = _Cores(cores)
    todo: queue.Queue[tuple[list[Job], int] | None] = queue.Queue()
    finished: queue.Queue[tuple[list[tuple[JobKey, Row]], BaseException | None]] = queue.Queue()
    workers: list[threading.Thread] = []
    # A chunk of short tests is one call of the library on a share of the cores (so that the
    # workers that prepare the next chunks keep the library busy), a chunk's work for each:
    # it takes as long as a chunk on one core, and its rows come as often.
    share = max(1, cores // 3) if execution.runs_groups() else 1
    source = chunks(jobs, lambda test: squared_work(test, table), CHUNK_WORK * share,
                    CHUNK_TESTS * share, alone=CHUNK_WORK)
    queued = 0  # chunks handed to the queue and not yet reported
    wanted = 1  # workers that the chunks so far keep busy

    def work() -> None:
        while True:
            item = todo.get()
            if item is None:
                return
            chunk, most = item
            done: list[tuple[JobKey, Row]] = []
            try:
                threads = state.take_group(len(chunk), most)
                if threads is not None:
                    try:
                        group = execution.run_group([test for _, test in chunk], table, threads)
                    finally:
                        state.give_back(threads)
                    done = [(key, row) for (key, _), row in zip(chunk, group)]
            except BaseException as e:  # a fault of the engine itself: re-raised on the caller
                finished.put((done, e))
                continue
            finished.put((done, None))

    with warnings.catch_warnings():
        # Degenerate data are recorded as flags in the rows, not announced once per test.
        warnings.filterwarnings("ignore", category=RuntimeWarning, module="nlgc")
        ending: BaseException | None = None
        try:
            upcoming = next(source, None)  # a chunk ahead: the last one is known as such
            while upcoming is not None or queued:
                # Twice as many chunks as workers wait, so that no worker waits for this thread.
                while upcoming is not None and queued < 2 * cores:
                    chunk, upcoming = upcoming, next(source, None)
                    with state.lock:
                        state.waiting += len(chunk)
                        state.all_handed_out = upcoming is None
                    queued += 1
                    wanted = max(wanted, _workers_for(chunk, table))
                    todo.put((chunk, max(1, cores // min(cores, wanted))))
                while len(workers) < min(cores, queued, wanted):
                    workers.append(threading.Thread(target=work, daemon=True,
                                                    name=f"nlgc-batch-{len(workers)}"))
                    workers[-1].start()
                rows, error = _next(finished)
                queued -= 1
                if error is not None:
                    raise error
                for key, row in rows:
                    on_row(key, row)
                if after_rows is not None and rows:
                    after_rows()
        except BaseException as e:
            ending = e
            raise
        finally:
            with state.lock:
                state.stopped = True
            for _ in workers:
                todo.put(None)
            _abandoned.update(workers)  # until they have ended, whatever stops the wait
            if ending is None or isinstance(ending, Exception):
                _join(workers)


# The workers of every batch that has returned or raised, until they end (after an interrupt,
# once their tests in flight are done: a stopped worker takes no other). A thread inside the
# library when the interpreter shuts down is ended while it holds C++ frames, which aborts
# the process: they are joined before it does.
_abandoned: weakref.WeakSet[threading.Thread] = weakref.WeakSet()


def _join(workers: Iterable[threading.Thread]) -> None:
    for worker in list(workers):
        while worker.is_alive():
            worker.join(0.5)  # a timeout keeps the wait interruptible by Ctrl-C


@atexit.register
def _join_abandoned() -> None:
    _join(_abandoned)


def _workers_for(chunk: list[Job], table: Table) -> int:
    work = sum(squared_work(test, table) for _, test in chunk) / len(chunk)
    return max(1 + int(work / PYTHON_SHARE), 2 if len(chunk) > 1 else 1)


def _next(finished: queue.Queue[tuple[list[tuple[JobKey, Row]], BaseException | None]]
          ) -> tuple[list[tuple[JobKey, Row]], BaseException | None]:
    # A timeout keeps the wait interruptible by Ctrl-C on every platform.
    while True:
        try:
            return finished.get(timeout=0.5)
        except queue.Empty:
            continue
