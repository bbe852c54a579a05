"""The values that the tests return: immutable, with the fields of the library's result
under the names that its binding gives them, so that they are filled field by field."""

from __future__ import annotations

from dataclasses import dataclass, field, fields
from typing import Any, Optional, Sequence

import numpy as np
import numpy.typing as npt

from . import _native
from ._flags import flags_of, persistence_of, warning_text
from ._renamed import warn_renamed
from ._summary import StatisticRow, summary_text


@dataclass(frozen=True)
class Lags:
    """The lags of one test: of the cause (x), of the effect (y), of each conditioning series.

    Fields:
        cause: the lag of the cause.
        effect: the lag of the effect.
        conditioning: one lag per conditioning series, in their order.

    The former names x and y still read cause and effect, with a DeprecationWarning.
    """

    cause: int
    effect: int
    conditioning: tuple[int, ...]

    @property
    def x(self) -> int:
        """Deprecated: the lag of the cause, now ``cause``."""
        warn_renamed("Lags.x", "Lags.cause")
        return self.cause

    @property
    def y(self) -> int:
        """Deprecated: the lag of the effect, now ``effect``."""
        warn_renamed("Lags.y", "Lags.effect")
        return self.effect


@dataclass(frozen=True)
class PermutationResult:
    """The local-permutation p-values of one test and the spread of its surrogates.

    Fields:
        surrogates, neighbours, seed, neighbourhood: B, K, the seed and the neighbourhood
            ("adaptive" or "nearest") the surrogates were made with.
        neighbours_used: k, the neighbours among which the cause was exchanged: K, or fewer
            under the adaptive neighbourhood; None from summarise_surrogates, which sees only
            the surrogates' statistics.
        r_squared: the largest R² of a cause lag's least squares on the conditioning
            coordinates, which set the adaptive weights and k (0.0 under "nearest" and where
            the scheme fell back to weights 1); None where neighbours_used is. Neither is
            compared; both are in as_dict.
        p_T2, p_HJ: (1 + number of surrogates whose standardised statistic is at least the
            observed one) / (B + 1).
        T2_mean, T2_sd, HJ_mean, HJ_sd: mean and standard deviation of the surrogates'
            standardised T2 and HJ.
        T2_z, HJ_z: the surrogates' standardised T2 and HJ, read-only float64 arrays in
            surrogate order (``.copy()`` gives a writable one), with
            ``keep_surrogates=True``; else None. Not compared, shown or put in as_dict.
    """

    surrogates: int
    neighbours: int
    seed: int
    p_T2: float
    p_HJ: float
    T2_mean: float
    T2_sd: float
    HJ_mean: float
    HJ_sd: float
    neighbourhood: str = "adaptive"
    # Not compared: summarise_surrogates, which gives the same p-values, does not know them.
    neighbours_used: Optional[int] = field(default=None, compare=False)
    r_squared: Optional[float] = field(default=None, compare=False)
    T2_z: Optional[npt.NDArray[np.float64]] = field(default=None, compare=False, repr=False)
    HJ_z: Optional[npt.NDArray[np.float64]] = field(default=None, compare=False, repr=False)

    def __post_init__(self) -> None:
        self._freeze_arrays()

    def __setstate__(self, state: dict[str, Any]) -> None:
        # Unpickled arrays come back writable.
        for name, value in state.items():
            object.__setattr__(self, name, value)
        self._freeze_arrays()

    def _freeze_arrays(self) -> None:
        # A result is a value: its arrays cannot change under it any more than its numbers.
        # A read-only view, so that the arrays a caller passed stay writable for the caller.
        for name in ("T2_z", "HJ_z"):
            values = getattr(self, name)
            if isinstance(values, np.ndarray) and values.flags.writeable:
                view = values.view()
                view.flags.writeable = False
                object.__setattr__(self, name, view)

# The fields of a PermutationResult that as_dict and the tables carry.
SUMMARY_FIELDS = tuple(f.name for f in fields(PermutationResult) if f.compare)
# ... and what the adaptive neighbourhood did, which as_dict also holds.
SCHEME_FIELDS = ("neighbours_used", "r_squared")


