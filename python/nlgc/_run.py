"""One test on arrays, and its permutation surrogates in pieces."""

from __future__ import annotations

import warnings
from dataclasses import dataclass
from typing import Any, Mapping, NoReturn, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

from . import _flags, _native, _options
from ._checks import integer
from ._permutation import (Permutation, as_native, hide_refused_keywords, permutation_of,
                           refuse_keywords)
from ._results import (Lags, PermutationResult, TestResult, permutation_result, persistence,
                       test_result)
from ._series import ConditioningLike, Inputs, SeriesLike, as_series, collect

_ARGUMENTS = """
        x, y: the cause and the effect, each a one-dimensional sequence of N real numbers: a
            numpy array of any float, int or bool dtype, a list, a pandas Series (its values;
            its name labels the result), read in the order given as consecutive observations:
            a pandas index of times (dates, periods) that does not run forward, one value per
            time, is a ValueError (sort first: ``x.sort_index()``). A C-contiguous float64
            array is read in place, not copied; other input is converted to float64 first.
            The masked entries of a numpy masked array are missing values (see missing).
        conditioning: a sequence of further series of N values each (e.g. ``[q]`` or
            ``[q, u]``; a pandas DataFrame gives its columns); ``()`` for the bivariate test.
            A 2-D array is a TypeError: ``list(array)`` gives its rows as series.
        lags: an int, the lag of every series (default 1); or a dict with optional keys
            "cause" and "effect" (ints, the lags of x and y) and "conditioning" (an int for
            every conditioning series, or a list of one int per conditioning series); keys
            left out mean lag 1 (the former keys "x" and "y" still work, with a
            DeprecationWarning). An observation at time t holds the last ``lags["cause"]``
            values of x up to t, the last ``lags["effect"]`` values of y, the last lags of each conditioning series, and the lead ``y[t+1]``.
            A test uses n = N - L observations, L the largest lag.
        transform: how each coordinate column (a window of n values) is prepared:
            "standardise" (or "standardize": (value - mean) / sd, the programs' first runs),
            "ranks" (uniform scores: rank / n times 3.464101615, ties ranked by position),
            "none" (the values as given) or "differences": the test on the first differences
            ``x[t+1] - x[t]`` of every series, each column then standardised, for
            near-integrated series (flagged "persistent") that share no driver. It asks whether
            the increments of x Granger-cause those of y, a different question from the
            levels' (with a shared persistent driver, its null can fail where the levels'
            holds). The N - 1 differences set n (N - 1 - L) and the default bandwidths and K;
            a NaN makes the two differences beside it NaN (see missing); autocorrelation,
            effective_size and the flags are those of the differences. The first time point
            is lost: the difference ``x[t+1] - x[t]`` stands at time t + 1.
        bandwidth: the kernel bandwidth epsilon of the test, a positive number. None: the
            default rule ``epsilon = 2.4 * N**r with r = -2 / (d + 8)``, where d is the number
            of coordinates of an observation: ``lags["cause"] + lags["effect"] + 1`` + the sum of the
            conditioning lags (so 3 for the bivariate test with lag 1, 4 with one
            conditioning series, 5 with two). For d = 4 and d = 5 r is the programs' own
            decimal, -0.16666667 and -0.153846.
        sharpening_bandwidth: the bandwidth of the data sharpening. None: ``4.0 * N**s with
            s = -1 / (d + 3)`` (the programs' -0.14285714 for d = 4 and -0.125 for d = 5).
        sharpening: True (the default, as the programs run): each observation is measured
            against the sharpened values of the others, which lowers the bias of the
            densities; False: the plain kernel test, without that step (sharpening_bandwidth
            is then unused and the result reports 0 for it).
        variance_lags: K, the number of lags of the long-run variances (Bartlett weights), at
            least 1 and below n. None: ``floor(N ** (1/4))``.
        threads: the number of threads of this call. None or 0: OMP_NUM_THREADS if set, else
            every CPU the process may use.
        missing: "refuse" (the default, as the programs: a NaN or an infinity in any value the
            test uses is flagged, not_finite, and makes the numbers meaningless; a masked
            entry of a masked array is a ValueError) or "drop" (masked entries as NaN):
            every observation with a NaN or an infinity in any of its coordinates (a lag of x,
            y or a conditioning series, or the lead) is left out. The n' complete observations
            are then used as if they were consecutive, by the transforms, the kernels and the
            long-run variances alike, and the default bandwidths and K take N' = n' + L in
            place of N; result.dropped says how many were left out. Fewer than 2 complete
            observations is a ValueError that says how many were left.
"""

