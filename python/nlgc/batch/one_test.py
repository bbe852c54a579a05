"""Running one test of a batch, or one group of its surrogates, in whatever process holds
the data. Every function returns plain values (rows, arrays), never raises for a test that
fails: the failure goes into the row."""

from __future__ import annotations

from typing import TYPE_CHECKING, Sequence, Union

import numpy as np
import numpy.typing as npt

import nlgc

from . import row as rows
from .plan import PlannedTest
from .table import Table

if TYPE_CHECKING:
    import pandas as pd

# The standardised T2 and HJ of a group of surrogates, or why the group could not run.
SurrogateGroup = Union[tuple[npt.NDArray[np.float64], npt.NDArray[np.float64]], str]


def _inputs(test: PlannedTest, table: Table) -> list[pd.Series[float]] | str:
    """The named series of the test, or the error of the first column that cannot be used."""
    import pandas as pd
    for name in test.columns():
        if name in table.errors:
            return table.errors[name]
    # Named series label the library's flags ("no_variance:oil"); the values are not copied.
    series = [pd.Series(table.series[name], name=name, copy=False) for name in test.columns()]
    return series


def run_test(test: PlannedTest, table: Table, threads: int | None) -> rows.Row:
    """The row of one whole test, its permutation p-values included when the plan asks."""
    series = _inputs(test, table)
    if isinstance(series, str):
        return rows.error_row(test, series)
    try:
        result = nlgc.test(series[0], series[1], series[2:], threads=threads,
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
    options.pop("surrogates")
    options["pvalue"] = "asymptotic"
    try:
        T2_z, HJ_z = nlgc.surrogate_statistics(
            series[0], series[1], series[2:], first=first, count=count, threads=threads,
            **options)
    except Exception as e:
        return f"{type(e).__name__}: {e}"
    return np.asarray(T2_z, dtype=np.float64), np.asarray(HJ_z, dtype=np.float64)


def finish_permutation(test: PlannedTest, table: Table, threads: int | None,
                       groups: Sequence[SurrogateGroup]) -> rows.Row:
    """The row of a test whose surrogates ran in groups (in surrogate order): the observed
    statistics, then the summary of all surrogates."""
    series = _inputs(test, table)
    if isinstance(series, str):
        return rows.error_row(test, series)
    statistics = []
    for group in groups:
        if isinstance(group, str):
            return rows.error_row(test, group)
        statistics.append(group)
    options = test.options()
    options.pop("surrogates")
    options["pvalue"] = "asymptotic"
    try:
        result = nlgc.test(series[0], series[1], series[2:], threads=threads, **options)
        T2_z = np.concatenate([group[0] for group in statistics])
        HJ_z = np.concatenate([group[1] for group in statistics])
        permutation = nlgc.summarise_surrogates(
            result, T2_z, HJ_z, surrogates=test.surrogates, neighbours=test.neighbours,
            seed=test.seed)
    except Exception as e:
        return rows.error_row(test, e)
    return rows.permutation_row(test, result, permutation)


def surrogate_groups(surrogates: int, size: int) -> list[tuple[int, int]]:
    """(first, count) of each group of at most ``size`` surrogates, in order."""
    return [(first, min(size, surrogates - first)) for first in range(0, surrogates, size)]
