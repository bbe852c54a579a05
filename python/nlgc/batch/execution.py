"""Running tests of a batch (one, or a group in one call of the library), or one group of a
test's surrogates, in whatever process holds the data. Every function returns plain values
(rows, arrays), never raises for a test that fails: the failure goes into the row."""

from __future__ import annotations

import threading
import weakref
from types import ModuleType
from typing import TYPE_CHECKING, Any, Sequence, Union

import numpy as np
import numpy.typing as npt

from . import row as rows
from .plan import PlannedTest
from .table import Table

if TYPE_CHECKING:
    import pandas as pd

    from .._native import Options
    from .._run import Call

    from .row import Row

# The standardised statistics of a group of surrogates (T2_z, HJ_z), or why they could not run.
SurrogateGroup = Union[tuple[npt.NDArray[np.float64], npt.NDArray[np.float64]], str]


def _library() -> ModuleType:
    import nlgc  # imported when a test runs, in the process that runs it
    return nlgc


_named: dict[int, dict[str, pd.Series[float]]] = {}  # by id of a live table: its columns as named series
_named_lock = threading.Lock()


def _named_series(table: Table) -> dict[str, pd.Series[float]]:
    """The table's series as pandas Series named by their columns, made once per table: named
    series label the library's flags ("no_variance:oil"); the values are not copied."""
    with _named_lock:
        named = _named.get(id(table))
        if named is None:
            named = _named[id(table)] = {}
            weakref.finalize(table, _named.pop, id(table), None)
    return named


def _inputs(test: PlannedTest, table: Table) -> list[pd.Series[float]] | str:
    """The named series of the test, or the error of the first column that cannot be used."""
    for name in test.columns():
        if name in table.errors:
            return table.errors[name]
    named = _named_series(table)
    series = []
    for name in test.columns():
        one = named.get(name)
        if one is None:
            import pandas as pd
            one = named[name] = pd.Series(table.series[name], name=name, copy=False)
        # A window is a view of the rows, not a copy.
        series.append(one if test.window is None else one.iloc[test.rows()])
    return series


def run_test(test: PlannedTest, table: Table, threads: int | None) -> Row:
    """The row of one whole test, its permutation p-values included when the plan asks."""
    series = _inputs(test, table)
    if isinstance(series, str):
        return rows.error_row(test, series)
    try:
        result = _library().test(series[0], series[1], series[2:], threads=threads,
                                 **test.options())
    except Exception as e:  # the library's refusals (ValueError, TypeError) and its failures
        return rows.error_row(test, e)
    return rows.result_row(test, result)


def run_split(test: PlannedTest, table: Table, client: Any, split: str | int) -> Row:
    """The row of one test whose pair loops run in blocks of rows on the cluster of
    ``client`` (nlgc.test's scheduler=): the same row as run_test's."""
    series = _inputs(test, table)
    if isinstance(series, str):
        return rows.error_row(test, series)
    try:
        result = _library().test(series[0], series[1], series[2:], scheduler=client,
                                 split=split, **test.options())
    except Exception as e:
        if cluster_fault(e):
            raise  # the cluster's, not the test's: the engine decides
        return rows.error_row(test, e)
    return rows.result_row(test, result)


def cluster_fault(error: BaseException) -> bool:
    """Whether ``error`` is a fault of the Dask cluster (a lost worker, its data, or the
    scheduler) rather than of a test."""
    from .._cluster import cluster_fault as fault
    return fault(error)


def runs_groups() -> bool:
    """Whether the library runs a group of tests in one call (a stand-in may not)."""
    from .. import _native
    return hasattr(_native, "run_many")


