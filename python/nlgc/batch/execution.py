"""Running one test of a batch, or one group of its surrogates, in whatever process holds
the data. Every function returns plain values (rows, arrays), never raises for a test that
fails: the failure goes into the row."""

from __future__ import annotations

import threading
import weakref
from types import ModuleType
from typing import TYPE_CHECKING, Sequence, Union

import numpy as np
import numpy.typing as npt

from . import row as rows
from .plan import PlannedTest
from .table import Table

if TYPE_CHECKING:
    import pandas as pd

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
