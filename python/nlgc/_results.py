"""The values that the tests return: immutable, with the fields of the library's result."""

from __future__ import annotations

from dataclasses import dataclass, fields
from typing import Any, Optional


@dataclass(frozen=True)
class Lags:
    """The lags of one test: of the cause (x), of the effect (y), of each conditioning series."""

    x: int
    y: int
    conditioning: tuple[int, ...]


@dataclass(frozen=True)
class PermutationResult:
    """The local-permutation p-values of one test and the spread of its surrogates.

    surrogates, neighbours, seed: B, k and the seed the surrogates were made with.
    p_T2, p_HJ: (1 + number of surrogates whose standardised statistic is at least the
        observed one) / (B + 1).
    T2_mean, T2_sd, HJ_mean, HJ_sd: mean and standard deviation of the surrogates'
        standardised T2 and HJ.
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


@dataclass(frozen=True)
class TestResult:
    """The result of one test of "cause does not Granger-cause effect given conditioning".

    cause, effect, conditioning: labels of the series (a pandas Series' name, else "x", "y"
        and "q1", "q2", ... for the conditioning series in order).
    transform: "standardise", "ranks" or "none"; lags: the lags used.
    n: observations used (N minus the largest lag); d: coordinates of an observation.
    bandwidth, sharpening_bandwidth: the kernel bandwidth of the test and of the sharpening
        (0 when the sharpening was off).
    variance_lags: K, the lags of the long-run variances.
    T2, T2_z, p_T2: the statistic T2, standardised, and its one-sided asymptotic p-value.
    HJ, HJ_z, p_HJ: the same for HJ (HJ is its numerator).
    permutation: None, or the surrogate p-values (pvalue="permutation").
    flags: degenerate data that make the numbers meaningless; empty for ordinary data.
        "not_finite:<label>", "no_variance:<label>", "too_large:<label>" (of a series);
        "identical:<a>,<b>" (two series hold the
        same values); "T2_variance_unreliable", "HJ_variance_unreliable" (the long-run
        variance of a statistic is not positive or lost in rounding).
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

    def as_dict(self) -> dict[str, Any]:
        """The fields as a flat dict of plain values: the lags as lag_x, lag_y and
        lag_conditioning (a tuple), the permutation fields prefixed "perm_" (None without
        surrogates), conditioning and flags as tuples of str."""
        row: dict[str, Any] = {}
        for field in fields(self):
            value = getattr(self, field.name)
            if field.name == "lags":
                row.update(lag_x=value.x, lag_y=value.y, lag_conditioning=value.conditioning)
            elif field.name == "permutation":
                for inner in fields(PermutationResult):
                    row["perm_" + inner.name] = (
                        None if value is None else getattr(value, inner.name))
            else:
                row[field.name] = value
        return row

    def __repr__(self) -> str:
        given = f" given {', '.join(self.conditioning)}" if self.conditioning else ""
        text = (f"TestResult({self.cause} -> {self.effect}{given}, {self.transform}, "
                f"n={self.n}: T2_z={self.T2_z:.6g} p_T2={self.p_T2:.6g}, "
                f"HJ_z={self.HJ_z:.6g} p_HJ={self.p_HJ:.6g}")
        if self.permutation is not None:
            p = self.permutation
            text += (f"; permutation B={p.surrogates}: p_T2={p.p_T2:.6g} "
                     f"p_HJ={p.p_HJ:.6g}")
        if self.flags:
            text += f"; flags={self.flags}"
        return text + ")"


def permutation_from(fields_: dict[str, Any]) -> PermutationResult:
    """A PermutationResult from the extension's dict."""
    return PermutationResult(
        surrogates=fields_["surrogates"], neighbours=fields_["neighbours"], seed=fields_["seed"],
        p_T2=fields_["T2_p"], p_HJ=fields_["HJ_p"], T2_mean=fields_["T2_mean"],
        T2_sd=fields_["T2_sd"], HJ_mean=fields_["HJ_mean"], HJ_sd=fields_["HJ_sd"])


def native_fields(result: TestResult) -> dict[str, Any]:
    """The scalar fields of a result in the extension's names (for summarise_surrogates)."""
    return {"n": result.n, "d": result.d, "bandwidth": result.bandwidth,
            "sharpening_bandwidth": result.sharpening_bandwidth,
            "variance_lags": result.variance_lags, "T2": result.T2, "T2_z": result.T2_z,
            "T2_p": result.p_T2, "HJ": result.HJ, "HJ_z": result.HJ_z, "HJ_p": result.p_HJ}