def run_group(tests: Sequence[PlannedTest], table: Table, threads: int) -> list[Row]:
    """The rows of ``tests`` in their order, the same as run_test's, from one call of the
    library that runs up to ``threads`` of them at once (one thread each; a group of one test
    has them all): the Python part of a short test, not its library part, is what a batch of
    them waits for. The settings of tests that share them are checked once."""
    if len(tests) == 1:  # a long test, on its own: nothing to share
        return [run_test(tests[0], table, threads)]
    if not runs_groups():  # one test at a time
        return [run_test(test, table, threads) for test in tests]
    from .._native import run_many
    from .._run import prepared
    from .._series import Inputs

    done: list[Row | None] = [None] * len(tests)
    arrays: list[npt.NDArray[np.float64]] = []
    positions: dict[str, int] = {}
    calls: dict[tuple[object, ...], Call | Exception] = {}
    entries: list[tuple[list[int], Options, int, int]] = []
    waiting: list[int] = []
    for number, test in enumerate(tests):
        error = _column_error(test, table)
        if error is not None:
            done[number] = rows.error_row(test, error)
            continue
        settings = _settings_key(test)
        call = calls.get(settings)
        if call is None:
            try:
                # As nlgc.test checks them: only the number of conditioning series matters.
                stand_in = Inputs(_EMPTY, _EMPTY, [_EMPTY] * len(test.conditioning), "", "", ())
                call = prepared(stand_in, **test.options())
            except Exception as e:
                call = e
            calls[settings] = call
        if isinstance(call, Exception):
            done[number] = rows.error_row(test, call)
            continue
        columns = []
        for name in test.columns():
            position = positions.get(name)
            if position is None:
                position = positions[name] = len(arrays)
                arrays.append(table.series[name])
            columns.append(position)
        start, length = test.window if test.window is not None else (0, -1)
        entries.append((columns, call.options, start, length))
        waiting.append(number)
    if entries:
        natives = run_many(arrays, entries, max(1, threads))
        for number, native in zip(waiting, natives):
            test = tests[number]
            if isinstance(native, BaseException):
                done[number] = rows.error_row(test, native)
                continue
            done[number] = rows.library_row(test, native, test.columns())
    return [row for row in done if row is not None]


_EMPTY = np.empty(0)


def _column_error(test: PlannedTest, table: Table) -> str | None:
    for name in test.columns():
        if name in table.errors:
            return table.errors[name]
    return None


def _settings_key(test: PlannedTest) -> tuple[object, ...]:
    # Every field but the series and the rows: the tests with the same key have the same call.
    global _SETTINGS_FIELDS
    if _SETTINGS_FIELDS is None:
        import dataclasses
        _SETTINGS_FIELDS = tuple(field.name for field in dataclasses.fields(PlannedTest)
                                 if field.name not in ("cause", "effect", "conditioning",
                                                       "window"))
    return (len(test.conditioning),) + tuple(getattr(test, name) for name in _SETTINGS_FIELDS)


_SETTINGS_FIELDS: tuple[str, ...] | None = None


def run_surrogates(test: PlannedTest, table: Table, first: int, count: int,
                   threads: int | None) -> SurrogateGroup:
    """The standardised statistics of surrogates first .. first + count - 1, as a pair of
    arrays, or the error message when the test cannot run."""
    series = _inputs(test, table)
    if isinstance(series, str):
        return series
    options = test.options()
    try:
        T2_z, HJ_z = _library().surrogate_statistics(
            series[0], series[1], series[2:], first=first, count=count, threads=threads,
            **options)
    except Exception as e:
        return rows.error_text(test, e)
    return np.asarray(T2_z, dtype=np.float64), np.asarray(HJ_z, dtype=np.float64)


def finish_permutation(test: PlannedTest, table: Table, threads: int | None,
                       groups: Sequence[SurrogateGroup]) -> Row:
    """The row of a test whose surrogates ran in groups (in surrogate order): the observed
    statistics, then the summary of all surrogates."""
    series = _inputs(test, table)
    if isinstance(series, str):
        return rows.error_row(test, series)
    for group in groups:
        if isinstance(group, str):
            return rows.error_row(test, group)
    options = test.options()
    permutation = options.pop("pvalue")
    library = _library()
    try:
        result = library.test(series[0], series[1], series[2:], threads=threads, **options)
        T2_z = np.concatenate([group[0] for group in groups])
        HJ_z = np.concatenate([group[1] for group in groups])
        summary = library.summarise_surrogates(result, T2_z, HJ_z, permutation)
    except Exception as e:
        return rows.error_row(test, e)
    return rows.permutation_row(test, result, summary)


def surrogate_groups(surrogates: int, size: int) -> list[tuple[int, int]]:
    """(first, count) of each group of at most ``size`` surrogates, in order."""
    return [(first, min(size, surrogates - first)) for first in range(0, surrogates, size)]
