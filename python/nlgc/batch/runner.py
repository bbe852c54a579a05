"""A batch from plan to table: expand the plan, skip what the journal already holds, run the
rest on an engine, and return the rows in plan order with the adjusted p-values, read back
from the lines the batch wrote."""

from __future__ import annotations

import os
from typing import TYPE_CHECKING, Iterator, Sequence

from .._extras import require
from . import row as rows
from .batch_table import BatchTable, RowLines, Spool, TestIndex
from .journal import JournalWriter
from .grid import PlannedTests
from .plan import Plan, PlannedTest
from .progress import Progress
from .row import Row
from .table import Table

if TYPE_CHECKING:
    import pandas as pd
    from distributed import Client


def plan_tests(plan: Plan, table: Table) -> PlannedTests:
    """The tests of ``plan`` on ``table``, placed in its windows when the plan has them."""
    return plan.expand(table.names, table.length() if plan.window is not None else None)


def batch_rows(tests: Sequence[PlannedTest], table: Table, *, scheduler: str | None = None,
               scheduler_file: str | None = None, client: Client | None = None,
               cores: int | None = None,
               surrogate_group: int | None = None, worker_timeout: float | None = None,
               journal: str | None = None, resume: bool = False, repair: bool = False,
               progress: Progress | bool = False, split: str | int | None = None) -> list[Row]:
    """The rows of every test of ``tests`` in that order, with adjusted p-values, as a list;
    the arguments as for ``batch_table``, which reads the rows one at a time instead."""
    return list(batch_table(tests, table, scheduler=scheduler, scheduler_file=scheduler_file,
                            client=client, cores=cores, surrogate_group=surrogate_group,
                            worker_timeout=worker_timeout, journal=journal, resume=resume,
                            repair=repair, progress=progress, split=split))


def batch_table(tests: Sequence[PlannedTest], table: Table, *, scheduler: str | None = None,
                scheduler_file: str | None = None, client: Client | None = None,
                cores: int | None = None,
                surrogate_group: int | None = None, worker_timeout: float | None = None,
                journal: str | None = None, resume: bool = False, repair: bool = False,
                progress: Progress | bool = False, split: str | int | None = None) -> BatchTable:
    """The rows of every test of ``tests`` in that order, with adjusted p-values: a sequence
    that reads each row, when it is asked for, from the line that the batch wrote for it, so
    that a batch holds a few numbers per test in memory rather than its rows.

    journal: a file to which every finished test is appended, locked for the run; with
    ``resume`` the tests it already holds (for the same data) are not run again, and with
    ``repair`` its damaged lines are dropped rather than refused. Without a journal the rows
    go to an anonymous temporary file (in tempfile.gettempdir()). A test that appears twice
    in ``tests`` runs once, and counts once in the adjusted p-values' family.
    worker_timeout: on Dask, the seconds to wait for a first worker, and for workers when
    every worker is lost. split: on Dask, "auto" or a number of blocks: long tests (auto), or
    every test (N blocks per stage), run one at a time over the whole cluster (nlgc.test's
    scheduler= and split=)."""
    if split is not None:
        from .._cluster import split_of
        split_of(split)
    on_dask = scheduler is not None or scheduler_file is not None or client is not None
    # The adjusted p-values need statsmodels at the end: a batch without it must not run first.
    require("nlgc.batch", ["statsmodels"] + (["distributed"] if on_dask else []), extra="batch")
    index = TestIndex(tests, distinct=isinstance(tests, PlannedTests))
    lines = RowLines(index.count, _p_value_columns(tests))

    def found(key: str, row: Row, offset: int, length: int) -> None:
        number = index.number(key)
        if number is not None:
            lines.note(number, row, offset, length)

    writer: JournalWriter | Spool = (
        JournalWriter(journal, table, tests, resume, repair, on_record=found) if journal
        else Spool())
    try:
        index.forget_keys()
        finished = int((lines.offsets >= 0).sum())
        if not isinstance(progress, Progress):
            progress = Progress(index.count, finished, enabled=bool(progress))
        missing = _missing(index, lines)

        def on_row(job: tuple[int, str], row: Row) -> None:
            number, key = job
            offset, length = writer.record(key, row, flush=False)  # flushed with its group
            lines.note(number, row, offset, length)
            progress.update()

        try:
            if on_dask:
                from .dask_engine import DEFAULT_SURROGATE_GROUP, DEFAULT_WORKER_TIMEOUT, run_dask
                run_dask(missing, table, on_row, after_rows=writer.flush, scheduler=scheduler,
                         scheduler_file=scheduler_file, client=client,
                         surrogate_group=surrogate_group or DEFAULT_SURROGATE_GROUP,
                         worker_timeout=DEFAULT_WORKER_TIMEOUT if worker_timeout is None
                         else worker_timeout, split=split)
            else:
                from .local_engine import run_local
                run_local(missing, table, on_row, after_rows=writer.flush, cores=cores)
        finally:
            progress.close()
        writer.flush()
    except BaseException:
        if isinstance(writer, Spool):
            os.close(writer.fd)
        raise
    finally:
        if isinstance(writer, JournalWriter):
            writer.close()
    fd = writer.fd if isinstance(writer, Spool) else os.open(writer.path, os.O_RDONLY)
    return BatchTable(index, lines, fd, table, with_dropped=_with_dropped(tests),
                      windowed=_windowed(tests))


