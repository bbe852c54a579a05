"""A batch from plan to table: expand the plan, skip what the journal already holds, run the
rest on an engine, and return the rows in plan order with the adjusted p-values."""

from __future__ import annotations

from typing import TYPE_CHECKING, Sequence

from . import row as rows
from .adjusted import add_adjusted
from .journal import JournalWriter
from .plan import Plan, PlannedTest, PlannedTests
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
               progress: Progress | bool = False) -> list[Row]:
    """The rows of every test of ``tests`` in that order, with adjusted p-values.

    journal: a file to which every finished test is appended, locked for the run; with
    ``resume`` the tests it already holds (for the same data) are not run again, and with
    ``repair`` its damaged lines are dropped rather than refused. A test that appears twice
    in ``tests`` runs once, and counts once in the adjusted p-values' family.
    worker_timeout: on Dask, the seconds to wait for a first worker, and for workers when
    every worker is lost."""
    keys = [test.key() for test in tests]
    unique = dict(zip(keys, tests))
    writer = JournalWriter(journal, table, tests, resume, repair) if journal else None
    try:
        done = {key: _missing_error_as_none(row)
                for key, row in (writer.records if writer else {}).items() if key in unique}
        missing = [(key, test) for key, test in unique.items() if key not in done]
        if not isinstance(progress, Progress):
            progress = Progress(len(unique), len(done), enabled=bool(progress))

        def on_row(key: str, row: Row) -> None:
            if writer is not None:
                writer.record(key, row, flush=False)  # flushed with its engine's group
            done[key] = row
            progress.update()

        def after_rows() -> None:
            if writer is not None:
                writer.flush()

        try:
            if scheduler is not None or scheduler_file is not None or client is not None:
                from .dask_engine import DEFAULT_SURROGATE_GROUP, DEFAULT_WORKER_TIMEOUT, run_dask
                run_dask(missing, table, on_row, after_rows=after_rows, scheduler=scheduler,
                         scheduler_file=scheduler_file, client=client,
                         surrogate_group=surrogate_group or DEFAULT_SURROGATE_GROUP,
                         worker_timeout=DEFAULT_WORKER_TIMEOUT if worker_timeout is None
                         else worker_timeout)
            else:
                from .local_engine import run_local
                run_local(missing, table, on_row, after_rows=after_rows, cores=cores)
        finally:
            progress.close()
    finally:
        if writer is not None:
            writer.close()
    unique_rows = {key: dict(done[key]) for key in unique}
    add_adjusted(list(unique_rows.values()), _p_value_columns(tests))
    if _with_dropped(tests):
        for row in unique_rows.values():
            # A test that refuses missing values drops none.
            row.setdefault(rows.MISSING_FIELD, "refuse")
            row.setdefault(rows.DROPPED_FIELD, None if row["error"] else 0)
    for key, test in unique.items():
        if test.window is not None:
            # Labels are not in the journal: they follow the table, as the windows do.
            start, length = test.window
            unique_rows[key].update(start=table.label(start),
                                    end=table.label(start + length - 1))
    return [dict(unique_rows[key], test=number) for number, key in enumerate(keys, 1)]


def _missing_error_as_none(row: Row) -> Row:
    # Journals of earlier versions wrote an empty text where there is no error.
    return dict(row, error=row.get("error") or None)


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
        progress: bool = False) -> pd.DataFrame:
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

    Returns:
        pandas.DataFrame: one row per test, in plan order, with the columns of the plan's
        tests and their results.
    """
    import pandas as pd
    table = data if isinstance(data, Table) else Table.from_frame(data)
    tests = plan_tests(plan, table)
    table_rows = batch_rows(tests, table, scheduler=scheduler, scheduler_file=scheduler_file,
                            client=client, cores=cores,
                            surrogate_group=surrogate_group, worker_timeout=worker_timeout,
                            journal=journal, resume=resume, repair=repair, progress=progress)
    frame = pd.DataFrame.from_records(table_rows, columns=list(output_columns(tests)))
    return frame.astype({name: _dtype(name) for name in frame.columns})


def _dtype(column: str) -> str | type[object]:
    if column == "perm_seed":
        return "uint64"  # every row has its seed, which may exceed the range of int64
    if column in rows.WINDOW_FIELDS:
        return object  # the table's labels (dates, say) or the rows' positions
    if column in rows.INTEGER_FIELDS:
        return "Int64"
    return object if column in rows.TEXT_FIELDS else "float64"
