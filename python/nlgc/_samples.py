"""The test of "x independent of y given z" on observations that the caller has lagged."""

from __future__ import annotations

import numbers
from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

from . import _flags, _native, _options
from ._checks import integer
from ._permutation import permutation_of
from ._results import PermutationResult, permutation_result
from ._run import PValue
from ._series import SeriesLike, _is_pandas, as_series

if TYPE_CHECKING:
    import pandas

# A block of columns: one column, an (n, columns) array, a pandas Series or DataFrame, or a
# list of columns.
ColumnsLike = Union[npt.ArrayLike, "pandas.Series[Any]", "pandas.DataFrame", Sequence[SeriesLike]]


@dataclass(frozen=True)
class SamplesResult:
    """The result of one test on prepared samples (nlgc.test_on_samples).

    Fields:
        n: observations used (the rows, minus those dropped).
        d: coordinates of an observation: the columns of x, y and z.
        effect_past, largest_lag: as the call gave them.
        transform: "standardise", "ranks" or "none".
        bandwidth, sharpening_bandwidth: the kernel bandwidth of the test and of the
            sharpening (0 when the sharpening was off).
        variance_lags: K, the lags of the long-run variances.
        T2, T2_z, p_T2: the statistic T2, standardised, and its one-sided asymptotic p-value.
        HJ, HJ_z, p_HJ: the same for HJ (HJ is its numerator).
        permutation: None, or the surrogate p-values, a PermutationResult.
        flags: degenerate data that make the numbers meaningless, as TestResult.flags, with
            columns labelled "x[0]", "x[1]", ..., "y", "z[0]", ...
        dropped: observations left out with ``missing="drop"``.
    """

    n: int
    d: int
    effect_past: int
    largest_lag: int
    transform: str
    bandwidth: float
    sharpening_bandwidth: float
    variance_lags: int
    T2: float
    T2_z: float
    p_T2: float
    HJ: float
    HJ_z: float
    p_HJ: float
    permutation: Optional[PermutationResult]
    flags: tuple[str, ...]
    dropped: int = 0

    @property
    def statistic(self) -> float:
        """T2_z, the standardised T2."""
        return self.T2_z

    @property
    def pvalue(self) -> float:
        """The p-value of T2 that the call asked for: the permutation one when surrogates ran,
        else the asymptotic one."""
        return self.p_T2 if self.permutation is None else self.permutation.p_T2


_COMPUTED = ("n", "d", "bandwidth", "sharpening_bandwidth", "variance_lags", "T2", "T2_z",
             "p_T2", "HJ", "HJ_z", "p_HJ", "dropped")


def columns_of(values: Any, name: str) -> list[npt.NDArray[np.float64]]:
    """The columns of a block of samples: a 1-D array (one column), a 2-D array of shape
    (n, columns), a pandas Series or DataFrame, or a list of columns ([] or None: none). A
    column that is a C-contiguous float64 array already is used in place."""
    if values is None:
        return []
    if _is_pandas(values, "DataFrame"):
        return [as_series(values[column], f"{name}[{i}]")
                for i, column in enumerate(values.columns)]
    if _is_pandas(values, "Series"):
        return [as_series(values, name)]
    if isinstance(values, (list, tuple)):
        if len(values) == 0:
            return []
        if isinstance(values[0], numbers.Real):
            return [as_series(values, name)]
        return [as_series(column, f"{name}[{i}]") for i, column in enumerate(values)]
    array = np.asarray(values)
    if array.ndim == 2:
        return [as_series(array[:, j], f"{name}[{j}]") for j in range(array.shape[1])]
    if array.ndim != 1:
        raise ValueError(f"{name} must be one column or a 2-D array of shape (n, columns), not "
                         f"an array of shape {array.shape}")
    return [as_series(array, name)]


def _effect_of(values: Any) -> npt.NDArray[np.float64]:
    columns = columns_of(values, "y")
    if len(columns) != 1:
        raise ValueError(f"y must be one column, not {len(columns)}")
    return columns[0]


