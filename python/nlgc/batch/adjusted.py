"""P-values adjusted for multiplicity over the whole batch, for each statistic."""

from __future__ import annotations

import math

from typing import TYPE_CHECKING

import numpy as np
import numpy.typing as npt

if TYPE_CHECKING:
    from .row import Row

METHODS = (("bh", "fdr_bh"), ("holm", "holm"))


def add_adjusted(rows: list[Row], statistics: tuple[str, ...]) -> None:
    """For each p-value column in ``statistics`` (e.g. "p_T2"), add "<column>_bh"
    (Benjamini-Hochberg) and "<column>_holm" to every row. The family is every test of the
    batch that has a number there; tests that failed or gave NaN get no adjusted value."""
    from statsmodels.stats.multitest import multipletests  # with pandas: once, at the end
    for column in statistics:
        positions = [i for i, row in enumerate(rows) if _is_number(row.get(column))]
        values = np.array([rows[i][column] for i in positions], dtype=np.float64)
        for suffix, method in METHODS:
            name = f"{column}_{suffix}"
            for row in rows:
                row[name] = None
            if positions:
                adjusted = multipletests(values, method=method)[1]
                for i, value in zip(positions, adjusted):
                    rows[i][name] = float(value)


def adjusted_p_values(p_values: npt.NDArray[np.float64]) -> dict[str, npt.NDArray[np.float64]]:
    """The adjusted values of ``p_values`` (NaN where a test has none) by each method's suffix
    ("bh", "holm"), NaN where the p-value is: the same numbers as ``add_adjusted`` gives."""
    from statsmodels.stats.multitest import multipletests
    present = ~np.isnan(p_values)
    adjusted = {}
    for suffix, method in METHODS:
        values = np.full(p_values.shape, np.nan)
        if present.any():
            values[present] = multipletests(p_values[present], method=method)[1]
        adjusted[suffix] = values
    return adjusted


def _is_number(value: object) -> bool:
    return isinstance(value, float) and not math.isnan(value)
