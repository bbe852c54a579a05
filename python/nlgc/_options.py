"""The keyword arguments of the public functions as the library's Options.

Each argument is checked here once, for its type; its value is the library's to judge, and a
value it refuses comes back as a ValueError that names the argument as the caller passed it.
The exceptions are the module's own conventions: None asks for a default where the library
reads a zero as "use the default", so a zero given by the caller is refused here; and every
conditioning series has its lag in the result, so a lag list must hold one per series.
"""

from __future__ import annotations

import numbers
from typing import Any, Mapping, Optional

import numpy as np

from . import _native
from ._checks import integer, real
from ._permutation import Permutation, as_native
from ._renamed import renamed_lag_keys
from ._results import Lags

# The library's transforms by the names of its enum, and the US spelling of the first.
_TRANSFORMS = {name: value for name, value in _native.Transform.__members__.items()}
_TRANSFORMS["standardize"] = _native.Transform.standardise
_LAG_KEYS = ("cause", "effect", "conditioning")
_MISSING = dict(_native.Missing.__members__)


def missing_of(missing: Any) -> str:
    """The missing argument, checked: "refuse" or "drop"."""
    if not isinstance(missing, str) or missing not in _MISSING:
        raise ValueError(f"missing must be 'refuse' or 'drop', not {missing!r}")
    return missing


def transform_of(transform: Any) -> str:
    """The transform's name as results give it ("standardize" is "standardise")."""
    if not isinstance(transform, str) or transform not in _TRANSFORMS:
        raise ValueError(
            "transform must be 'standardise', 'ranks', 'none' or 'differences', not "
            f"{transform!r}")
    return _TRANSFORMS[transform].name


def _not_zero(value: Any, message: str) -> None:
    if value == 0:
        raise ValueError(message)


def lags_of(lags: Any, conditioning_series: int) -> Lags:
    """The lags argument (an int for every series, or a dict with keys "cause", "effect",
    "conditioning") as a Lags value with one lag per conditioning series."""
    if isinstance(lags, Mapping):
        lags = renamed_lag_keys(lags)
        unknown = [key for key in lags if key not in _LAG_KEYS]
        if unknown:
            raise ValueError(f"lags has an unknown key {unknown[0]!r}; its keys are 'cause', "
                             "'effect' and 'conditioning'")
        cause = integer(lags.get("cause", 1), "lags['cause']")
        effect = integer(lags.get("effect", 1), "lags['effect']")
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
        return Lags(cause, effect, conditioning)
    if isinstance(lags, bool) or not isinstance(lags, numbers.Integral):
        raise TypeError(
            f"lags must be an int or a dict with keys 'cause', 'effect', 'conditioning', not "
            f"{type(lags).__name__}")
    lag = integer(lags, "lags")
    return Lags(lag, lag, (lag,) * conditioning_series)


def options(*, bandwidth: Any, sharpening_bandwidth: Any, variance_lags: Any, threads: Any,
            sharpening: Any = True, transform: str = "standardise", lags: Optional[Lags] = None,
            permutation: Optional[Permutation] = None, missing: str = "refuse",
            keep_surrogates: Any = False) -> _native.Options:
    """The library's options; transform and missing as transform_of and missing_of give them,
    lags and permutation checked values (None: lag 1 everywhere, no surrogates)."""
    if not isinstance(keep_surrogates, (bool, np.bool_)):
        raise TypeError(
            f"keep_surrogates must be True or False, not {type(keep_surrogates).__name__}")
    settings: dict[str, Any] = {"transform": _TRANSFORMS[transform],
                                "missing": _MISSING[missing],
                                "keep_surrogates": bool(keep_surrogates)}
    if not isinstance(sharpening, (bool, np.bool_)):
        raise TypeError(f"sharpening must be True or False, not {type(sharpening).__name__}")
    settings["sharpening"] = bool(sharpening)
    if lags is not None:
        settings["lags"] = _native.Lags(cause=lags.cause, effect=lags.effect, conditioning=list(lags.conditioning))
    if bandwidth is not None:
        settings["bandwidth"] = real(bandwidth, "bandwidth")
        _not_zero(bandwidth, "bandwidth: 0 is not a positive finite number")
    if sharpening_bandwidth is not None:
        settings["sharpening_bandwidth"] = real(sharpening_bandwidth, "sharpening_bandwidth")
        _not_zero(sharpening_bandwidth,
                  "sharpening_bandwidth: 0 is not a positive finite number")
    if variance_lags is not None:
        settings["variance_lags"] = integer(variance_lags, "variance_lags")
        _not_zero(variance_lags, "variance_lags: 0; it must be at least 1 and below the "
                  "number of observations")
    if threads is not None:
        settings["threads"] = integer(threads, "threads")
    if permutation is not None:
        settings["permutation"] = as_native(permutation)
    return _native.Options(**settings)
