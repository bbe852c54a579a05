"""The journal of a batch: one line per finished test, appended and flushed as the test
completes, so that an interrupted batch can resume with what is missing.

The first line names the data (a digest of the table and of each column) and outlines the
plan (the values of each setting); each further line holds a test's key and its row. The
batch that writes a journal holds an exclusive lock on it for its whole run, so that a second
batch on the same journal is refused rather than interleaving its lines. A process killed
while writing can leave a last line without its line end: that line is dropped (cut from the
file) when the journal is resumed, and its test runs again."""

from __future__ import annotations

import dataclasses
import fcntl
import io
import json
import os
import tempfile
import time
import warnings
from typing import TYPE_CHECKING, BinaryIO, Callable, Iterable, Sequence

from . import row as rows
from .plan import PlannedTest
from .row import current_names, former_names_message

if TYPE_CHECKING:
    from .row import Row
    from .table import Table

FORMAT = 1
# A test found in a journal: its key, its row, the offset and length of its line.
OnRecord = Callable[[str, "Row", int, int], None]
_SYNC_INTERVAL = 1.0  # seconds between fsyncs: every line is flushed, the disk is synced less
_LAG_FIELDS = ("lag_cause", "lag_effect", "lag_conditioning")  # outlined as one setting, lags
_OUTLINED = ("cause", "effect", "conditioning", "lags", "transform", "bandwidth",
             "sharpening_bandwidth", "sharpening", "variance_lags", "surrogates", "neighbours",
             "seed", "missing", "window")
# ... and after them any other field of a test, in its order.
_SETTINGS = _OUTLINED + tuple(field.name for field in dataclasses.fields(PlannedTest)
                              if field.name not in _OUTLINED + _LAG_FIELDS)
# Settings that journals of plans without them do not record: there they hold this value.
_IMPLIED = {"missing": "refuse", "window": None, "neighbourhood": rows.FORMER_NEIGHBOURHOOD}


# The fields that tests gained after journals were first written (those with a default), with
# the value that a test of an older journal has: a test at that value keys without the field,
# as it did then, so that older journals still resume.
_LATER_FIELDS = {field.name: field.default for field in dataclasses.fields(PlannedTest)
                 if field.default is not dataclasses.MISSING}
# Journals written before the neighbourhood could be chosen hold the nearest one's surrogates:
# a test of the adaptive one (the default now) must not take their rows.
_LATER_FIELDS["neighbourhood"] = rows.FORMER_NEIGHBOURHOOD
_KEY_FIELDS = tuple(field.name for field in dataclasses.fields(PlannedTest)
                    if field.name not in _LATER_FIELDS)


def _setting(test: PlannedTest, name: str) -> object:
    # Without surrogates the neighbourhood is moot: recorded as journals before it have it.
    if name == "neighbourhood" and test.surrogates == 0:
        return rows.FORMER_NEIGHBOURHOOD
    return getattr(test, name)


def record_key(test: PlannedTest) -> str:
    """A canonical text of the test, the same in every process: the key of its record."""
    fields: dict[str, object] = {name: getattr(test, name) for name in _KEY_FIELDS}
    for name, earlier in _LATER_FIELDS.items():
        value = _setting(test, name)
        if value != earlier:
            fields[name] = list(value) if isinstance(value, tuple) else value
    return json.dumps(fields, sort_keys=True, separators=(",", ":"))


def plan_outline(tests: Iterable[PlannedTest]) -> dict[str, list[object]]:
    """The distinct values of each setting over ``tests``, as JSON values in sorted order."""
    values: dict[str, dict[object, object]] = {name: {} for name in _SETTINGS}
    from .grid import PlannedTests
    if isinstance(tests, PlannedTests) and len(tests) > 0:
        settings = tests.setting_values()
        if tests.surrogates == 0:
            settings["neighbourhood"] = [rows.FORMER_NEIGHBOURHOOD]
        for name, given in settings.items():
            for value in given:
                values[name].setdefault(_typed(value), value)
        tests = ()
    for test in tests:
        fields = {name: _setting(test, name) for name in _SETTINGS if name != "lags"}
        fields["lags"] = (test.lag_cause, test.lag_effect, test.lag_conditioning)
        for name, value in fields.items():
            # Each distinct value is written as JSON once (1, 1.0 and True stay apart).
            values[name].setdefault(_typed(value), value)
    return {name: [json.loads(text) for text in sorted({json.dumps(v) for v in found.values()})]
            for name, found in values.items()}


