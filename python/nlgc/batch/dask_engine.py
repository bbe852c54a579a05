"""The Dask engine: the tests of a batch as tasks of a distributed scheduler. The table goes
to every worker once (scattered); tasks refer to it. A test with many surrogates becomes
several tasks, one per group of surrogates, and a last one that summarises them."""

from __future__ import annotations

import os
import time
import warnings

from . import one_test

DEFAULT_SURROGATE_GROUP = 50
_quiet = False


def _quiet_library_warnings() -> None:
    # Degenerate data are recorded as flags in the rows; a worker need not announce them.
    global _quiet
    if not _quiet:
        warnings.filterwarnings("ignore", category=RuntimeWarning, module="nlgc")
        _quiet = True


def test_task(test, table):
    _quiet_library_warnings()
    return one_test.run_test(test, table, threads=1)


def surrogates_task(test, table, first, count):
    _quiet_library_warnings()
    return one_test.run_surrogates(test, table, first, count, threads=1)


def finish_task(test, table, groups):
    _quiet_library_warnings()
    return one_test.finish_permutation(test, table, 1, groups)


def _wait_for_scheduler_file(path: str) -> None:
    # Dask's client would wait for the file without end; a mistyped name must not hang.
    import dask
    from dask.utils import parse_timedelta
    limit = parse_timedelta(dask.config.get("distributed.comm.timeouts.connect"), "s")
    deadline = time.monotonic() + limit
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise ConnectionError(f"no Dask scheduler file {path} after {limit:g} s")
        time.sleep(0.05)


def run_dask(jobs, table, on_row, *, scheduler: str | None = None,
             scheduler_file: str | None = None, client=None,
             surrogate_group: int = DEFAULT_SURROGATE_GROUP) -> None:
    """Runs ``jobs`` (pairs of key and PlannedTest) through the scheduler at ``scheduler``, or
    the one whose address a Dask scheduler started with ``--scheduler-file`` wrote into
    ``scheduler_file``, or an existing ``client``, and calls ``on_row(key, row)`` as each test finishes. Every task
    uses one library thread: a worker runs as many tasks at once as it has threads. The time
    allowed to connect is Dask's distributed.comm.timeouts.connect (e.g. the environment's
    DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT=10s)."""
    from distributed import Client, as_completed

    if surrogate_group < 1:
        raise ValueError(f"surrogate_group must be at least 1, not {surrogate_group}")
    jobs = list(jobs)
    if not jobs:
        return
    own = client is None
    if own:
        if scheduler_file is not None:
            _wait_for_scheduler_file(scheduler_file)
        try:
            client = Client(scheduler, scheduler_file=scheduler_file, set_as_default=False)
        except OSError as e:
            where = scheduler or f"the address in {scheduler_file}"
            raise ConnectionError(f"cannot reach the Dask scheduler at {where}: {e}") from None
    try:
        table_future = client.scatter(table, broadcast=True, hash=False)
        keys = {}
        for key, test in jobs:
            if test.surrogates > surrogate_group:
                groups = [client.submit(surrogates_task, test, table_future, first, count)
                          for first, count in one_test.surrogate_groups(test.surrogates,
                                                                        surrogate_group)]
                future = client.submit(finish_task, test, table_future, groups)
            else:
                future = client.submit(test_task, test, table_future)
            keys[future] = key
        for future in as_completed(list(keys), loop=client.loop):
            row = future.result()
            on_row(keys.pop(future), row)
            future.release()
    finally:
        if own:
            client.close()
