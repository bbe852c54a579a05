"""The input series of a call: checked, converted to float64 and labelled."""

from __future__ import annotations

import numbers
from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

if TYPE_CHECKING:
    import pandas

# The series that the public functions take, as type checkers see them (the functions
# themselves check any value).
SeriesLike = Union[npt.ArrayLike, "pandas.Series[Any]"]
ConditioningLike = Union[Sequence[SeriesLike], "pandas.DataFrame"]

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


def as_series(values: Any, name: str, missing: str = "refuse") -> npt.NDArray[np.float64]:
    """values as a one-dimensional C-contiguous float64 array; a contiguous float64 array (or a
    pandas Series holding one, or a masked array without masked entries) is returned as it
    is, without a copy. The masked entries of a numpy masked array are missing values:
    refused, or NaN with missing="drop", which the library then leaves out."""
    mask = None
    if isinstance(values, np.ma.MaskedArray):
        masked: Any = values  # numpy.ma has no annotations
        mask = np.broadcast_to(np.asarray(masked.mask, dtype=bool), masked.shape)
        values = masked.data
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
    series = np.ascontiguousarray(array, dtype=np.float64)
    if mask is not None and mask.any():
        holes = np.flatnonzero(mask)
        if missing != "drop":
            count = (f"{holes.size} masked values, the first" if holes.size > 1
                     else "a masked value")
            raise ValueError(
                f"{name} holds {count} at position {holes[0]}; masked entries are missing "
                "values: fill them, or pass missing=\"drop\" to leave out the observations "
                "that hold one")
        series = series.copy()  # the caller's data stay as they are
        series[holes] = np.nan
    return series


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
    if isinstance(conditioning, np.ndarray) and conditioning.ndim != 1:
        # Rows or columns? Either reading of a 2-D array is a guess; the list says which.
        raise TypeError(
            "conditioning must be a sequence of series, e.g. [q] or [q, u], not an array of "
            f"shape {conditioning.shape}: pass its series as a list (list(array) for its "
            "rows, list(array.T) for its columns), or () for none")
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


# The pandas indexes whose labels are times.
_TIME_INDEXES = ("DatetimeIndex", "PeriodIndex", "TimedeltaIndex")


def time_disorder(index: Any) -> Optional[tuple[int, str]]:
    """Where an index of times (dates, periods, durations) stops running forward: the position
    of the first time that does not come after the one before it, and what it is; None when
    every time follows the last, or the index holds no times (numbers and words may be any
    labels, in any order)."""
    if not any(_is_pandas(index, kind) for kind in _TIME_INDEXES):
        return None
    missing = np.flatnonzero(np.asarray(index.isna()))
    if missing.size:
        return int(missing[0]), "a missing time (NaT)"
    steps = np.diff(np.asarray(index.asi8))
    back = np.flatnonzero(steps <= 0)
    if not back.size:
        return None
    at = int(back[0]) + 1
    if steps[at - 1] == 0:
        return at, f"{index[at]} a second time"
    return at, f"{index[at]} after {index[at - 1]}" + (
        " (newest first)" if (steps < 0).all() else "")


def _check_time_order(name: str, index: Any) -> None:
    disorder = time_disorder(index)
    if disorder is not None:
        position, what = disorder
        series = name if name.isidentifier() else "series"
        # Sorting here would reorder every series behind the caller's back, and cannot pick
        # between two values of one time; the caller decides, in one line.
        raise ValueError(
            f"{name} has a time index that does not run forward: {what} at position "
            f"{position}; the test reads the values in the order given, as consecutive "
            f"observations. Sort the series by time first, e.g. {series} = {series}.sort_index() "
            "(a DataFrame: frame.sort_index()), with one value per time")


def common_index(named: Sequence[tuple[str, Any]]) -> Any:
    """The index of the pandas inputs among (name, value) pairs, which must all have the same
    one; None when no input has one. Pairing values by position across different indexes
    would test one date's x against another date's y. An index of times must run forward
    (time_disorder): the test reads the values as consecutive observations."""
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
    _check_time_order(first_name, first)
    return first


def collect(x: Any, y: Any, conditioning: Any, missing: str = "refuse") -> Inputs:
    """Checks and converts the series of a call; the names in the messages are the arguments'.
    missing: the test's, as missing_of gives it (for the masked entries of masked arrays)."""
    cause, effect = as_series(x, "x", missing), as_series(y, "y", missing)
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
        converted.append(as_series(series, f"conditioning[{i}]", missing))
    return Inputs(
        cause=cause,
        effect=effect,
        conditioning=converted,
        cause_label=label_of(x, "x"),
        effect_label=label_of(y, "y"),
        conditioning_labels=tuple(label_of(series, default) for series, default in items),
        index=common_index(named),
    )