def _typed(value: object) -> object:
    if isinstance(value, (tuple, list)):
        return tuple(_typed(item) for item in value)
    return type(value), value


def header(table: Table, tests: Iterable[PlannedTest]) -> dict[str, object]:
    outline = {name: values for name, values in plan_outline(tests).items()
               if name not in _IMPLIED or values != [_IMPLIED[name]]}
    return {"nlgc_batch_journal": FORMAT, "data": table.fingerprint(),
            "columns": table.column_fingerprints(), "plan": outline}


def read_journal(path: str, table: Table, tests: Sequence[PlannedTest],
                 repair: bool = False) -> dict[str, Row]:
    """The rows recorded in ``path`` by test key ({} when there is no journal), without
    changing the file. Refuses a journal of other data, of a plan that shares no test with
    ``tests``, or with a damaged line before its end (unless ``repair``: those lines are left
    out)."""
    try:
        with open(path, "rb") as f:
            content = f.read()
    except FileNotFoundError:
        return {}
    return _parse(path, content, table, tests, repair)[0]


def _parse(path: str, content: bytes, table: Table, tests: Sequence[PlannedTest],
           repair: bool) -> tuple[dict[str, Row], list[bytes], bool]:
    """(records, the lines to keep, whether any line is left out)."""
    records: dict[str, Row] = {}
    kept: list[bytes] = []

    def keep(line: bytes, key: str | None, row: Row | None) -> None:
        kept.append(line)
        if key is not None and row is not None:
            records[key] = row

    dropped = _scan(path, io.BytesIO(content), table, tests, repair, keep)
    return records, kept, dropped


def _scan(path: str, source: BinaryIO, table: Table, tests: Sequence[PlannedTest],
          repair: bool, keep: Callable[[bytes, str | None, Row | None], None]) -> bool:
    """Reads the journal from ``source`` one line at a time and calls ``keep(line, key, row)``
    for each line to keep, in order, without its line end (the header with key and row None);
    returns whether any line is left out: a torn last line, or damaged lines with repair."""
    dropped = False
    former: dict[str, str] = {}
    for number, line in enumerate(source, 1):
        if not line.endswith(b"\n"):
            dropped = True  # the text after the last line end: a write that was cut
            break
        line = line[:-1]
        try:
            record = json.loads(line)
        except ValueError:
            record = None
        if number == 1:
            if not (isinstance(record, dict) and record.get("nlgc_batch_journal") == FORMAT
                    and _typed_header(record)):
                raise ValueError(f"{path} is not a batch journal")
            _check_header(path, record, table, tests)
            keep(line, None, None)
        elif not (isinstance(record, dict) and isinstance(record.get("key"), str)
                  and isinstance(record.get("row"), dict) and _typed_row(record["row"])):
            if not repair:
                raise ValueError(
                    f"{path}: line {number} is damaged; delete that line (--resume then runs "
                    f"its test again) or run again with --repair, which drops every damaged "
                    f"line")
            dropped = True
        else:
            row = record["row"]
            renamed = current_names(row)
            if renamed:
                former.update(renamed)
                row = {renamed.get(name, name): value for name, value in row.items()}
            keep(line, record["key"], _with_neighbourhood(row))
    if former:
        warnings.warn(f"{path}: {former_names_message(former)}", FutureWarning, stacklevel=4)
    return dropped


def record_row(line: bytes) -> Row:
    """The row of a journal line that a scan kept, under the current column names."""
    row: Row = json.loads(line)["row"]
    renamed = current_names(row)
    return _with_neighbourhood(
        {renamed.get(name, name): value for name, value in row.items()} if renamed else row)


