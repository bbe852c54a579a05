"""The test as a conditional-independence test of causal-learn (PC, FCI, ...), for the extra
``pip install "nlgc[discovery]"``. Importing the module registers it under the name
"kernel_granger" through causal-learn's register_ci_test:

    import nlgc.causallearn
    from causallearn.search.ConstraintBased.PC import pc
    graph = pc(data, 0.05, "kernel_granger")                      # 199 surrogates per test
    graph = pc(data, 0.05, "kernel_granger", pvalue="asymptotic")
    graph = pc(data, 0.05, "kernel_granger", pvalue=nlgc.Permutation(surrogates=99, seed=1))

Each test of "X independent of Y given S" runs nlgc.test_on_samples on the columns of data: X
as the cause block, Y as the effect, S as the conditioning columns (causal-learn puts the
smaller column index first; T2 treats X and Y alike, up to rounding). The p-values are kept in
causal-learn's cache, in memory and, with cache_path, in its JSON file.
"""

from __future__ import annotations

import hashlib
import json
from typing import Any, Iterable, Optional, Union

import numpy as np
import numpy.typing as npt

from ._extras import require

require("nlgc.causallearn", ["causallearn"])

from causallearn.utils.cit import CIT_Base, register_ci_test  # noqa: E402

from ._discovery import Settings  # noqa: E402
from ._permutation import Permutation, permutation_of  # noqa: E402

__all__ = ["KERNEL_GRANGER", "KernelGranger"]

#: The name of the test for causal-learn's searches: pc(data, alpha, KERNEL_GRANGER).
KERNEL_GRANGER = "kernel_granger"


class KernelGranger(CIT_Base):  # type: ignore[misc]  # causal-learn has no type information
    """The nonparametric kernel test as a causal-learn CIT: called with column indices X and Y
    and a conditioning set, it returns the p-value of the statistic (small under dependence).

    Args:
        data: the samples, an array of shape (n_samples, n_features), rows in time order for
            time series.
        pvalue: "permutation" (the default: ``nlgc.Permutation()``, 199 surrogates), an
            nlgc.Permutation, or "asymptotic" (the one-sided normal p-values: the surrogates'
            number of times faster, but they reject too often where X co-moves with the
            conditioning columns). Each test's surrogates have a seed of their own, made from
            the Permutation's seed and the test's columns, so that the p-values do not depend
            on the order in which a search asks for them. Without conditioning columns the
            surrogates are full permutations of X.
        statistic: "T2" (the default) or "HJ".
        transform, bandwidth, sharpening_bandwidth, sharpening, variance_lags, threads: as for
            nlgc.test_on_samples.
        largest_lag: L of nlgc.test_on_samples, default 0 (every row is a complete
            observation).
        missing: "refuse" (the default: data with a NaN or an infinity is refused, as
            causal-learn's tests refuse it) or "drop": each test leaves out the rows with a NaN
            or an infinity in any of its columns (test-wise deletion).
        cache_path: causal-learn's JSON file of p-values, or None.
    """

    def __init__(self, data: npt.NDArray[Any], pvalue: Union[str, Permutation] = "permutation",
                 statistic: str = "T2", transform: str = "standardise",
                 bandwidth: Optional[float] = None,
                 sharpening_bandwidth: Optional[float] = None, sharpening: bool = True,
                 variance_lags: Optional[int] = None, largest_lag: int = 0,
                 threads: Optional[int] = None, missing: str = "refuse",
                 cache_path: Optional[str] = None) -> None:
        super().__init__(data, cache_path=cache_path)
        self.permutation = permutation_of(pvalue)
        neighbours = 5 if self.permutation is None else self.permutation.neighbours
        self.settings = Settings(
            statistic=statistic, transform=transform, bandwidth=bandwidth,
            sharpening_bandwidth=sharpening_bandwidth, sharpening=sharpening,
            variance_lags=variance_lags, largest_lag=largest_lag, threads=threads,
            neighbours=neighbours, missing=missing)
        described = {"statistic": statistic, **self.settings.options,
                     "permutation": None if self.permutation is None else
                     [self.permutation.surrogates, self.permutation.neighbours,
                      self.permutation.seed]}
        parameters = hashlib.md5(json.dumps(described, sort_keys=True).encode("utf-8")).hexdigest()
        # causal-learn's own check looks for the method's name among the cache's keys, so a
        # file of other settings would pass it: the names and settings are compared here.
        for key, value in (("method_name", KERNEL_GRANGER), ("parameters_hash", parameters)):
            if self.pvalue_cache.get(key, value) != value:
                raise ValueError(f"cache_path: {cache_path} holds the p-values of another test "
                                 "or other settings; give another file")
        self.check_cache_method_consistent(KERNEL_GRANGER, parameters)
        dropping = missing == "drop"
        self.assert_input_data_is_valid(allow_nan=dropping, allow_inf=dropping)
        self.columns = [np.ascontiguousarray(data[:, j], dtype=np.float64)
                        for j in range(data.shape[1])]

    def _seed(self, cache_key: str) -> int:
        assert self.permutation is not None
        text = f"{self.permutation.seed}:{cache_key}".encode("utf-8")
        return int.from_bytes(hashlib.sha256(text).digest()[:8], "little")

    def __call__(self, X: Any, Y: Any, condition_set: Optional[Iterable[int]] = None) -> float:
        """The p-value of "column X independent of column Y given the columns of
        condition_set"."""
        Xs, Ys, conditioning, cache_key = self.get_formatted_XYZ_and_cachekey(
            X, Y, condition_set)
        if cache_key in self.pvalue_cache:
            return float(self.pvalue_cache[cache_key])
        x = [self.columns[i] for i in Xs]
        z = [self.columns[k] for k in conditioning]
        if self.permutation is None:
            result = self.settings.run(x, self.columns[Ys[0]], z)
            p = self.settings.asymptotic_pvalue(result)
        else:
            result = self.settings.run(x, self.columns[Ys[0]], z,
                                       surrogates=self.permutation.surrogates,
                                       seed=self._seed(cache_key))
            p = self.settings.permutation_pvalue(result)
        self.pvalue_cache[cache_key] = p
        return p


register_ci_test(KERNEL_GRANGER, KernelGranger)
