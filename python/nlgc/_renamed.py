"""Names that changed: the former ones still work for one release, with a DeprecationWarning
at the line of the caller that used them."""

from __future__ import annotations

import os
import sys
import warnings
from types import FrameType
from typing import Any, Mapping, Optional

# The keys of the cause's and the effect's lags before they were named by role.
_FORMER_LAG_KEYS = {"x": "cause", "y": "effect"}


def warn_renamed(old: str, new: str) -> None:
    """A DeprecationWarning for a name that is now new, pointing at the first caller outside
    the package (the user's line that used the old name)."""
    package = os.path.dirname(os.path.abspath(__file__))
    frame: Optional[FrameType] = sys._getframe(0)
    level = 1
    while frame is not None and os.path.abspath(frame.f_code.co_filename).startswith(package):
        frame, level = frame.f_back, level + 1
    warnings.warn(f"{old} is deprecated and will be removed in the next release; use {new}",
                  DeprecationWarning, stacklevel=level)


def renamed_lag_keys(lags: Mapping[Any, Any]) -> Mapping[Any, Any]:
    """lags with the former keys "x" and "y" as "cause" and "effect", a DeprecationWarning
    for each; both spellings of one lag are refused."""
    former = [key for key in _FORMER_LAG_KEYS if key in lags]
    if not former:
        return lags
    renamed = dict(lags)
    for key in former:
        new = _FORMER_LAG_KEYS[key]
        if new in lags:
            raise ValueError(f"lags has both {key!r} and {new!r}; give only {new!r}")
        warn_renamed(f"lags[{key!r}]", f"lags[{new!r}]")
        renamed[new] = renamed.pop(key)
    return renamed