def _with_neighbourhood(row: Row) -> Row:
    """A recorded row with surrogates, with the neighbourhood that rows recorded before its
    column had."""
    if row.get("perm_surrogates") is not None and "perm_neighbourhood" not in row:
        row = dict(row, perm_neighbourhood=rows.FORMER_NEIGHBOURHOOD)
    return row


# The kind of each cell of a recorded row, by column (the former names too); cells of other
# columns are not read.
_INTEGER_CELLS = frozenset(rows.INTEGER_FIELDS) | {
    old for old, new in rows.FORMER_NAMES.items() if new in rows.INTEGER_FIELDS}
_TEXT_CELLS = frozenset(rows.TEXT_FIELDS)
_NUMBER_CELLS = frozenset(rows.RESULT_FIELDS + rows.PERMUTATION_FIELDS) - _INTEGER_CELLS - _TEXT_CELLS


def _typed_row(row: dict[str, object]) -> bool:
    """Whether every cell of a recorded row holds what its column holds (or nothing): a
    line that does not is damaged."""
    for name, value in row.items():
        if value is None:
            continue
        if name in _INTEGER_CELLS:
            if isinstance(value, bool) or not isinstance(value, int):
                return False
        elif name in _NUMBER_CELLS:
            if isinstance(value, bool) or not isinstance(value, (int, float)):
                return False
        elif name in _TEXT_CELLS and not isinstance(value, str):
            return False
    return True


def _typed_header(header: dict[str, object]) -> bool:
    """Whether the first line's digest is a text and its outline lists each setting's
    values (journals without an outline are older)."""
    outline = header.get("plan")
    return isinstance(header.get("data"), str) and (
        not isinstance(outline, dict) or all(isinstance(v, list) for v in outline.values()))


def _check_header(path: str, recorded: dict[str, object], table: Table,
                  tests: Iterable[PlannedTest]) -> None:
    if recorded.get("data") != table.fingerprint():
        raise ValueError(f"{path} was written for other data ({_data_difference(recorded, table)}); "
                         f"remove it to start afresh, or give the data it was written for")
    outline = recorded.get("plan")
    if not isinstance(outline, dict):
        return
    wanted = plan_outline(tests)
    for name in _SETTINGS:
        recorded_values = outline.get(name, [_IMPLIED[name]] if name in _IMPLIED else None)
        if recorded_values is None or not wanted[name]:
            continue
        there = {json.dumps(v) for v in recorded_values}
        if there.isdisjoint(json.dumps(v) for v in wanted[name]):
            raise ValueError(
                f"{path} was written for another plan: {name} {_values(recorded_values, name)} "
                f"there, {_values(wanted[name], name)} here; widen the plan to hold the "
                f"journal's, or remove the journal to start afresh")


def _data_difference(recorded: dict[str, object], table: Table) -> str:
    columns = recorded.get("columns")
    if not isinstance(columns, dict):
        return "its digest differs"
    here = table.column_fingerprints()
    parts = []
    for what, names in (
            ("other values in", [n for n in here if n in columns and columns[n] != here[n]]),
            ("new", [n for n in here if n not in columns]),
            ("missing", [n for n in columns if n not in here])):
        if names:
            noun = "column" if len(names) == 1 else "columns"
            parts.append(f"{what} {noun} {', '.join(names)}")
    return "; ".join(parts) or "the columns come in another order"


def _values(values: list[object], name: str = "") -> str:
    none = "none" if name == "window" else "default"  # a window [first row, length]
    shown = ", ".join(none if v is None else json.dumps(v) for v in values[:4])
    return shown + (", ..." if len(values) > 4 else "")


class JournalWriteError(OSError):
    """A journal line that could not be written (a full disk, say): the journal is cut back
    to its last whole line, so that it resumes with every test it names."""


