"""The rows of a batch kept on disk rather than in memory: each finished test's row is a line
of the journal (or, without one, of an anonymous temporary file), and the table is read back
from those lines in plan order. What stays in memory for each test is a few numbers: where
its line is, its p-values (for the adjusted ones, over the whole batch) and whether it
failed; a row is made again, from its line, only when it is read."""

from __future__ import annotations

import hashlib
import json
import os
import tempfile
import weakref
from typing import TYPE_CHECKING, Iterator, Sequence, overload

import numpy as np
import numpy.typing as npt

from . import row as rows
from .adjusted import adjusted_p_values
from .journal import record_row

if TYPE_CHECKING:
    from .plan import PlannedTest
    from .row import Row
    from .table import Table

# Bytes of memory per test while a batch runs and while its table is read: the index below
# (offsets, lengths, p-values and their adjusted values, the key digests); about 105 in the
# peak RSS of batches of 3.3 * 10^5 short tests. The dry run states it.
BYTES_PER_TEST = 120
# On Dask, the batch holds every test it submits, with its key (about 0.4 KB each).
DASK_BYTES_PER_TEST = 500


def _digest(key: str) -> int:
    return int.from_bytes(hashlib.blake2b(key.encode(), digest_size=8).digest(), "little")


class TestIndex:
    """The distinct tests of a list of tests, each numbered once (a test given twice keeps its
    first number), by a 64-bit digest of its key; a digest that two keys share is told apart
    by the keys themselves."""

    def __init__(self, tests: Sequence[PlannedTest], distinct: bool = False) -> None:
        """distinct: the tests are known to be distinct (a plan's grid makes each once), so
        that their keys are only made if one is looked up."""
        self.tests = tests
        self._by_digest: dict[int, int] = {}
        self._shared: dict[str, int] = {}  # keys whose digest another key has
        self._keyed = not distinct
        if distinct:
            self.count = len(tests)
            self._numbers: npt.NDArray[np.int64] | None = None
            self._firsts: npt.NDArray[np.int64] | None = None
            return
        firsts: list[int] = []  # the position of each distinct test in ``tests``
        numbers = np.empty(len(tests), dtype=np.int64)
        for position, test in enumerate(tests):
            key = test.key()
            number = self._find(key, firsts)
            if number is None:
                number = len(firsts)
                self._add(key, number)
                firsts.append(position)
            numbers[position] = number
        self.count = len(firsts)
        # None where every test is distinct: the position is the number.
        self._numbers = None if self.count == len(tests) else numbers
        self._firsts = None if self._numbers is None else np.array(firsts, dtype=np.int64)

    def _find(self, key: str, firsts: Sequence[int] | None = None) -> int | None:
        if not self._keyed:
            self._keyed = True
            for position, test in enumerate(self.tests):
                self._add(test.key(), position)
        number = self._by_digest.get(_digest(key))
        if number is None:
            return None
        if self.test(number, firsts).key() == key:
            return number
        return self._shared.get(key)

    def _add(self, key: str, number: int) -> None:
        digest = _digest(key)
        if digest in self._by_digest:
            self._shared[key] = number
        else:
            self._by_digest[digest] = number

    def number(self, key: str) -> int | None:
        """The number of the test with this key, None when it is not among the tests."""
        return self._find(key)

    def forget_keys(self) -> None:
        """Drops the digests once no key is looked up any more (they are most of the
        index)."""
        self._by_digest, self._shared = {}, {}
        self._keyed = True

    def numbers(self) -> npt.NDArray[np.int64] | None:
        """The number of the test at each position, None when the position is the number."""
        return self._numbers

    def first(self, number: int) -> int:
        """The position of the test's first place in the tests."""
        return number if self._firsts is None else int(self._firsts[number])

    def number_at(self, position: int) -> int:
        return position if self._numbers is None else int(self._numbers[position])

    def test(self, number: int, firsts: Sequence[int] | None = None) -> PlannedTest:
        if firsts is not None:
            return self.tests[firsts[number]]
        return self.tests[number if self._firsts is None else int(self._firsts[number])]


