"""Reading the data of a batch: one CSV table, or the programs' one-series files."""

from __future__ import annotations

import csv
import io
import os
import re

import numpy as np
import numpy.typing as npt

from .._series import time_disorder
from .table import Table

_HEX = re.compile(r"[+-]?0[xX]")
_ISO_DATE = re.compile(r"\d{4}-\d{2}-\d{2}")  # an index column of dates, as rolling_frame reads it
TABLE_SUFFIXES = (".csv", ".tsv")
# Read in place of the comma when the header row has none of it.
_OTHER_DELIMITERS = (("\t", "tab"), (";", "semicolon"))


def read_inputs(paths: list[str], input_format: str = "auto",
                index: str | None = None, blank_is_missing: bool = False) -> Table:
    """One CSV file (header row, one column per series) or several one-series files, named
    by their file names' stems. ``input_format`` is "csv", "series" or "auto" (a single file
    whose name ends in .csv or .tsv is a table). ``index``: the CSV column that labels the
    rows (dates, say), read as text and left out of the series. ``blank_is_missing``: a
    blank CSV cell is a missing value (NaN), as pandas writes one, not an error of its
    column. Raises OSError and ValueError with the file's name."""
    if not paths:
        raise ValueError("no input files")
    if input_format == "auto":
        input_format = "csv" if len(paths) == 1 and paths[0].lower().endswith(
            TABLE_SUFFIXES) else "series"
    if input_format == "csv":
        if len(paths) != 1:
            raise ValueError("a batch reads one CSV table at a time")
        return read_csv_table(paths[0], index, blank_is_missing)
    if input_format == "series":
        if index is not None:
            raise ValueError("an index column is a column of a CSV table; one-series files "
                             "have none")
        return read_series_files(paths)
    raise ValueError(f"input format {input_format!r} is not one of auto, csv, series")


def parse_number(text: str) -> float:
    """A number as the programs read it (C's strtod): decimals, exponents, inf, nan, and
    hexadecimal floats. Raises ValueError for anything else."""
    if "_" in text:  # Python's float() takes 1_000, strtod does not
        raise ValueError(text)
    if _HEX.match(text):
        return float.fromhex(text)
    return float(text)


def read_csv_table(path: str, index: str | None = None,
                   blank_is_missing: bool = False) -> Table:
    """A table with a header row. An unnamed first header cell (as pandas writes a frame with
    its index) names an index column, which is left out, as is the column named ``index``;
    either labels the rows. The cells are separated by commas, or by tabs or semicolons when
    the header row holds no comma."""
    text = _text_of(path)
    first_line = text.split("\n", 1)[0]
    delimiter = ","
    if "," not in first_line:
        delimiter = next((d for d, _ in _OTHER_DELIMITERS if d in first_line), ",")
    with io.StringIO(text, newline="") as f:
        rows = csv.reader(f, delimiter=delimiter)
        try:
            header = next(rows)
        except StopIteration:
            raise ValueError(f"{path}: the file is empty; it needs a header row") from None
        except csv.Error as e:
            raise ValueError(f"{path}: row 1: {e}") from None
        names = tuple(name.strip() for name in header)
        skip_index = len(names) > 1 and not names[0]
        if skip_index:
            names = names[1:]
        for number, name in enumerate(names, 1 + skip_index):
            if not name:
                raise ValueError(f"{path}: column {number} of the header has no name")
        if all(_is_number(name) for name in names):
            raise ValueError(f"{path}: the first row looks like data: add a header row")
        if len(set(names)) != len(names):
            twice = sorted({n for n in names if names.count(n) > 1})
            raise ValueError(f"{path}: the header names column {', '.join(twice)} twice")
        label_column: int | None = 0 if skip_index else None
        if index is not None:
            if index not in names:
                raise ValueError(f"{path}: no column named {index!r} to label the rows "
                                 f"(columns: {', '.join(names)})")
            label_column = names.index(index) + skip_index
            names = tuple(name for name in names if name != index)
        labels: list[str] = []
        values: list[list[float]] = [[] for _ in names]
        errors: dict[str, str] = {}
        row_number = 1
        row_count = 0
        try:
            for row_number, row in enumerate(rows, 2):
                if not row:
                    continue  # an empty line, as at the end of many files
                width = len(names) + skip_index + (index is not None)
                if len(row) != width:
                    raise ValueError(f"{path}: row {row_number} has {len(row)} "
                                     f"cells, the header has {width}"
                                     + _delimiter_hint(row[skip_index:], delimiter))
                row_count += 1
                if label_column is not None:
                    labels.append(row[label_column].strip())
                    row = row[:label_column] + row[label_column + 1:]
                for column, (name, cell) in enumerate(zip(names, row)):
                    if name in errors:
                        continue
                    text = cell.strip()
                    if not text and blank_is_missing:
                        values[column].append(float("nan"))
                        continue
                    if not text:
                        errors[name] = f"{path}: row {row_number}, column {name}: blank cell"
                        continue
                    try:
                        values[column].append(parse_number(text))
                    except ValueError:
                        errors[name] = (f"{path}: row {row_number}, column {name}: "
                                        f"{text!r} is not a number")
        except csv.Error as e:
            raise ValueError(f"{path}: row {row_number + 1}: {e}") from None
    if label_column is not None:
        _check_date_order(path, f"column {index}" if index else "the index column", labels)
    series = {name: np.array(column, dtype=np.float64)
              for name, column in zip(names, values) if name not in errors}
    return Table(names, series, errors, tuple(labels) if label_column is not None else None,
                 row_count)