class JournalWriter:
    """The journal of a running batch: opened for append and locked until ``close``.
    ``resume``: keep (and return in ``records``) what it holds; otherwise start it afresh.
    Writes go straight to the file (no buffer that a failed write would leave half full)."""

    def __init__(self, path: str, table: Table, tests: Sequence[PlannedTest], resume: bool,
                 repair: bool = False, on_record: OnRecord | None = None) -> None:
        """``on_record``: with ``resume``, called as ``on_record(key, row, offset, length)`` for
        each test the journal holds (its line's place in the file as it then stands), which
        then are not kept in ``records``."""
        self.path = path
        self._file = open(path, "a+b", buffering=0)
        try:
            fcntl.flock(self._file.fileno(), fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            self._file.close()
            raise ValueError(f"{path} is in use by another batch that is running now; wait "
                             f"for it to end, or give this batch another --journal") from None
        self._size = 0  # the bytes of whole lines; a failed write is cut back to it
        self._failed: OSError | None = None
        self._waiting: list[bytes] = []
        self._waiting_size = 0
        try:
            self.records: dict[str, Row] = {}
            if resume:
                self._resume(table, tests, repair, on_record)
            else:
                self._file.truncate(0)
            if self._size == 0:
                self._write(json.dumps(header(table, tests)).encode() + b"\n")
        except BaseException:
            self._file.close()
            raise
        self._synced = time.monotonic()

    def _resume(self, table: Table, tests: Sequence[PlannedTest], repair: bool,
                on_record: OnRecord | None) -> None:
        kept_size = 0

        def keep(line: bytes, key: str | None, row: Row | None) -> None:
            nonlocal kept_size
            if key is not None and row is not None:
                if on_record is None:
                    self.records[key] = row
                else:
                    on_record(key, row, kept_size, len(line))
            kept_size += len(line) + 1

        with open(self.path, "rb") as source:
            dropped = _scan(self.path, source, table, tests, repair, keep)
        if dropped and repair:  # damaged lines anywhere: the kept ones written again
            with tempfile.TemporaryFile(dir=os.path.dirname(os.path.abspath(self.path))) as copy:
                def copied(line: bytes, key: str | None, row: Row | None) -> None:
                    copy.write(line + b"\n")

                with open(self.path, "rb") as source:
                    _scan(self.path, source, table, tests, repair, copied)
                copy.seek(0)
                self._file.truncate(0)
                while block := copy.read(1 << 20):
                    self._write(block)
        elif dropped:  # a torn last line, cut off
            self._file.truncate(kept_size)
        self._size = self._file.seek(0, os.SEEK_END)

    def record(self, key: str, row: Row, flush: bool = True) -> tuple[int, int]:
        """Appends the line of a finished test; ``flush``: hand it to the system now (else
        with the next ``flush``, as one write for a group of tests). Returns where the line
        goes in the file: its offset and its length without the line end."""
        line = json.dumps({"key": key, "row": row}, ensure_ascii=False).encode()
        offset = self._size + self._waiting_size
        self._waiting.append(line + b"\n")
        self._waiting_size += len(line) + 1
        if flush:
            self.flush()
        return offset, len(line)

    def flush(self) -> None:
        if self._waiting:
            data = b"".join(self._waiting)
            self._waiting.clear()
            self._waiting_size = 0
            self._write(data)
        now = time.monotonic()
        if now - self._synced >= _SYNC_INTERVAL:
            self._sync()
            self._synced = now

    def _write(self, data: bytes) -> None:
        if self._failed is not None:
            raise self._failed
        view = memoryview(data)
        try:
            while view:
                written = self._file.write(view)
                view = view[written or 0:]
        except OSError as e:
            self._fail(e)
        self._size += len(data)

    def _sync(self) -> None:
        if self._failed is None:
            try:
                os.fsync(self._file.fileno())
            except OSError as e:
                self._fail(e)

    def _fail(self, error: OSError) -> None:
        try:  # the part of a line that fitted is dropped: it frees the space it took
            self._file.truncate(self._size)
        except OSError:
            pass  # a torn last line is dropped when the journal is resumed
        self._failed = JournalWriteError(error.errno, error.strerror, self.path)
        raise self._failed from None

    def close(self) -> None:
        if self._file.closed:
            return
        try:
            if self._failed is None:
                self.flush()
                self._sync()
        finally:
            self._file.close()  # and with it the lock

    def __enter__(self) -> JournalWriter:
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()