_PERMUTATION_ARGUMENTS = """\
        pvalue: "asymptotic" (the default: the one-sided p-values of the standard normal
            distribution), or ``nlgc.Permutation(surrogates=199, neighbours=5, seed=0)``, which
            adds local-permutation p-values in result.permutation (the asymptotic ones are
            always there); "permutation" is ``Permutation()`` with its defaults.
            ``help(nlgc.Permutation)`` explains the surrogates and their settings.
"""

_KEEP_SURROGATES_ARGUMENT = """\
        keep_surrogates: True keeps every surrogate's standardised T2 and HJ in
            result.permutation.T2_z and .HJ_z (read-only float64 arrays in surrogate order),
            e.g. for nlgc.plot.surrogates; False (the default) keeps only their summary.
            True without surrogates (pvalue="asymptotic") is ignored, with a UserWarning.
"""

SCHEDULER_ARGUMENTS = """\
        scheduler: None (the default: on this machine, on ``threads`` threads), or a Dask
            scheduler's address (``"tcp://host:8786"``) or a ``distributed.Client``: the
            test's pair loops run on the cluster's workers in blocks of rows, its permutation
            surrogates in groups, one task each, with the same bits as on this machine
            (threads is then unused; docs/batch.md tells how to start a cluster). Needs
            Dask's distributed (``pip install 'nlgc[batch]'``); ConnectionError when the
            scheduler cannot be reached.
        split: "auto" (blocks of rows sized from the cost model, a few per thread of the
            cluster, none over seconds) or the number of blocks of every stage of the pair
            loops (at least 1); unused without scheduler.
"""

PValue = Union[str, Permutation]
LagsArgument = Union[int, Mapping[str, Union[int, Sequence[int]]]]


def test(x: SeriesLike, y: SeriesLike, conditioning: ConditioningLike = (), *,
         lags: LagsArgument = 1, transform: str = "standardise",
         bandwidth: Optional[float] = None, sharpening_bandwidth: Optional[float] = None,
         variance_lags: Optional[int] = None, threads: Optional[int] = None,
         pvalue: PValue = "asymptotic", sharpening: bool = True, missing: str = "refuse",
         keep_surrogates: bool = False, scheduler: Any = None,
         split: Union[str, int] = "auto", **gone: NoReturn) -> TestResult:
    """Tests the null hypothesis that x does not Granger-cause y given the conditioning series:
    that x's present (and, with lags, past) values add nothing to the prediction of y's next
    value once those of y and of the conditioning series are known.
    """
    refuse_keywords("test", gone)
    inputs = collect(x, y, conditioning, _options.missing_of(missing))
    call = prepared(inputs, lags=lags, transform=transform, bandwidth=bandwidth,
                    sharpening_bandwidth=sharpening_bandwidth, variance_lags=variance_lags,
                    threads=threads, pvalue=pvalue, sharpening=sharpening, missing=missing,
                    keep_surrogates=keep_surrogates)
    from . import _cluster
    _cluster.split_of(split)
    if scheduler is None:
        native = _native.run_test(inputs.cause, inputs.effect, inputs.conditioning,
                                  call.options)
    else:
        native = _cluster.run(inputs, call, dict(
            lags=lags, transform=transform, bandwidth=bandwidth,
            sharpening_bandwidth=sharpening_bandwidth, variance_lags=variance_lags,
            pvalue=pvalue, sharpening=sharpening, missing=missing), scheduler, split)
    result = test_result(native, inputs.labels, call.transform, call.lags)
    _flags.warn([result.flags], stacklevel=2, persistence=[persistence(result)])
    return result


