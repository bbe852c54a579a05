"""A stand-in for the nlgc module's test functions, with their signatures, result fields,
refusals and warnings, computing cheap deterministic numbers from the data. It lets the
batch be tested where the compiled module is not built; install() puts it into ``nlgc``.

NLGC_FAKE_DELAY (seconds) makes every test and surrogate group take that long, with the GIL
released, so that tests can stop a batch in the middle."""

from __future__ import annotations

import dataclasses
import math
import numbers
import os
import time
import warnings

import numpy as np


@dataclasses.dataclass(frozen=True)
class Permutation:
    surrogates: int = 199
    neighbours: int = 5
    seed: int = 0
    neighbourhood: str = "adaptive"

    def __post_init__(self):
        for name in ("surrogates", "neighbours", "seed"):
            value = getattr(self, name)
            if isinstance(value, bool) or not isinstance(value, numbers.Integral):
                raise TypeError(f"{name} must be an int, not {type(value).__name__}")
        if self.surrogates < 1:
            raise ValueError(f"surrogates: {self.surrogates}; at least 1 surrogate is needed")
        if not 0 <= self.seed < 2**64:
            raise ValueError(f"seed must be an int from 0 to 2**64 - 1, not {self.seed}")
        if self.neighbourhood not in ("adaptive", "nearest"):
            raise ValueError(f"neighbourhood: {self.neighbourhood!r}; it must be 'adaptive' or "
                             "'nearest'")


def _permutation_of(pvalue):
    if isinstance(pvalue, Permutation):
        return pvalue
    if pvalue not in ("asymptotic", "permutation"):
        raise ValueError(f"pvalue must be asymptotic or permutation, not {pvalue!r}")
    return Permutation() if pvalue == "permutation" else None


@dataclasses.dataclass(frozen=True)
class PermutationResult:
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


@dataclasses.dataclass(frozen=True)
class Result:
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
    permutation: PermutationResult | None
    flags: tuple[str, ...]

    def as_dict(self):
        row = {f.name: getattr(self, f.name) for f in dataclasses.fields(self)
               if f.name != "permutation"}
        for f in dataclasses.fields(PermutationResult):
            row["perm_" + f.name] = (None if self.permutation is None
                                     else getattr(self.permutation, f.name))
        return row


def _delay():
    seconds = float(os.environ.get("NLGC_FAKE_DELAY", "0"))
    if seconds > 0:
        time.sleep(seconds)


def _series(value, role):
    name = getattr(value, "name", None)
    if hasattr(value, "to_numpy"):
        value = value.to_numpy()
    try:
        array = np.asarray(value, dtype=np.float64)
    except (TypeError, ValueError):
        raise TypeError(f"{role} must be a sequence of numbers") from None
    if array.ndim != 1:
        raise ValueError(f"{role} must be one-dimensional, not {array.ndim}-dimensional")
    return array, (str(name) if name is not None else role)


