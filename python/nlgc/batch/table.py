"""The data of a batch: named series of one table, and the columns that cannot be used."""

from __future__ import annotations

import dataclasses
import hashlib

import numpy as np


@dataclasses.dataclass(frozen=True)
class Table:
    """Series by column name, in the table's column order. A column whose values cannot be
    read (a blank cell, a word) is kept by name with its error: the tests that use it fail
    with that message in their rows, the others run."""

    names: tuple[str, ...]
    series: dict[str, np.ndarray]  # contiguous float64, one per readable column
    errors: dict[str, str]  # column name -> what is wrong with it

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
    def from_frame(cls, frame) -> "Table":
        """The columns of a pandas DataFrame, in its order; labels become strings."""
        names = tuple(str(label) for label in frame.columns)
        if len(set(names)) != len(names):
            raise ValueError(f"the table names a column twice: {', '.join(names)}")
        series, errors = {}, {}
        for name, label in zip(names, frame.columns):
            column = frame[label]
            try:
                series[name] = np.ascontiguousarray(column.to_numpy(dtype=np.float64))
            except (TypeError, ValueError):
                errors[name] = _first_non_number(name, column)
        return cls(names, series, errors)


def _first_non_number(name: str, column) -> str:
    for label, value in column.items():
        try:
            float(value)
        except (TypeError, ValueError):
            return f"column {name}, row {label}: {value!r} is not a number"
    return f"column {name} does not hold numbers"