@dataclass(frozen=True)
class Call:
    """The checked settings of a test: the library's options, the transform and the lags as
    the result names them."""

    options: Any
    transform: str
    lags: Lags


# The keywords of test beside the series.
TEST_KEYWORDS = ("lags", "transform", "bandwidth", "sharpening_bandwidth", "variance_lags",
                 "threads", "pvalue", "sharpening", "missing", "keep_surrogates")


def prepared(inputs: Inputs, *, lags: Any = 1, transform: str = "standardise",
             bandwidth: Any = None, sharpening_bandwidth: Any = None, variance_lags: Any = None,
             threads: Any = None, pvalue: PValue = "asymptotic", sharpening: Any = True,
             missing: str = "refuse", keep_surrogates: Any = False) -> Call:
    """The keywords of test, checked, for the series of inputs; called by the public
    function itself, whose caller a warning names."""
    transform = _options.transform_of(transform)
    lag_values = _options.lags_of(lags, len(inputs.conditioning))
    permutation = permutation_of(pvalue)
    options = _options.options(
        transform=transform, lags=lag_values, bandwidth=bandwidth,
        sharpening_bandwidth=sharpening_bandwidth, variance_lags=variance_lags, threads=threads,
        sharpening=sharpening, permutation=permutation,
        missing=_options.missing_of(missing), keep_surrogates=keep_surrogates)
    if keep_surrogates and permutation is None:
        warnings.warn("keep_surrogates=True keeps nothing without surrogates: it is ignored "
                      "with pvalue=\"asymptotic\"; ask for them with pvalue=\"permutation\" "
                      "or pvalue=nlgc.Permutation(...)", UserWarning, stacklevel=3)
    return Call(options, transform, lag_values)


# python -OO drops the docstrings; then only the appended part is left.
test.__doc__ = (test.__doc__ or "") + """
    Args:""" + _ARGUMENTS + _PERMUTATION_ARGUMENTS + _KEEP_SURROGATES_ARGUMENT + """
""" + SCHEDULER_ARGUMENTS + """
    Returns:
        TestResult: the standardised statistics T2_z and HJ_z and their p-values p_T2 and p_HJ
        (small p-values are evidence that x Granger-causes y), with n, d, the bandwidths, K,
        and flags for degenerate data, which also raise a RuntimeWarning (as the programs
        warn); the result still comes back. result.statistic and result.pvalue are those of
        T2 (the permutation p-value when pvalue asks for one); ``print(result.summary())``
        shows it all.

    Raises:
        ValueError: for arguments the test cannot use (series of different lengths, too few
            values for the lags, a lag below 1, a bandwidth that is not a positive finite
            number, ...).
        TypeError: for input that is not numbers, and for the former keywords surrogates,
            neighbours and seed (the message names the Permutation to write instead).
        MemoryError: when the work arrays do not fit.
        KeyboardInterrupt: on Ctrl-C. The GIL is released while the test runs.
"""
test.__test__ = False  # type: ignore[attr-defined]  # not a test case for pytest


