"""One test on arrays, and its permutation surrogates in pieces."""

from __future__ import annotations

from typing import Any, Sequence

import numpy as np

from . import _flags, _native
from ._convert import test_result
from ._errors import library_call
from ._options import integer, permutation_options, pvalue_of, test_options
from ._results import PermutationResult, TestResult, native_fields, permutation_from
from ._series import as_series, collect

_ARGUMENTS = """
    x, y: the cause and the effect, each a one-dimensional sequence of N real numbers: a numpy
        array of any float, int or bool dtype, a list, a pandas Series (its values; its name
        labels the result). A C-contiguous float64 array is read in place, not copied; other
        input is converted to float64 first.
    conditioning: a sequence of further series of N values each (e.g. [q] or [q, u]; a pandas
        DataFrame gives its columns); () for the bivariate test.
    lags: an int, the lag of every series (default 1); or a dict with optional keys "x" and "y"
        (ints) and "conditioning" (an int for every conditioning series, or a list of one int
        per conditioning series); keys left out mean lag 1. An observation at time t holds the
        last lags["x"] values of x up to t, the last lags["y"] values of y, the last lags of
        each conditioning series, and the lead y[t+1]. A test uses n = N - L observations,
        L the largest lag.
    transform: how each coordinate column (a window of n values) is prepared: "standardise"
        ((value - mean) / sd, the programs' first runs), "ranks" (uniform scores: rank / n
        times 3.464101615, ties ranked by position) or "none" (the values as given).
    bandwidth: the kernel bandwidth epsilon of the test, a positive number. None: the default
        rule epsilon = 2.4 * N**r with r = -2 / (d + 8), where d is the number of coordinates of
        an observation: lags["x"] + lags["y"] + 1 + the sum of the conditioning lags (so 3 for
        the bivariate test with lag 1, 4 with one conditioning series, 5 with two). For d = 4
        and d = 5 r is the programs' own decimal, -0.16666667 and -0.153846.
    sharpening_bandwidth: the bandwidth of the data sharpening. None: 4.0 * N**s with
        s = -1 / (d + 3) (the programs' -0.14285714 for d = 4 and -0.125 for d = 5).
    sharpening: True (the default, as the programs run): each observation is measured
        against the sharpened values of the others, which lowers the bias of the densities;
        False: the plain kernel test, without that step (sharpening_bandwidth is then unused
        and the result reports 0 for it).
    variance_lags: K, the number of lags of the long-run variances (Bartlett weights), at
        least 1 and below n. None: floor(N ** (1/4)).
    threads: the number of threads of this call. None or 0: OMP_NUM_THREADS if set, else
        every CPU the process may use.
"""

_PERMUTATION_ARGUMENTS = """
    pvalue: "asymptotic" (the default: the one-sided p-values of the standard normal
        distribution) or "permutation", which adds local-permutation p-values in
        result.permutation (the asymptotic ones are always there). The surrogates exchange the
        cause block of every observation among its nearest neighbours in the conditioning space
        (the effect's lags and the conditioning series' coordinates) and run the same test on
        each surrogate; use them when the cause co-moves with the conditioning series, where the
        asymptotic p-values reject too often.
    surrogates: B, the number of surrogates (default 199); the p-value is (1 + the number of
        surrogates whose standardised statistic is at least the observed one) / (B + 1).
        Each costs about as much as the test itself.
    neighbours: k, the neighbours among which the cause is exchanged, the observation itself
        included (default 5; 1 <= k <= n).
    seed: an int from 0 to 2**64 - 1; the same seed gives the same surrogates and p-values on
        every machine and thread count.
"""


def test(x: Any, y: Any, conditioning: Sequence[Any] = (), *, lags: Any = 1,
         transform: str = "standardise", bandwidth: float | None = None,
         sharpening_bandwidth: float | None = None, variance_lags: int | None = None,
         threads: int | None = None, pvalue: str = "asymptotic", surrogates: int = 199,
         neighbours: int = 5, seed: int = 0, sharpening: bool = True) -> TestResult:
    """Tests the null hypothesis that x does not Granger-cause y given the conditioning series:
    that x's present (and, with lags, past) values add nothing to the prediction of y's next
    value once those of y and of the conditioning series are known.
    """
    inputs = collect(x, y, conditioning)
    options, lag_values = test_options(
        len(inputs.conditioning), lags=lags, transform=transform, bandwidth=bandwidth,
        sharpening_bandwidth=sharpening_bandwidth, variance_lags=variance_lags, threads=threads,
        sharpening=sharpening)
    if pvalue_of(pvalue):
        options.update(permutation_options(surrogates=surrogates, neighbours=neighbours,
                                           seed=seed))
    native = library_call(_native.run_test, inputs.cause, inputs.effect, inputs.conditioning,
                          options)
    labels = (inputs.cause_label, inputs.effect_label, *inputs.conditioning_labels)
    result = test_result(native, labels, transform, lag_values)
    _flags.warn([result.flags], stacklevel=2)
    return result


