"""The keyword arguments of the public functions, checked and put into the extension's form.

The library reads a zero bandwidth, sharpening bandwidth, variance_lags or number of surrogates
as "use the default" (or "none"); here None asks for the default, so a zero given by the caller
is refused before the library sees it, in the library's words. Every other value goes to the
library, which refuses what it cannot use with its own message.
"""

from __future__ import annotations

import numbers
from typing import Any, Mapping

import numpy as np

from ._results import Lags

TRANSFORMS = ("standardise", "ranks", "none")
PVALUES = ("asymptotic", "permutation")
_LAG_KEYS = ("x", "y", "conditioning")
_INT_LIMIT = 2**31  # the library's counts are C ints


def integer(value: Any, name: str) -> int:
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    value = int(value)
    if not -_INT_LIMIT <= value < _INT_LIMIT:
        raise ValueError(f"{name} is out of range: {value}")
    return value


def _nonzero_count(value: Any, name: str, requirement: str) -> int:
    value = integer(value, name)
    if value == 0:
        raise ValueError(f"{name}: 0; {requirement}")
    return value


def _bandwidth(value: Any, name: str) -> float:
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a number or None, not {type(value).__name__}")
    value = float(value)
    if value == 0.0:
        raise ValueError(f"{name}: 0 is not a positive finite number")
    return value


def lags_of(lags: Any, conditioning_series: int) -> Lags:
    """The lags argument (an int for every series, or a dict with keys "x", "y", "conditioning")
    as a Lags value with one lag per conditioning series."""
    if isinstance(lags, Mapping):
        unknown = [key for key in lags if key not in _LAG_KEYS]
        if unknown:
            raise ValueError(
                f"lags has an unknown key {unknown[0]!r}; its keys are 'x', 'y' and 'conditioning'")
        x = integer(lags.get("x", 1), "lags['x']")
        y = integer(lags.get("y", 1), "lags['y']")
        given = lags.get("conditioning", 1)
        if isinstance(given, (str, bytes)) or not (
                isinstance(given, numbers.Integral) or hasattr(given, "__len__")):
            raise TypeError(
                "lags['conditioning'] must be an int or a list of ints, not "
                f"{type(given).__name__}")
        if isinstance(given, numbers.Integral) and not isinstance(given, bool):
            conditioning = (integer(given, "lags['conditioning']"),) * conditioning_series
        else:
            conditioning = tuple(
                integer(lag, f"lags['conditioning'][{i}]") for i, lag in enumerate(given))
            if len(conditioning) != conditioning_series:
                count = len(conditioning)
                raise ValueError(
                    f"lags['conditioning'] holds {count} lag{'' if count == 1 else 's'} for "
                    f"{conditioning_series} conditioning series")
        return Lags(x, y, conditioning)
    if isinstance(lags, bool) or not isinstance(lags, numbers.Integral):
        raise TypeError(
            f"lags must be an int or a dict with keys 'x', 'y', 'conditioning', not "
            f"{type(lags).__name__}")
    lag = integer(lags, "lags")
    return Lags(lag, lag, (lag,) * conditioning_series)


def common_options(*, bandwidth: Any, sharpening_bandwidth: Any, variance_lags: Any,
                   threads: Any, sharpening: Any = True) -> dict[str, Any]:
    """The options that every entry point takes, for the extension."""
    options: dict[str, Any] = {}
    if not isinstance(sharpening, (bool, np.bool_)):
        raise TypeError(f"sharpening must be True or False, not {type(sharpening).__name__}")
    if not sharpening:
        options["sharpening"] = False
    if bandwidth is not None:
        options["bandwidth"] = _bandwidth(bandwidth, "bandwidth")
    if sharpening_bandwidth is not None:
        options["sharpening_bandwidth"] = _bandwidth(sharpening_bandwidth, "sharpening_bandwidth")
    if variance_lags is not None:
        options["variance_lags"] = _nonzero_count(
            variance_lags, "variance_lags",
            "it must be at least 1 and below the number of observations")
    if threads is not None:
        options["threads"] = integer(threads, "threads")
    return options


def test_options(conditioning_series: int, *, lags: Any, transform: Any, bandwidth: Any,
                 sharpening_bandwidth: Any, variance_lags: Any, threads: Any,
                 sharpening: Any = True) -> tuple[dict[str, Any], Lags]:
    """The options of one test, for the extension, and its lags."""
    if transform not in TRANSFORMS:
        raise ValueError(
            f"transform must be 'standardise', 'ranks' or 'none', not {transform!r}")
    lag_values = lags_of(lags, conditioning_series)
    options = common_options(bandwidth=bandwidth, sharpening_bandwidth=sharpening_bandwidth,
                             variance_lags=variance_lags, threads=threads,
                             sharpening=sharpening)
    options.update(transform=transform, lag_cause=lag_values.x, lag_effect=lag_values.y,
                   lag_conditioning=list(lag_values.conditioning))
    return options, lag_values


def permutation_options(*, surrogates: Any, neighbours: Any, seed: Any,
                        with_surrogates: bool = True) -> dict[str, Any]:
    """The surrogates' options, for the extension (without their number when the caller
    chooses the surrogates itself)."""
    options = {"neighbours": integer(neighbours, "neighbours"), "seed": seed_of(seed)}
    if with_surrogates:
        options["surrogates"] = _nonzero_count(surrogates, "surrogates",
                                               "at least 1 surrogate is needed")
    return options


def seed_of(seed: Any) -> int:
    if isinstance(seed, bool) or not isinstance(seed, numbers.Integral):
        raise TypeError(f"seed must be an int, not {type(seed).__name__}")
    if not 0 <= int(seed) < 2**64:
        raise ValueError(f"seed must be an int from 0 to 2**64 - 1, not {int(seed)}")
    return int(seed)


def pvalue_of(pvalue: Any) -> bool:
    """Whether the permutation p-values are asked for."""
    if pvalue not in PVALUES:
        raise ValueError(f"pvalue must be 'asymptotic' or 'permutation', not {pvalue!r}")
    return pvalue == "permutation"

