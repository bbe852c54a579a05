"""The extension's result fields as the package's result values."""

from __future__ import annotations

from typing import Any, Sequence

from ._flags import flags_of
from ._results import Lags, TestResult, permutation_from


def test_result(native: dict[str, Any], labels: Sequence[str], transform: str,
                lags: Lags) -> TestResult:
    """labels: the cause's, the effect's, then the conditioning series'."""
    permutation = native["permutation"]
    return TestResult(
        cause=labels[0], effect=labels[1], conditioning=tuple(labels[2:]),
        transform=transform, lags=lags, n=native["n"], d=native["d"],
        bandwidth=native["bandwidth"], sharpening_bandwidth=native["sharpening_bandwidth"],
        variance_lags=native["variance_lags"],
        T2=native["T2"], T2_z=native["T2_z"], p_T2=native["T2_p"],
        HJ=native["HJ"], HJ_z=native["HJ_z"], p_HJ=native["HJ_p"],
        permutation=None if permutation is None else permutation_from(permutation),
        flags=flags_of(native, labels))