def surrogate_statistics(x: SeriesLike, y: SeriesLike, conditioning: ConditioningLike = (),
                         *, first: int, count: int, lags: LagsArgument = 1,
                         transform: str = "standardise", bandwidth: Optional[float] = None,
                         sharpening_bandwidth: Optional[float] = None,
                         variance_lags: Optional[int] = None, threads: Optional[int] = None,
                         pvalue: PValue = "asymptotic", sharpening: bool = True,
                         missing: str = "refuse", **gone: NoReturn
                         ) -> tuple[npt.NDArray[np.float64], npt.NDArray[np.float64]]:
    """The standardised T2 and HJ of the permutation surrogates first, ..., first + count - 1 of
    ``test(x, y, conditioning, ...)`` with the same arguments: for spreading the surrogates of
    one test over processes or machines. Surrogate b depends only on the seed and b, so the
    pieces may be computed anywhere, in any order; join them in surrogate order and pass them
    to summarise_surrogates. The surrogates' neighbours and seed are those of pvalue (a
    Permutation; with "asymptotic" or "permutation", Permutation's defaults); the number of
    surrogates is ignored, so that the arguments of test can be passed on.
    """
    refuse_keywords("surrogate_statistics", gone)
    inputs = collect(x, y, conditioning, _options.missing_of(missing))
    transform = _options.transform_of(transform)
    settings = permutation_of(pvalue if isinstance(pvalue, Permutation) else "permutation")
    options = _options.options(
        transform=transform, lags=_options.lags_of(lags, len(inputs.conditioning)),
        bandwidth=bandwidth, sharpening_bandwidth=sharpening_bandwidth,
        variance_lags=variance_lags, threads=threads, sharpening=sharpening,
        permutation=settings, missing=_options.missing_of(missing))
    return _native.surrogate_statistics(inputs.cause, inputs.effect, inputs.conditioning,
                                        options, integer(first, "first"), integer(count, "count"))


surrogate_statistics.__doc__ = (surrogate_statistics.__doc__ or "") + """
    Args:
        first, count: the range of surrogates (count may be 0). The other arguments are those
            of test:""" + _ARGUMENTS + _PERMUTATION_ARGUMENTS + """
    Returns:
        tuple[numpy.ndarray, numpy.ndarray]: the surrogates' standardised T2 and HJ, two
        float64 arrays of count values each, in surrogate order.

    Raises:
        ValueError: for the arguments that test refuses, and for a first or count below 0.
"""


def summarise_surrogates(result: TestResult, T2_z: Any, HJ_z: Any,
                         permutation: Optional[Permutation] = None,
                         **gone: Any) -> PermutationResult:
    """The permutation p-values of a test from all of its surrogates' standardised statistics:
    the same bits as ``test(..., pvalue=permutation)``;
    ``dataclasses.replace(result, permutation=summary)`` makes the full result.

    Args:
        result: the test without surrogates (``test(..., pvalue="asymptotic")``).
        T2_z, HJ_z: the standardised T2 and HJ of surrogates 0 .. B - 1 in order, e.g. the
            pieces of surrogate_statistics joined with numpy.concatenate.
        permutation: the Permutation they were made with; None: ``Permutation()``, its
            defaults.

    Returns:
        PermutationResult: the p-values and the spread of the surrogates.

    Raises:
        ValueError: when T2_z and HJ_z do not hold one value per surrogate.
        TypeError: for a result that is not a TestResult, for a permutation that is not an
            nlgc.Permutation, and for the former keywords surrogates, neighbours and seed
            (the message names the Permutation).
    """
    if not isinstance(result, TestResult):
        raise TypeError("result must be the nlgc.TestResult of the test, "
                        f"test(..., pvalue=\"asymptotic\"), not {type(result).__name__}")
    refuse_keywords("summarise_surrogates", gone, target="permutation")
    T2_z, HJ_z = as_series(T2_z, "T2_z"), as_series(HJ_z, "HJ_z")
    if not (permutation is None or isinstance(permutation, Permutation)):
        raise TypeError(
            f"permutation must be an nlgc.Permutation or None, not {type(permutation).__name__}")
    settings = permutation_of(permutation or "permutation")
    if not len(T2_z) == len(HJ_z) == settings.surrogates:
        raise ValueError(
            f"T2_z and HJ_z must hold one value per surrogate ({settings.surrogates}), not "
            f"{len(T2_z)} and {len(HJ_z)}")
    native = _native.summarise_surrogates(float(result.T2_z), float(result.HJ_z), T2_z, HJ_z,
                                          as_native(settings))
    return permutation_result(native)


for _function in (test, surrogate_statistics, summarise_surrogates):
    hide_refused_keywords(_function)
del _function