@dataclass(frozen=True)
class TestResult:
    """The result of one test of "cause does not Granger-cause effect given conditioning".
    Beside the fields: the properties statistic (T2_z) and pvalue (the p-value of T2 that the
    call asked for), summary() (the result as a text table) and as_dict().

    Fields:
        cause, effect, conditioning: labels of the series (a pandas Series' name, else "x",
            "y" and "q1", "q2", ... for the conditioning series in order).
        transform: "standardise", "ranks", "none" or "differences".
        lags: the lags used, a Lags.
        n: observations used (N minus the largest lag, minus those dropped).
        d: coordinates of an observation.
        bandwidth, sharpening_bandwidth: the kernel bandwidth of the test and of the
            sharpening (0 when the sharpening was off).
        variance_lags: K, the lags of the long-run variances.
        T2, T2_z, p_T2: the statistic T2, standardised, and its one-sided asymptotic p-value.
        HJ, HJ_z, p_HJ: the same for HJ (HJ is its numerator).
        permutation: None, or the surrogate p-values, a PermutationResult
            (``pvalue="permutation"`` or ``pvalue=nlgc.Permutation(...)``).
        flags: degenerate data that make the numbers meaningless; empty for ordinary data.
            "not_finite:<label>", "no_variance:<label>", "too_large:<label>" (of a series);
            "identical:<a>,<b>" (two series hold the same values); "T2_variance_unreliable",
            "HJ_variance_unreliable" (the long-run variance of a statistic is not positive or
            lost in rounding). Beside them "persistent:<label>": the series' lag-1
            autocorrelation is at least 0.95, so that permutation p-values on its levels may
            reject too often or find nothing (the numbers stay meaningful).
        autocorrelation: the lag-1 autocorrelation of each series (cause, effect, then the
            conditioning series) over the n observations the test used, before the
            transform of its columns (with "differences": of the differences); NaN for a constant series or one with an inf or nan value.
        effective_size: of each series in the same order, n (1 - rho) / (1 + rho), rho its
            lag-1 autocorrelation. Neither is compared or put in as_dict.
        dropped: observations left out, with ``missing="drop"``, for a NaN or an infinity in
            one of their coordinates (0 otherwise).
    """

    __test__ = False  # not a test case, though pytest would collect the name

    cause: str
    effect: str
    conditioning: tuple[str, ...]
    transform: str
    lags: Lags
    n: int
    d: int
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
    # Not compared: a constant series' NaN is unequal to itself.
    autocorrelation: tuple[float, ...] = field(default=(), compare=False)
    effective_size: tuple[float, ...] = field(default=(), compare=False)

    def as_dict(self) -> dict[str, Any]:
        """The fields as a flat dict of plain values: the lags as lag_cause, lag_effect and
        lag_conditioning (a tuple), the permutation fields prefixed ``perm_`` (None without
        surrogates; the surrogates' arrays are left out), conditioning and flags as tuples of
        str. The per-series autocorrelation and effective_size are left out, as a batch table
        has no columns for them."""
        row: dict[str, Any] = {}
        for field in fields(self):
            value = getattr(self, field.name)
            if field.name in _PER_SERIES:
                continue
            if field.name == "lags":
                row.update(lag_cause=value.cause, lag_effect=value.effect,
                           lag_conditioning=value.conditioning)
            elif field.name == "permutation":
                for name in SUMMARY_FIELDS + SCHEME_FIELDS:
                    row["perm_" + name] = None if value is None else getattr(value, name)
            else:
                row[field.name] = value
        return row

    @property
    def statistic(self) -> float:
        """T2_z, the standardised T2 (as scipy's results name the statistic of the p-value)."""
        return self.T2_z

    @property
    def pvalue(self) -> float:
        """The p-value of T2 that the call asked for, the permutation p-value when surrogates
        ran (permutation.p_T2), else the asymptotic one (p_T2)."""
        return self.p_T2 if self.permutation is None else self.permutation.p_T2

    def summary(self) -> str:
        """The result as a text table in the manner of statsmodels' summaries: the hypothesis,
        the settings, both statistics with their p-values, and notes for any flags."""
        given = f" given {', '.join(self.conditioning)}" if self.conditioning else ""
        labels = (self.cause, self.effect, *self.conditioning)
        lags = (self.lags.cause, self.lags.effect, *self.lags.conditioning)
        p = self.permutation
        notes = []
        if p is not None:
            used = "" if p.neighbours_used is None or p.neighbourhood == "nearest" else (
                f", {p.neighbours_used} used (R² {p.r_squared:.3f})")
            notes.append(f"Permutation p-values of {p.surrogates} surrogates, "
                         f"{p.neighbourhood} neighbourhood of {p.neighbours} neighbours{used}, "
                         f"seed {p.seed}.")
        notes.append("T2 and HJ are one-sided: small p-values are evidence of Granger causality.")
        notes += [warning_text(flag, persistence(self)) for flag in self.flags]
        return summary_text(
            f"{self.cause} does not Granger-cause {self.effect}{given}",
            list(zip(labels, lags)),
            [("Transform", self.transform), ("Bandwidth", self.bandwidth),
             ("Sharpening bandwidth", self.sharpening_bandwidth)],
            [("Observations (n)", self.n), ("Coordinates (d)", self.d),
             ("Variance lags (K)", self.variance_lags)],
            [StatisticRow("T2", self.T2, self.T2_z, self.p_T2, None if p is None else p.p_T2),
             StatisticRow("HJ", self.HJ, self.HJ_z, self.p_HJ, None if p is None else p.p_HJ)],
            notes)

    def __repr__(self) -> str:
        given = f" given {', '.join(self.conditioning)}" if self.conditioning else ""
        text = (f"TestResult({self.cause} -> {self.effect}{given}, {self.transform}, "
                f"n={self.n}{f' ({self.dropped} dropped)' if self.dropped else ''}: T2_z={self.T2_z:.6g} p_T2={self.p_T2:.6g}, "
                f"HJ_z={self.HJ_z:.6g} p_HJ={self.p_HJ:.6g}")
        if self.permutation is not None:
            p = self.permutation
            text += (f"; permutation B={p.surrogates}: p_T2={p.p_T2:.6g} "
                     f"p_HJ={p.p_HJ:.6g}")
        if self.flags:
            text += f"; flags={self.flags}"
        return text + ")"


