"""What the conditional-independence tests for the causal-discovery frameworks share: the
settings of the statistic and one test on the columns a framework hands over."""

from __future__ import annotations

from typing import Any, Optional, Sequence

import numpy as np
import numpy.typing as npt

from ._permutation import Permutation
from ._samples import SamplesResult, test_on_samples

STATISTICS = ("T2", "HJ")


class Settings:
    """The statistic and the options of nlgc.test_on_samples that a framework's test passes
    on; largest_lag 0 by default, since a framework's rows are all complete observations."""

    def __init__(self, statistic: str = "T2", transform: str = "standardise",
                 bandwidth: Optional[float] = None,
                 sharpening_bandwidth: Optional[float] = None, sharpening: bool = True,
                 variance_lags: Optional[int] = None, largest_lag: int = 0,
                 threads: Optional[int] = None, neighbours: int = 5, missing: str = "refuse"):
        if statistic not in STATISTICS:
            raise ValueError(f"statistic must be 'T2' or 'HJ', not {statistic!r}")
        if transform == "differences":
            # Refused here rather than at the framework's first test: its rows are lagged.
            raise ValueError("transform: differences are taken of the series before they are "
                             "lagged; difference the data before the framework lags it")
        self.statistic = statistic
        self.neighbours = neighbours
        self.options: dict[str, Any] = dict(
            transform=transform, bandwidth=bandwidth, sharpening_bandwidth=sharpening_bandwidth,
            sharpening=sharpening, variance_lags=variance_lags, largest_lag=largest_lag,
            threads=threads, missing=missing)

    def run(self, x: Sequence[npt.NDArray[np.float64]], y: npt.NDArray[np.float64],
            z: Sequence[npt.NDArray[np.float64]], *, surrogates: int = 0, seed: int = 0,
            keep_surrogates: bool = False) -> SamplesResult:
        """One test on the columns; with surrogates, the permutation p-values of that many,
        exchanging x among the configured neighbours in the space of z (all observations
        when z is empty: there every one is as near as any other)."""
        pvalue: Any = "asymptotic"
        if surrogates > 0:
            n = len(y)
            neighbours = n if len(z) == 0 else min(self.neighbours, n)
            pvalue = Permutation(surrogates=surrogates, neighbours=neighbours, seed=seed)
        return test_on_samples(list(x), y, list(z), pvalue=pvalue,
                               keep_surrogates=keep_surrogates, **self.options)

    def statistic_of(self, result: SamplesResult) -> float:
        """The standardised statistic chosen: large values are evidence of dependence."""
        return float(result.T2_z if self.statistic == "T2" else result.HJ_z)

    def asymptotic_pvalue(self, result: SamplesResult) -> float:
        return float(result.p_T2 if self.statistic == "T2" else result.p_HJ)

    def permutation_pvalue(self, result: SamplesResult) -> float:
        assert result.permutation is not None
        p = result.permutation
        return float(p.p_T2 if self.statistic == "T2" else p.p_HJ)

    def null_distribution(self, result: SamplesResult) -> npt.NDArray[np.float64]:
        assert result.permutation is not None
        null = result.permutation.T2_z if self.statistic == "T2" else result.permutation.HJ_z
        assert null is not None
        return null