class RowLines:
    """Where each distinct test's row is, as a line of a file, and what the table needs of it
    beside: its p-values and whether it failed."""

    def __init__(self, count: int, p_value_columns: Sequence[str]) -> None:
        self.offsets = np.full(count, -1, dtype=np.int64)  # -1: not finished
        self.lengths = np.zeros(count, dtype=np.int64)
        self.failed = np.zeros(count, dtype=np.bool_)
        self.p_values = {name: np.full(count, np.nan) for name in p_value_columns}

    def done(self, number: int) -> bool:
        return bool(self.offsets[number] >= 0)

    def note(self, number: int, row: Row, offset: int, length: int) -> None:
        self.offsets[number], self.lengths[number] = offset, length
        self.failed[number] = bool(row.get("error"))
        for name, values in self.p_values.items():
            value = row.get(name)
            values[number] = value if isinstance(value, float) else np.nan


class Spool:
    """An anonymous temporary file for the rows of a batch without a journal (removed with its
    last descriptor), written as the journal is: one line per test."""

    def __init__(self) -> None:
        folder = tempfile.gettempdir()
        self.path = f"a temporary file of the rows in {folder} (TMPDIR)"  # for messages
        fd, name = tempfile.mkstemp(prefix="nlgc-batch-", dir=folder)
        os.unlink(name)
        self.fd = fd
        self._size = 0
        self._waiting: list[bytes] = []
        self._waiting_size = 0

    def record(self, key: str, row: Row, flush: bool = True) -> tuple[int, int]:
        line = json.dumps({"key": key, "row": row}, ensure_ascii=False).encode()
        offset = self._size + self._waiting_size
        self._waiting.append(line + b"\n")
        self._waiting_size += len(line) + 1
        if flush:
            self.flush()
        return offset, len(line)

    def flush(self) -> None:
        if not self._waiting:
            return
        view = memoryview(b"".join(self._waiting))
        self._waiting.clear()
        self._waiting_size = 0
        try:
            while view:
                written = os.write(self.fd, view)
                self._size += written
                view = view[written:]
        except OSError as e:
            raise OSError(e.errno, e.strerror, self.path) from None


class BatchTable(Sequence["Row"]):
    """The rows of a batch in plan order, each read from its line when it is asked for, with
    its adjusted p-values, and the labels of its window."""

    def __init__(self, index: TestIndex, lines: RowLines, fd: int, table: Table, *,
                 with_dropped: bool, windowed: bool) -> None:
        self._index = index
        self._lines = lines
        self._fd = fd
        self._table = table
        self._with_dropped = with_dropped
        self._windowed = windowed
        self._adjusted = {f"{column}_{suffix}": values for column, found in
                          ((column, adjusted_p_values(values))
                           for column, values in lines.p_values.items())
                          for suffix, values in found.items()}
        weakref.finalize(self, os.close, fd)

    def __len__(self) -> int:
        return len(self._index.tests)

    def failed(self) -> int:
        """The number of rows with an error."""
        numbers = self._index.numbers()
        return int((self._lines.failed if numbers is None else self._lines.failed[numbers]).sum())

    @overload
    def __getitem__(self, position: int) -> Row: ...

    @overload
    def __getitem__(self, position: slice) -> list[Row]: ...

    def __getitem__(self, position: int | slice) -> Row | list[Row]:
        if isinstance(position, slice):
            return [self[i] for i in range(*position.indices(len(self)))]
        if position < 0:
            position += len(self)
        if not 0 <= position < len(self):
            raise IndexError("row index out of range")
        return self._row(position)

    def __iter__(self) -> Iterator[Row]:
        for position in range(len(self)):
            yield self._row(position)

    def _row(self, position: int) -> Row:
        number = self._index.number_at(position)
        length = int(self._lines.lengths[number])
        line = os.pread(self._fd, length, int(self._lines.offsets[number]))
        row = record_row(line)
        # Journals of earlier versions wrote an empty text where there is no error.
        row["error"] = row.get("error") or None
        for name, values in self._adjusted.items():
            value = float(values[number])
            row[name] = None if value != value else value  # NaN: no adjusted value
        if self._with_dropped:
            # A test that refuses missing values drops none.
            row.setdefault(rows.MISSING_FIELD, "refuse")
            row.setdefault(rows.DROPPED_FIELD, None if row["error"] else 0)
        window = self._index.test(number).window if self._windowed else None
        if window is not None:
            # Labels are not in the journal: they follow the table, as the windows do.
            start, window_length = window
            row.update(start=self._table.label(start),
                       end=self._table.label(start + window_length - 1))
        row["test"] = position + 1
        return row
