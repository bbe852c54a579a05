"""The input series of a call: checked, converted to float64 and labelled."""

from __future__ import annotations

import numbers
from dataclasses import dataclass
from typing import Any, Sequence

import numpy as np
import numpy.typing as npt

# The kinds of numpy dtype that hold real numbers: bool, signed and unsigned int, float.
_REAL_KINDS = "biuf"


def _is_pandas(value: Any, class_name: str) -> bool:
    # Recognised without importing pandas, which the package does not require.
    kind = type(value)
    return kind.__name__ == class_name and kind.__module__.partition(".")[0] == "pandas"


def _describe(value: Any) -> str:
    if isinstance(value, np.ndarray):
        return f"an array of dtype {value.dtype}"
    return f"a {type(value).__name__}"


def as_series(values: Any, name: str) -> npt.NDArray[np.float64]:
    """values as a one-dimensional C-contiguous float64 array; a contiguous float64 array (or a
    pandas Series holding one) is returned as it is, without a copy."""
    if isinstance(values, (str, bytes)):
        raise TypeError(f"{name} must be a sequence of numbers, not {_describe(values)}")
    try:
        array = np.asarray(values)
    except ValueError as error:  # a ragged nesting of lists
        raise ValueError(f"{name} must be a one-dimensional sequence of numbers ({error})") from None
    if array.dtype.kind == "O":
        if array.ndim == 0:
            raise TypeError(f"{name} must be a sequence of numbers, not {_describe(values)}")
        for index, item in enumerate(array.flat):
            if not isinstance(item, numbers.Real):
                raise TypeError(
                    f"{name} must hold numbers, but holds {item!r} ({type(item).__name__}) "
                    f"at position {index}")
    elif array.dtype.kind not in _REAL_KINDS:
        raise TypeError(f"{name} must hold real numbers, not values of dtype {array.dtype}")
    if array.ndim != 1:
        shape = "a single number" if array.ndim == 0 else f"an array of shape {array.shape}"
        raise ValueError(f"{name} must be one-dimensional, not {shape}")
    return np.ascontiguousarray(array, dtype=np.float64)


def label_of(values: Any, default: str) -> str:
    """A pandas Series' name, else the default."""
    if _is_pandas(values, "Series") and values.name is not None:
        return str(values.name)
    return default


@dataclass(frozen=True)
class Inputs:
    """The converted series of one call and their labels."""

    cause: npt.NDArray[np.float64]
    effect: npt.NDArray[np.float64]
    conditioning: list[npt.NDArray[np.float64]]
    cause_label: str
    effect_label: str
    conditioning_labels: tuple[str, ...]
    index: Any = None  # the pandas index that the inputs share, None if none has one

    @property
    def labels(self) -> tuple[str, ...]:
        """The cause's, the effect's, then the conditioning series' labels."""
        return (self.cause_label, self.effect_label, *self.conditioning_labels)


def _conditioning_items(conditioning: Any) -> list[tuple[Any, str]]:
    """The conditioning argument as (series, default label) pairs."""
    if _is_pandas(conditioning, "DataFrame"):
        return [(conditioning[column], str(column)) for column in conditioning.columns]
    if isinstance(conditioning, np.ndarray) or _is_pandas(conditioning, "Series"):
        raise TypeError(
            "conditioning must be a sequence of series, e.g. [q] or [q, u], not a single "
            f"{'array' if isinstance(conditioning, np.ndarray) else 'Series'}")
    if isinstance(conditioning, (str, bytes)) or not isinstance(conditioning, Sequence):
        raise TypeError(
            f"conditioning must be a sequence of series, e.g. [q] or [q, u], not "
            f"{_describe(conditioning)}")
    return [(series, f"q{i + 1}") for i, series in enumerate(conditioning)]


def _index_text(index: Any) -> str:
    if len(index) == 0:
        return "no labels"
    return f"{len(index)} labels from {index[0]} to {index[-1]}"


def common_index(named: Sequence[tuple[str, Any]]) -> Any:
    """The index of the pandas inputs among (name, value) pairs, which must all have the same
    one; None when no input has one. Pairing values by position across different indexes
    would test one date's x against another date's y."""
    indexed = [(name, value.index) for name, value in named
               if _is_pandas(value, "Series") or _is_pandas(value, "DataFrame")]
    if not indexed:
        return None
    first_name, first = indexed[0]
    for name, index in indexed[1:]:
        # Over the shorter one's length, before the test compares the lengths: a series that
        # lacks a date is told to align, not to count; one that merely ends early pairs its
        # labels right, and the test says its length.
        common = min(len(index), len(first))
        if not index[:common].equals(first[:common]):
            raise ValueError(
                f"{first_name} and {name} have different indexes ({_index_text(first)}; "
                f"{_index_text(index)}); the values would be paired by position. Align them "
                "first, e.g. frame = pandas.concat([x, y, q], axis=1).dropna() (or "
                "x, y = x.align(y, join='inner')), and pass the frame's columns")
    return first


def collect(x: Any, y: Any, conditioning: Any) -> Inputs:
    """Checks and converts the series of a call; the names in the messages are the arguments'."""
    cause, effect = as_series(x, "x"), as_series(y, "y")
    items = _conditioning_items(conditioning)
    named = [("x", x), ("y", y)]
    if _is_pandas(conditioning, "DataFrame"):
        named.append(("conditioning", conditioning))
    else:
        named += [(f"conditioning[{i}]", series) for i, (series, _) in enumerate(items)]
    converted = []
    for i, (series, _) in enumerate(items):
        if isinstance(series, numbers.Real):
            raise TypeError(
                "conditioning must be a sequence of series, e.g. [q] or [q, u], but "
                f"conditioning[{i}] is a single number")
        converted.append(as_series(series, f"conditioning[{i}]"))
    return Inputs(
        cause=cause,
        effect=effect,
        conditioning=converted,
        cause_label=label_of(x, "x"),
        effect_label=label_of(y, "y"),
        conditioning_labels=tuple(label_of(series, default) for series, default in items),
        index=common_index(named),
    )