# The fields of TestResult that hold one number per series, beside the table's columns.
_PER_SERIES = ("autocorrelation", "effective_size")

# The fields of TestResult that the library computes, by the names of its binding.
_COMPUTED = ("n", "d", "bandwidth", "sharpening_bandwidth", "variance_lags", "T2", "T2_z",
             "p_T2", "HJ", "HJ_z", "p_HJ")


def permutation_result(native: _native.PermutationResult) -> PermutationResult:
    """A PermutationResult from the library's."""
    kept = native.T2_z.size > 0
    known = native.neighbours_used > 0  # 0: statistics summarised without their test
    return PermutationResult(
        **{name: getattr(native, name) for name in SUMMARY_FIELDS if name != "neighbourhood"},
        neighbourhood=native.neighbourhood.name,
        neighbours_used=native.neighbours_used if known else None,
        r_squared=native.r_squared if known else None,
        T2_z=native.T2_z if kept else None, HJ_z=native.HJ_z if kept else None)



def test_result(native: _native.Result, labels: Sequence[str], transform: str,
                lags: Lags) -> TestResult:
    """A TestResult from the library's; labels: the cause's, the effect's, then the
    conditioning series'."""
    return TestResult(
        cause=labels[0], effect=labels[1], conditioning=tuple(labels[2:]), transform=transform,
        lags=lags, **{name: getattr(native, name) for name in _COMPUTED},
        permutation=None if native.permutation is None else permutation_result(native.permutation),
        flags=flags_of(native.diagnostics, labels), dropped=native.dropped,
        autocorrelation=tuple(s.autocorrelation for s in native.diagnostics.series),
        effective_size=tuple(s.effective_size for s in native.diagnostics.series))


def persistence(result: TestResult) -> dict[str, tuple[float, float, int]]:
    """The numbers that the warning of a persistent series of result quotes, by label."""
    return persistence_of((result.cause, result.effect, *result.conditioning),
                          result.autocorrelation, result.effective_size, result.n)


def computed_fields(result: TestResult, into: _native.Result) -> _native.Result:
    """into (a library Result) with the statistics of result."""
    for name in _COMPUTED:
        setattr(into, name, getattr(result, name))
    return into
