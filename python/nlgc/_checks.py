"""Type checks of the scalar arguments, with messages that name the argument; the values are
the library's to judge."""

from __future__ import annotations

import numbers
from typing import Any

_INT_LIMIT = 2**31  # the library's counts are C ints
_SEED_LIMIT = 2**64


def integer(value: Any, name: str) -> int:
    """value as an int of the library's range (numpy integers included, bool refused)."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    value = int(value)
    if not -_INT_LIMIT <= value < _INT_LIMIT:
        raise ValueError(f"{name} is out of range: {value}")
    return value


def real(value: Any, name: str) -> float:
    """value as a float (numpy floats and ints included, bool refused)."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a number or None, not {type(value).__name__}")
    return float(value)


def seed(value: Any) -> int:
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"seed must be an int, not {type(value).__name__}")
    if not 0 <= int(value) < _SEED_LIMIT:
        raise ValueError(f"seed must be an int from 0 to 2**64 - 1, not {int(value)}")
    return int(value)