test.__doc__ += """
    Returns a TestResult: the standardised statistics T2_z and HJ_z and their p-values p_T2 and
    p_HJ (small p-values are evidence that x Granger-causes y), with n, d, the bandwidths, K,
    and flags for degenerate data, which also raise a RuntimeWarning (as the programs warn);
    the result still comes back.

    Arguments:""" + _ARGUMENTS + _PERMUTATION_ARGUMENTS + """
    Raises ValueError for arguments the test cannot use (series of different lengths, too few
    values for the lags, a lag below 1, a bandwidth that is not a positive finite number, ...),
    TypeError for input that is not numbers, MemoryError when the work arrays do not fit, and
    KeyboardInterrupt on Ctrl-C. The GIL is released while the test runs.
"""
test.__test__ = False  # type: ignore[attr-defined]  # not a test case for pytest


def surrogate_statistics(x: Any, y: Any, conditioning: Sequence[Any] = (), *, first: int,
                         count: int, lags: Any = 1, transform: str = "standardise",
                         bandwidth: float | None = None,
                         sharpening_bandwidth: float | None = None,
                         variance_lags: int | None = None, threads: int | None = None,
                         pvalue: str = "asymptotic", surrogates: int = 199,
                         neighbours: int = 5, seed: int = 0,
                         sharpening: bool = True) -> tuple[np.ndarray, np.ndarray]:
    """The standardised T2 and HJ of the permutation surrogates first, ..., first + count - 1 of
    test(x, y, conditioning, ...) with the same arguments, as two float64 arrays: for spreading
    the surrogates of one test over processes or machines. Surrogate b depends only on the seed
    and b, so the pieces may be computed anywhere, in any order; join them in surrogate order
    and pass them to summarise_surrogates. pvalue and surrogates are accepted, so that the
    arguments of test can be passed on, and otherwise ignored.
    """
    inputs = collect(x, y, conditioning)
    pvalue_of(pvalue)
    options, _ = test_options(
        len(inputs.conditioning), lags=lags, transform=transform, bandwidth=bandwidth,
        sharpening_bandwidth=sharpening_bandwidth, variance_lags=variance_lags, threads=threads,
        sharpening=sharpening)
    options.update(permutation_options(surrogates=surrogates, neighbours=neighbours, seed=seed,
                                       with_surrogates=False))
    return library_call(_native.surrogate_statistics, inputs.cause, inputs.effect,
                        inputs.conditioning, options, integer(first, "first"),
                        integer(count, "count"))


surrogate_statistics.__doc__ += """
    Arguments: first, count: the range of surrogates (count may be 0); the rest as for
    test:""" + _ARGUMENTS + _PERMUTATION_ARGUMENTS


def summarise_surrogates(result: TestResult, T2_z: Any, HJ_z: Any, *, surrogates: int,
                         neighbours: int, seed: int) -> PermutationResult:
    """The permutation p-values of a test from all of its surrogates' standardised statistics.

    result: the test without surrogates (test(..., pvalue="asymptotic")); T2_z, HJ_z: the
    standardised T2 and HJ of surrogates 0 .. surrogates - 1 in order, e.g. the pieces of
    surrogate_statistics joined with numpy.concatenate; surrogates, neighbours, seed: B, k and
    the seed they were made with. Gives the same bits as test(..., pvalue="permutation") with
    those arguments; dataclasses.replace(result, permutation=summary) makes the full result.
    """
    T2_z, HJ_z = as_series(T2_z, "T2_z"), as_series(HJ_z, "HJ_z")
    surrogates = integer(surrogates, "surrogates")
    if not len(T2_z) == len(HJ_z) == surrogates:
        raise ValueError(
            f"T2_z and HJ_z must hold one value per surrogate ({surrogates}), not "
            f"{len(T2_z)} and {len(HJ_z)}")
    options = permutation_options(surrogates=surrogates, neighbours=neighbours, seed=seed)
    summary = library_call(_native.summarise_surrogates, native_fields(result), T2_z, HJ_z,
                           **options)
    return permutation_from(summary)
