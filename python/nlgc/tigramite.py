"""The test as a conditional-independence test of tigramite (PCMCI, PCMCI+, LPCMCI), for the
extra ``pip install "nlgc[discovery]"``:

    import nlgc.tigramite
    from tigramite.pcmci import PCMCI
    test = nlgc.tigramite.KernelGranger()        # local-permutation p-values, 199 surrogates
    test = nlgc.tigramite.KernelGranger(significance="analytic")   # asymptotic ones
    results = PCMCI(dataframe, cond_ind_test=test).run_pcmci(tau_max=2, pc_alpha=0.05)

Each test of "X independent of Y given Z" that tigramite asks for runs nlgc.test_on_samples on
tigramite's rows: X (one or more lagged variables) as the cause block, Y (one variable) as the
effect, Z as the conditioning columns. Y is the variable whose density is compared with and
without X, so that in PCMCI, where Y is a variable at lag 0 and X a lagged one, the test is the
nonparametric Granger test of X on Y given Z. tigramite's masks and missing values leave out
rows before the test sees them, as for its own tests.
"""

from __future__ import annotations

import math
from typing import Any, Optional, Union

import numpy as np
import numpy.typing as npt

from ._extras import require

require("nlgc.tigramite", ["tigramite"])

from tigramite.independence_tests.independence_tests_base import CondIndTest  # noqa: E402

from ._discovery import Settings  # noqa: E402
from ._samples import SamplesResult  # noqa: E402

__all__ = ["KernelGranger"]


class KernelGranger(CondIndTest):  # type: ignore[misc]  # tigramite has no type information
    """The nonparametric kernel test of conditional Granger causality as a tigramite
    CondIndTest: the measure is the standardised statistic T2_z (or HJ_z), which is large
    under dependence (one-sided).

    Args:
        statistic: "T2" (the default) or "HJ", the statistic whose value and p-value tigramite
            gets.
        shuffle_neighbors: k of the local-permutation surrogates of
            ``significance="shuffle_test"`` (default 5): X is exchanged among the k nearest
            neighbours of each observation in the space of Z (among all observations when Z is
            empty).
        transform, bandwidth, sharpening_bandwidth, sharpening, variance_lags, threads: as for
            nlgc.test_on_samples.
        largest_lag: L of nlgc.test_on_samples, default 0: every row tigramite hands over is
            a complete observation, so the long-run variances use them all, and the default
            bandwidths and K take N = n.
        significance: "shuffle_test" (the default: nlgc's local-permutation p-value of
            sig_samples surrogates, each test seeded from the random state of tigramite's
            seed), "analytic" (the asymptotic one-sided p-value of the standard normal
            distribution: sig_samples times faster, but it rejects too often where X co-moves
            with Z, as the lags of autocorrelated series do) or "fixed_thres" (a threshold on
            the measure).
        sig_samples: the number of surrogates of the shuffle test (default 199).
        **kwargs: tigramite's other CondIndTest arguments: seed, mask_type, verbosity, ...
    """

    @property
    def measure(self) -> str:
        """The name tigramite knows the test by."""
        return self._measure

    def __init__(self, statistic: str = "T2", shuffle_neighbors: int = 5,
                 transform: str = "standardise", bandwidth: Optional[float] = None,
                 sharpening_bandwidth: Optional[float] = None, sharpening: bool = True,
                 variance_lags: Optional[int] = None, largest_lag: int = 0,
                 threads: Optional[int] = None, significance: str = "shuffle_test",
                 sig_samples: int = 199, **kwargs: Any) -> None:
        self._measure = "kernel_granger"
        self.two_sided = False
        self.residual_based = False
        self.recycle_residuals = False
        self.shuffle_neighbors = shuffle_neighbors
        self._settings = Settings(
            statistic=statistic, transform=transform, bandwidth=bandwidth,
            sharpening_bandwidth=sharpening_bandwidth, sharpening=sharpening,
            variance_lags=variance_lags, largest_lag=largest_lag, threads=threads,
            neighbours=shuffle_neighbors)
        # The p-value of the latest measure, which the analytic significance then returns.
        self._latest: Optional[tuple[float, float]] = None
        CondIndTest.__init__(self, significance=significance, sig_samples=sig_samples,
                             **kwargs)

    def _columns(self, array: npt.NDArray[Any], xyz: npt.NDArray[Any]) -> tuple[
            list[npt.NDArray[np.float64]], npt.NDArray[np.float64],
            list[npt.NDArray[np.float64]]]:
        rows = np.ascontiguousarray(array, dtype=np.float64)
        x = [rows[i] for i in np.flatnonzero(xyz == 0)]
        y = [rows[i] for i in np.flatnonzero(xyz == 1)]
        z = [rows[i] for i in np.flatnonzero(xyz == 2)]
        if len(y) != 1:
            raise ValueError(f"KernelGranger tests one Y variable at a time, not {len(y)}")
        if not x:
            raise ValueError("KernelGranger needs at least one X variable")
        return x, y[0], z

    def get_dependence_measure(self, array: npt.NDArray[Any], xyz: npt.NDArray[Any],
                               data_type: Any = None) -> float:
        """The standardised statistic of X on Y given Z: array holds X, Y and Z in its rows
        (as xyz marks them, 0, 1 and 2) and the observations in its columns."""
        result = self._settings.run(*self._columns(array, xyz))
        value = self._settings.statistic_of(result)
        self._latest = (value, self._settings.asymptotic_pvalue(result))
        return value

    def get_analytic_significance(self, value: float, T: int, dim: int,
                                  xyz: Any = None) -> float:
        """The one-sided asymptotic p-value of the standardised statistic value: that of the
        latest measure, computed by the library, when value is its measure."""
        if self._latest is not None and self._latest[0] == value:
            return self._latest[1]
        return 0.5 * math.erfc(value / 1.4142135623730951)

    def get_shuffle_significance(self, array: npt.NDArray[Any], xyz: npt.NDArray[Any],
                                 value: float, data_type: Any = None,
                                 return_null_dist: bool = False
                                 ) -> Union[float, tuple[float, npt.NDArray[np.float64]]]:
        """The local-permutation p-value of sig_samples surrogates, seeded from tigramite's
        random state; with return_null_dist, also the surrogates' standardised statistics."""
        seed = int(self.random_state.integers(0, 2**63))
        result: SamplesResult = self._settings.run(
            *self._columns(array, xyz), surrogates=self.sig_samples, seed=seed,
            keep_surrogates=return_null_dist)
        pvalue = self._settings.permutation_pvalue(result)
        if return_null_dist:
            return pvalue, self._settings.null_distribution(result)
        return pvalue
