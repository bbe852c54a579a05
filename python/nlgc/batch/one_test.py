"""Running one test of a batch, or one group of its surrogates, in whatever process holds
the data. Every function returns plain values (rows, arrays), never raises for a test that
fails: the failure goes into the row."""

from __future__ import annotations

import numpy as np

from . import row as rows
from .plan import TestSpec
from .table import Table


def _library():
    import nlgc  # imported when a test runs, in the process that runs it
    return nlgc


def _inputs(spec: TestSpec, table: Table):
    """The named series of the test, or the error of the first column that cannot be used."""
    import pandas as pd
    for name in spec.columns():
        if name in table.errors:
            return None, table.errors[name]
    # Named series label the library's flags ("no_variance:oil"); the values are not copied.
    series = [pd.Series(table.series[name], name=name, copy=False) for name in spec.columns()]
    return series, None


def run_test(spec: TestSpec, table: Table, threads: int | None) -> dict:
    """The row of one whole test, its permutation p-values included when the plan asks."""
    series, error = _inputs(spec, table)
    if error is not None:
        return rows.error_row(spec, error)
    try:
        result = _library().test(series[0], series[1], series[2:], threads=threads,
                                 **spec.options())
    except Exception as e:  # the library's refusals (ValueError, TypeError) and its failures
        return rows.error_row(spec, e)
    return rows.result_row(spec, result)


def run_surrogates(spec: TestSpec, table: Table, first: int, count: int,
                   threads: int | None):
    """The standardised statistics of surrogates first .. first + count - 1, as a pair of
    arrays, or the error message when the test cannot run."""
    series, error = _inputs(spec, table)
    if error is not None:
        return error
    options = spec.options()
    options.pop("surrogates")
    options["pvalue"] = "asymptotic"
    try:
        T2_z, HJ_z = _library().surrogate_statistics(
            series[0], series[1], series[2:], first=first, count=count, threads=threads,
            **options)
    except Exception as e:
        return f"{type(e).__name__}: {e}"
    return np.asarray(T2_z, dtype=np.float64), np.asarray(HJ_z, dtype=np.float64)


def finish_permutation(spec: TestSpec, table: Table, threads: int | None, groups) -> dict:
    """The row of a test whose surrogates ran in groups (in surrogate order): the observed
    statistics, then the summary of all surrogates."""
    series, error = _inputs(spec, table)
    if error is not None:
        return rows.error_row(spec, error)
    for group in groups:
        if isinstance(group, str):
            return rows.error_row(spec, group)
    options = spec.options()
    options.pop("surrogates")
    options["pvalue"] = "asymptotic"
    library = _library()
    try:
        result = library.test(series[0], series[1], series[2:], threads=threads, **options)
        T2_z = np.concatenate([group[0] for group in groups])
        HJ_z = np.concatenate([group[1] for group in groups])
        permutation = library.summarise_surrogates(
            result, T2_z, HJ_z, surrogates=spec.surrogates, neighbours=spec.neighbours,
            seed=spec.seed)
    except Exception as e:
        return rows.error_row(spec, e)
    return rows.permutation_row(spec, result, permutation)


def surrogate_groups(surrogates: int, size: int) -> list[tuple[int, int]]:
    """(first, count) of each group of at most ``size`` surrogates, in order."""
    return [(first, min(size, surrogates - first)) for first in range(0, surrogates, size)]