def test_on_samples(x: ColumnsLike, y: SeriesLike, z: Optional[ColumnsLike] = None, *,
                    effect_past: int = 0, largest_lag: int = 1, transform: str = "standardise",
                    bandwidth: Optional[float] = None,
                    sharpening_bandwidth: Optional[float] = None,
                    variance_lags: Optional[int] = None, threads: Optional[int] = None,
                    pvalue: PValue = "asymptotic", sharpening: bool = True,
                    missing: str = "refuse", keep_surrogates: bool = False) -> SamplesResult:
    """Tests the null hypothesis that x is independent of y given z, on observations (rows)
    that the caller has lagged, in time order: the statistics of nlgc.test with the embedding
    done by the caller. For a Granger test, x holds the cause's lags (x_t, x_{t-1}, ...), y the
    effect's next value y_{t+1} and z the effect's own past (y_t, ...) and the other series'
    lags; ``nlgc.test(x, y, [q], lags=...)`` gives the same bits as this call on its own
    embedding with effect_past = the effect's lag and largest_lag = the largest lag.

    Args:
        x: the cause block, one column or more: a 1-D array, a 2-D array of shape
            (n, columns), a pandas Series or DataFrame, or a list of columns.
        y: the effect, one column of n values.
        z: the conditioning columns, as x, or None (the default) for none.
        effect_past: how many of the first columns of z come before y in the order in which
            squared differences are added (x, those columns, y, the rest of z), from 0 to the
            number of columns of z. Only the rounding depends on it: the effect's past plays
            the same role as any other conditioning column.
        largest_lag: L, at least 0 (default 1): the lagged sums of the long-run variances
            start at observation L, and the default bandwidths and K take N = n + L, as for a
            Granger test whose largest lag is L.
        transform, bandwidth, sharpening_bandwidth, sharpening, variance_lags, threads,
        pvalue, missing, keep_surrogates: as for nlgc.test, with N = n + L in the default
            rules and d the number of columns; missing="drop" leaves out every row with a NaN
            or an infinity in any column. The permutation surrogates exchange x among the
            nearest neighbours of each observation in the space of z. transform="differences"
            is a ValueError: differences are of series, taken before they are lagged.

    Returns:
        SamplesResult: the standardised statistics and their p-values (small p-values are
        evidence of dependence), n, d, the bandwidths, K and flags for degenerate data, which
        also raise a RuntimeWarning.

    Raises:
        ValueError: for columns of different lengths, fewer than two observations, an
            effect_past or largest_lag out of range, and the options nlgc.test refuses.
        TypeError: for input that is not numbers.
    """
    cause = columns_of(x, "x")
    effect = _effect_of(y)
    conditioning = columns_of(z, "z")
    transform = _options.transform_of(transform)
    options = _options.options(
        transform=transform, bandwidth=bandwidth, sharpening_bandwidth=sharpening_bandwidth,
        variance_lags=variance_lags, threads=threads, sharpening=sharpening,
        permutation=permutation_of(pvalue), missing=_options.missing_of(missing),
        keep_surrogates=keep_surrogates)
    past, lag = integer(effect_past, "effect_past"), integer(largest_lag, "largest_lag")
    native = _native.run_test_on_samples(cause, effect, conditioning, past, lag, options)
    labels = ([f"x[{i}]" for i in range(len(cause))] + ["y"]
              + [f"z[{i}]" for i in range(len(conditioning))])
    result = SamplesResult(
        effect_past=past, largest_lag=lag, transform=transform,
        permutation=None if native.permutation is None else permutation_result(native.permutation),
        flags=_flags.flags_of(native.diagnostics, labels),
        **{name: getattr(native, name) for name in _COMPUTED})
    _flags.warn([result.flags], stacklevel=2)
    return result


test_on_samples.__test__ = False  # type: ignore[attr-defined]  # not a test case for pytest