def _prepare(x, y, conditioning, lags, transform, bandwidth, sharpening_bandwidth,
             variance_lags, threads, sharpening=True):
    # The library's refusals, in its words and its order.
    if transform not in ("standardise", "ranks", "none"):
        raise ValueError(f"transform must be standardise, ranks or none, not {transform!r}")
    if not isinstance(sharpening, (bool, np.bool_)):
        raise TypeError(f"sharpening must be True or False, not {type(sharpening).__name__}")
    for value, what in ((bandwidth, "bandwidth"), (sharpening_bandwidth, "sharpening_bandwidth")):
        if value is not None and (isinstance(value, bool) or not isinstance(value, numbers.Real)):
            raise TypeError(f"{what} must be a number or None, not {type(value).__name__}")
    if variance_lags is not None and (isinstance(variance_lags, bool)
                                      or not isinstance(variance_lags, numbers.Integral)):
        raise TypeError(f"variance_lags must be an int, not {type(variance_lags).__name__}")
    series = [_series(x, "x"), _series(y, "y")] + [
        _series(c, f"conditioning[{i}]") for i, c in enumerate(conditioning)]
    if series[0][0].size == 0:
        raise ValueError("x: the series is empty")
    for (values, _), role in zip(series[1:], ["y"] + [f"conditioning[{i}]"
                                                     for i in range(len(conditioning))]):
        if values.size != series[0][0].size:
            raise ValueError(f"{role}: {values.size} values, but x has {series[0][0].size}")
    lengths = {s.size for s, _ in series}
    if isinstance(lags, int):
        lag_x = lag_y = lags
        lag_c = [lags] * len(conditioning)
    else:
        lag_x, lag_y = lags.get("cause", 1), lags.get("effect", 1)
        lag_c = lags.get("conditioning", 1)
        lag_c = list(lag_c) if isinstance(lag_c, (list, tuple)) else [lag_c] * len(conditioning)
        if len(lag_c) != len(conditioning):
            raise ValueError("one conditioning lag per conditioning series")
    for lag in [lag_x, lag_y] + lag_c:
        if lag < 1:
            raise ValueError(f"lags: {lag}; a lag must be at least 1")
    N = lengths.pop()
    L = max([lag_x, lag_y] + lag_c)
    n = N - L
    d = lag_x + lag_y + 1 + sum(lag_c)
    if d > 64:
        raise ValueError(f"lags: {d} coordinates in all; at most 64 are supported")
    if n < 2:
        left = max(n, 0)
        raise ValueError(f"x: {N} value{'s' * (N != 1)} leave{'s' * (N == 1)} {left} "
                         f"observation{'s' * (left != 1)} for a largest lag of {L}; a test "
                         "needs at least 2")
    for value, what in ((bandwidth, "bandwidth"), (sharpening_bandwidth, "sharpening_bandwidth")):
        if value is not None and not (0 < value < math.inf):
            raise ValueError(f"{what}: {value:g} is not a positive finite number")
    eps = 2.4 * N ** (-2.0 / (d + 8)) if bandwidth is None else float(bandwidth)
    eps2 = (4.0 * N ** (-1.0 / (d + 3)) if sharpening_bandwidth is None
            else float(sharpening_bandwidth))
    K = int(math.floor(N ** 0.25)) if variance_lags is None else variance_lags
    if not 1 <= K < n:
        raise ValueError(f"variance_lags: {K}; it must be at least 1 and below the number of "
                         f"observations, {n}")
    if threads is not None and not 0 <= threads <= 4096:
        raise ValueError(f"threads: {threads}; it must be 0 (every thread the process may use) "
                         "or from 1 to 4096")
    flags = []
    for values, name in series:
        window = values[:N]
        if not np.all(np.isfinite(window)):
            flags.append(f"not_finite:{name}")
        elif np.ptp(window) == 0:
            flags.append(f"no_variance:{name}")
    for a in range(len(series)):
        for b in range(a + 1, len(series)):
            if np.array_equal(series[a][0], series[b][0]):
                flags.append(f"identical:{series[a][1]},{series[b][1]}")
    return series, L, n, d, eps, eps2, K, flags


def _transformed(values, transform):
    if transform == "standardise":
        with np.errstate(all="ignore"):
            return (values - values.mean()) / values.std()
    if transform == "ranks":
        return (np.argsort(np.argsort(values, kind="stable"), kind="stable") + 1) / values.size
    return values


def _statistics(cause, effect, L, n, eps, transform):
    x = _transformed(cause[L - 1:L - 1 + n], transform)
    y = _transformed(effect[L - 1:L - 1 + n], transform)
    z = _transformed(effect[L:L + n], transform)
    with np.errstate(all="ignore"):
        T2 = float(np.mean(x * x * z) * eps)
        HJ = float(np.mean(np.tanh(x) * (z - 0.5 * y)) * eps)
    T2_z, HJ_z = T2 * math.sqrt(n), HJ * math.sqrt(n)
    return T2, T2_z, _tail(T2_z), HJ, HJ_z, _tail(HJ_z)


def _tail(s):
    return 0.5 * math.erfc(s / math.sqrt(2)) if s == s else math.nan


def _observed(x, y, conditioning, lags, transform, bandwidth, sharpening_bandwidth,
              variance_lags, threads, warn=True, sharpening=True):
    prepared = _prepare(x, y, conditioning, lags, transform, bandwidth, sharpening_bandwidth,
                        variance_lags, threads, sharpening)
    series, L, n, d, eps, eps2, K, flags = prepared
    stats = _statistics(series[0][0], series[1][0], L, n, eps, transform)
    if warn and any(f.startswith(("no_variance", "not_finite")) for f in flags):
        warnings.warn(f"Warning: degenerate series ({', '.join(flags)})", RuntimeWarning,
                      stacklevel=3)
    return prepared, stats