def _check_date_order(path: str, column: str, labels: list[str]) -> None:
    """Labels that are all ISO dates must run forward, as the library asks of a pandas index
    of times: the rows are tested in the file's order, as consecutive observations."""
    if not labels or not all(_ISO_DATE.match(label) for label in labels):
        return
    import pandas
    try:
        dates = pandas.DatetimeIndex(pandas.to_datetime(labels))
    except (ValueError, TypeError):  # not dates after all, or of several time zones
        return
    disorder = time_disorder(dates)
    if disorder is not None:
        at = disorder[0]
        raise ValueError(
            f"{path}: {column}: the date {labels[at]} of row {at + 2} does not come after "
            f"{labels[at - 1]}; the rows are tested in the file's order, as consecutive "
            "observations: sort the file by date first, oldest first, one row per date")


def _text_of(path: str) -> str:
    """The file as text: UTF-8 (with or without its byte order mark); anything else is
    refused with the line where it is not UTF-8."""
    with open(path, "rb") as f:
        content = f.read()
    if content.startswith((b"\xff\xfe", b"\xfe\xff")):
        raise ValueError(f"{path}: the file is UTF-16 text; save it as UTF-8")
    try:
        return content.decode("utf-8-sig")
    except UnicodeDecodeError as e:
        line = content.count(b"\n", 0, e.start) + 1
        raise ValueError(f"{path}: line {line}: byte 0x{content[e.start]:02x} is not UTF-8 "
                         f"text; save the file as UTF-8") from None


def _is_number(text: str) -> bool:
    try:
        parse_number(text)
    except ValueError:
        return False
    return True


def _delimiter_hint(row: list[str], delimiter: str) -> str:
    found = [name for d, name in _OTHER_DELIMITERS + ((",", "comma"),)
             if d != delimiter and any(d in cell for cell in row)]
    return f" (its cells hold a {found[0]}: is that the separator?)" if found else ""


def read_series_files(paths: list[str]) -> Table:
    names = tuple(os.path.splitext(os.path.basename(p))[0] for p in paths)
    if len(set(names)) != len(names):
        raise ValueError(f"two input files have the same name stem: {', '.join(names)}")
    series: dict[str, npt.NDArray[np.float64]] = {}
    errors: dict[str, str] = {}
    for name, path in zip(names, paths):
        values = _read_one_series(path)
        if isinstance(values, str):
            errors[name] = values
        else:
            series[name] = values
    return Table(names, series, errors)


def _read_one_series(path: str) -> npt.NDArray[np.float64] | str:
    """The file's numbers, or what is wrong with it. A byte order mark that starts the file
    is no value, as for the programs and the CSV reader."""
    values = []
    with open(path, encoding="utf-8-sig", errors="surrogateescape") as f:
        for line_number, line in enumerate(f, 1):
            for word in line.split():
                try:
                    values.append(parse_number(word))
                except ValueError:
                    return (f"{path}: line {line_number}, value {len(values) + 1}: "
                            f"{word!r} is not a number")
    return np.array(values, dtype=np.float64)
