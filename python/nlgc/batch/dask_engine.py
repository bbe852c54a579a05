"""The Dask engine: the tests of a batch as tasks of a distributed scheduler. The table goes
to every worker once (scattered); tasks refer to it. A test with many surrogates becomes
several tasks, one per group of surrogates, and a last one that summarises them."""

from __future__ import annotations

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


def test_task(spec, table):
    _quiet_library_warnings()
    return one_test.run_test(spec, table, threads=1)


def surrogates_task(spec, table, first, count):
    _quiet_library_warnings()
    return one_test.run_surrogates(spec, table, first, count, threads=1)


def finish_task(spec, table, groups):
    _quiet_library_warnings()
    return one_test.finish_permutation(spec, table, 1, groups)


def run_dask(jobs, table, on_row, *, scheduler: str | None = None, client=None,
             surrogate_group: int = DEFAULT_SURROGATE_GROUP) -> None:
    """Runs ``jobs`` (pairs of key and TestSpec) through the scheduler at ``scheduler`` (or
    an existing ``client``) and calls ``on_row(key, row)`` as each test finishes. Every task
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
        try:
            client = Client(scheduler, set_as_default=False)
        except OSError as e:
            raise ConnectionError(f"cannot reach the Dask scheduler at {scheduler}: {e}") from None
    try:
        table_future = client.scatter(table, broadcast=True, hash=False)
        keys = {}
        for key, spec in jobs:
            if spec.surrogates > surrogate_group:
                groups = [client.submit(surrogates_task, spec, table_future, first, count)
                          for first, count in one_test.surrogate_groups(spec.surrogates,
                                                                        surrogate_group)]
                future = client.submit(finish_task, spec, table_future, groups)
            else:
                future = client.submit(test_task, spec, table_future)
            keys[future] = key
        for future in as_completed(list(keys), loop=client.loop):
            row = future.result()
            on_row(keys.pop(future), row)
            future.release()
    finally:
        if own:
            client.close()