def _missing(index: TestIndex, lines: RowLines) -> Iterator[tuple[tuple[int, str], PlannedTest]]:
    """The tests not yet finished, each once, in plan order, as the engines' jobs: the key of
    a job is the test's number and its journal key. The tests are walked in order (a
    PlannedTests makes each as it is reached)."""
    numbers = index.numbers()
    for position, test in enumerate(index.tests):
        number = position if numbers is None else int(numbers[position])
        if not lines.done(number) and (numbers is None or index.first(number) == position):
            yield (number, test.key()), test


def output_columns(tests: Sequence[PlannedTest]) -> tuple[str, ...]:
    return rows.columns(_with_permutation(tests), windowed=_windowed(tests),
                        with_dropped=_with_dropped(tests))


def _windowed(tests: Sequence[PlannedTest]) -> bool:
    if isinstance(tests, PlannedTests):  # one window length for all
        return tests.window_length is not None
    return any(test.window is not None for test in tests)


def _with_dropped(tests: Sequence[PlannedTest]) -> bool:
    if isinstance(tests, PlannedTests):
        return any(rule != "refuse" for rule in tests.rules)
    return any(test.missing != "refuse" for test in tests)


def _with_permutation(tests: Sequence[PlannedTest]) -> bool:
    if isinstance(tests, PlannedTests):  # one number of surrogates for all
        return tests.surrogates > 0
    return any(test.surrogates > 0 for test in tests)


def _p_value_columns(tests: Sequence[PlannedTest]) -> tuple[str, ...]:
    return ("p_T2", "p_HJ") + (("perm_p_T2", "perm_p_HJ") if _with_permutation(tests) else ())


def run(plan: Plan, data: pd.DataFrame | Table, *, scheduler: str | None = None,
        scheduler_file: str | None = None, client: Client | None = None,
        cores: int | None = None, surrogate_group: int | None = None,
        worker_timeout: float | None = None,
        journal: str | None = None, resume: bool = False, repair: bool = False,
        progress: bool = False, split: str | int | None = None) -> pd.DataFrame:
    """Runs every test of ``plan`` on the columns of ``data`` (a pandas DataFrame, one
    column per series) and returns a DataFrame with one row per test, in plan order.

    Args:
        plan: the tests, a Plan.
        data: the series, one column each: a pandas DataFrame, or an nlgc.batch.Table.
        scheduler: the address of a Dask scheduler (``tcp://host:8786``); ValueError for
            one that is not PROTOCOL://HOST:PORT, ConnectionError when none answers there.
        scheduler_file: the file a Dask scheduler writes with ``--scheduler-file``.
        client: a ``distributed.Client``.
        cores: without scheduler, scheduler_file or client, the local engine runs on this many
            cores (default all that the process may use).
        surrogate_group: on Dask, tests with more surrogates than this run them in groups of
            this many, as separate tasks.
        worker_timeout: on Dask, how long to wait for a first worker, and for workers to
            come back when every worker is lost (default 60 s); the lost tests are then
            submitted again.
        journal, resume, repair: append each finished test to this file; with resume, skip
            the tests it already holds; with repair, drop its damaged lines instead of refusing
            it.
        progress: show progress on standard error.
        split: on Dask, "auto" (the tests of over 10 s of estimated work) or a number of
            blocks N (every test): such tests run one at a time over the whole cluster, their
            pair loops in blocks of rows (N per stage; auto: sized from the cost model), as
            ``nlgc.test(..., scheduler=...)`` runs them; the same rows.

    Returns:
        pandas.DataFrame: one row per test, in plan order, with the columns of the plan's
        tests and their results.
    """
    import pandas as pd
    table = data if isinstance(data, Table) else Table.from_frame(data)
    tests = plan_tests(plan, table)
    table_rows = batch_table(tests, table, scheduler=scheduler, scheduler_file=scheduler_file,
                             client=client, cores=cores,
                             surrogate_group=surrogate_group, worker_timeout=worker_timeout,
                             journal=journal, resume=resume, repair=repair,
                             progress=progress, split=split)
    frame = pd.DataFrame.from_records(list(table_rows), columns=list(output_columns(tests)))
    return frame.astype({name: _dtype(name) for name in frame.columns})


def _dtype(column: str) -> str | type[object]:
    if column == "perm_seed":
        return "uint64"  # every row has its seed, which may exceed the range of int64
    if column in rows.WINDOW_FIELDS:
        return object  # the table's labels (dates, say) or the rows' positions
    if column in rows.INTEGER_FIELDS:
        return "Int64"
    return object if column in rows.TEXT_FIELDS else "float64"
