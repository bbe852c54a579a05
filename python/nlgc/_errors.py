"""The library's refusals, with its arguments called by their names in this package."""

from __future__ import annotations

from typing import Any, Callable, TypeVar

T = TypeVar("T")

# The library's messages begin with the name of what they refuse, in its C++ terms.
_PYTHON_NAMES = {
    "cause": "x",
    "effect": "y",
    "lags.cause": "lags['x']",
    "lags.effect": "lags['y']",
    "lags.conditioning": "lags['conditioning']",
    "permutation.surrogates": "surrogates",
    "permutation.neighbours": "neighbours",
}


def python_names(message: str) -> str:
    """'lags.conditioning[1]: 0; a lag must be at least 1' -> "lags['conditioning'][1]: ...";
    'effect: 9 values, but the cause has 10' -> 'y: 9 values, but x has 10'."""
    name, separator, rest = message.partition(": ")
    if not separator:
        return message
    base, bracket, index = name.partition("[")
    rest = rest.replace(", but the cause has ", ", but x has ")
    return _PYTHON_NAMES.get(base, base) + bracket + index + separator + rest


def library_call(function: Callable[..., T], *args: Any, **kwargs: Any) -> T:
    """function(*args, **kwargs), an entry point of the extension; its ValueErrors carry the
    library's message with the Python names of the arguments."""
    try:
        return function(*args, **kwargs)
    except ValueError as error:
        raise ValueError(python_names(str(error))) from None
