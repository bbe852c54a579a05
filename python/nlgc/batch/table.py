"""The data of a batch: named series of one table, and the columns that cannot be used."""

from __future__ import annotations

import dataclasses
import hashlib
from typing import TYPE_CHECKING, Any

import numpy as np
import numpy.typing as npt

from .._series import time_disorder

if TYPE_CHECKING:
    import pandas as pd


@dataclasses.dataclass(frozen=True)
class Table:
    """Series by column name, in the table's column order. A column whose values cannot be
    read (a blank cell, a word) is kept by name with its error: the tests that use it fail
    with that message in their rows, the others run."""

    names: tuple[str, ...]
    series: dict[str, npt.NDArray[np.float64]]  # contiguous float64, one per readable column
    errors: dict[str, str]  # column name -> what is wrong with it
    # The label of each row (an index column, dates), None: the rows are labelled by their
    # 0-based positions. Not part of the fingerprint: the labels name windows, the values
    # are tested.
    labels: tuple[Any, ...] | None = None
    rows: int | None = None  # the number of rows, when the columns are read as one table

    def label(self, position: int) -> Any:
        """The label of the row at ``position``."""
        return position if self.labels is None else self.labels[position]

    def length(self) -> int:
        """The number of rows, which windows are placed on. Raises ValueError for series of
        different lengths."""
        if self.rows is not None:
            return self.rows
        lengths = {name: values.size for name, values in self.series.items()}
        if len(set(lengths.values())) > 1:
            shown = ", ".join(f"{name} {size}" for name, size in lengths.items())
            raise ValueError(f"windows need series of one length; these have {shown} values")
        return next(iter(lengths.values()), 0)

    def fingerprint(self) -> str:
        """A digest of names, values and errors: a journal is only resumed on the same data."""
        digest = hashlib.sha256()
        for name in self.names:
            digest.update(name.encode() + b"\0")
            digest.update(self._column_bytes(name))
        return digest.hexdigest()

    def column_fingerprints(self) -> dict[str, str]:
        """A short digest of each column, to say which columns of two tables differ."""
        return {name: hashlib.sha256(self._column_bytes(name)).hexdigest()[:16]
                for name in self.names}

    def _column_bytes(self, name: str) -> bytes:
        if name in self.series:
            values = self.series[name]
            return b"v%d\0" % values.size + values.astype("<f8").tobytes()
        return b"e" + self.errors[name].encode() + b"\0"

    @classmethod
    def from_frame(cls, frame: pd.DataFrame) -> Table:
        """The columns of a pandas DataFrame, in its order; column labels become strings,
        the index labels the rows (unless it is the positions 0, 1, ...)."""
        names = tuple(str(label) for label in frame.columns)
        if len(set(names)) != len(names):
            raise ValueError(f"the table names a column twice: {', '.join(names)}")
        series: dict[str, npt.NDArray[np.float64]] = {}
        errors: dict[str, str] = {}
        for name, label in zip(names, frame.columns):
            column = frame[label]
            try:
                series[name] = np.ascontiguousarray(column.to_numpy(dtype=np.float64))
            except (TypeError, ValueError):
                errors[name] = _first_non_number(name, column)
        import pandas as pd
        index = frame.index
        disorder = time_disorder(index)
        if disorder is not None:
            raise ValueError(
                f"the table's index of times does not run forward: {disorder[1]} at position "
                f"{disorder[0]}; the rows are tested in order, as consecutive observations: "
                "pass frame.sort_index(), with one row per time")
        positions = isinstance(index, pd.RangeIndex) and np.array_equal(
            index.to_numpy(), np.arange(len(index)))
        return cls(names, series, errors, None if positions else tuple(frame.index),
                   len(frame))


def _first_non_number(name: str, column: pd.Series[Any]) -> str:
    for label, value in column.items():
        try:
            float(value)
        except (TypeError, ValueError):
            return f"column {name}, row {label}: {value!r} is not a number"
    return f"column {name} does not hold numbers"