def surrogate_statistics(x, y, conditioning=(), *, first, count, lags=1,
                         transform="standardise", bandwidth=None, sharpening_bandwidth=None,
                         variance_lags=None, threads=None, pvalue="asymptotic",
                         sharpening=True, missing="refuse"):
    settings = _permutation_of(pvalue) or Permutation()
    neighbours, seed = settings.neighbours, settings.seed
    (series, L, n, d, eps, eps2, K, flags), _ = _observed(
        x, y, conditioning, lags, transform, bandwidth, sharpening_bandwidth, variance_lags,
        threads, warn=False, sharpening=sharpening)
    if not 1 <= neighbours <= n:
        raise ValueError(f"neighbours: {neighbours}; it must be at least 1 and at most the "
                         f"number of observations, {n}")
    _delay()
    T2_z, HJ_z = np.empty(count), np.empty(count)
    for i in range(count):
        order = np.random.default_rng([seed, first + i]).permutation(series[0][0].size)
        stats = _statistics(series[0][0][order], series[1][0], L, n, eps, transform)
        T2_z[i], HJ_z[i] = stats[1], stats[4]
    return T2_z, HJ_z


def summarise_surrogates(result, T2_z, HJ_z, permutation=None):
    surrogates, neighbours, seed, neighbourhood = dataclasses.astuple(permutation or Permutation())
    T2_z, HJ_z = np.asarray(T2_z), np.asarray(HJ_z)
    if T2_z.size != surrogates or HJ_z.size != surrogates:
        raise ValueError(f"{T2_z.size} surrogate statistics for {surrogates} surrogates")
    return PermutationResult(
        surrogates, neighbours, seed,
        (1 + int(np.sum(T2_z >= result.T2_z))) / (surrogates + 1),
        (1 + int(np.sum(HJ_z >= result.HJ_z))) / (surrogates + 1),
        float(np.mean(T2_z)), float(np.std(T2_z, ddof=1)) if surrogates > 1 else math.nan,
        float(np.mean(HJ_z)), float(np.std(HJ_z, ddof=1)) if surrogates > 1 else math.nan,
        neighbourhood)


def test(x, y, conditioning=(), *, lags=1, transform="standardise", bandwidth=None,
         sharpening_bandwidth=None, variance_lags=None, threads=None, pvalue="asymptotic",
         sharpening=True, missing="refuse"):
    # The stand-in's statistics know no sharpening and no gaps: both switches are taken and
    # left unused, as the runner's plumbing is what the stand-in tests.
    settings = _permutation_of(pvalue)
    if settings is not None and settings.surrogates < 1:
        raise ValueError(f"surrogates must be at least 1, not {settings.surrogates}")
    (series, L, n, d, eps, eps2, K, flags), stats = _observed(
        x, y, conditioning, lags, transform, bandwidth, sharpening_bandwidth, variance_lags,
        threads, sharpening=sharpening)
    _delay()
    result = Result(n, d, eps, eps2, K, *stats, None, tuple(flags))
    if settings is not None:
        options = dict(lags=lags, transform=transform, bandwidth=bandwidth,
                       sharpening_bandwidth=sharpening_bandwidth, variance_lags=variance_lags,
                       pvalue=settings)
        T2_z, HJ_z = surrogate_statistics(x, y, conditioning, first=0,
                                          count=settings.surrogates, **options)
        permutation = summarise_surrogates(result, T2_z, HJ_z, settings)
        result = dataclasses.replace(result, permutation=permutation)
    return result


SOURCE_PACKAGE = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "nlgc")


def install():
    """Puts the stand-ins into the ``nlgc`` module: the source tree's package, without running
    its __init__ (which needs the compiled part), so that ``nlgc.batch`` is this tree's."""
    import importlib.machinery
    import sys
    import types
    package = types.ModuleType("nlgc", "stand-in of the nlgc module for the batch tests")
    package.__spec__ = importlib.machinery.ModuleSpec("nlgc", None, is_package=True)
    package.__spec__.submodule_search_locations = [SOURCE_PACKAGE]
    package.__path__ = [SOURCE_PACKAGE]
    package.__package__ = "nlgc"
    sys.modules["nlgc"] = package
    for name in ("test", "surrogate_statistics", "summarise_surrogates", "Permutation",
                 "PermutationResult"):
        setattr(package, name, globals()[name])
    native = types.ModuleType("nlgc._native", "stand-in of the compiled part's coordinates "
                              "and enumerations")
    native.coordinates = lambda lag_cause, lag_effect, lag_conditioning: (
        lag_cause + lag_effect + sum(lag_conditioning) + 1)
    # The enumerations that nlgc._options reads its names from, for its checks.
    for enumeration, names in (("Transform", ("none", "standardise", "ranks")),
                               ("Missing", ("refuse", "drop"))):
        members = {name: types.SimpleNamespace(name=name) for name in names}
        setattr(native, enumeration, type(enumeration, (), dict(members, __members__=members)))
    sys.modules["nlgc._native"] = package._native = native
    package.FAKE = True


if os.environ.get("NLGC_BATCH_FAKE") == "1":
    install()  # when loaded as a Dask worker's --preload
