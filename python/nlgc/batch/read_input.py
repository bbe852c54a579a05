"""Reading the data of a batch: one CSV table, or the programs' one-series files."""

from __future__ import annotations

import csv
import os
import re

import numpy as np

from .table import Table

_HEX = re.compile(r"[+-]?0[xX]")


def read_inputs(paths: list[str], input_format: str = "auto") -> Table:
    """One CSV file (header row, one column per series) or several one-series files, named
    by their file names' stems. ``input_format`` is "csv", "series" or "auto" (a single file
    whose name ends in .csv is a table). Raises OSError and ValueError with the file's name."""
    if not paths:
        raise ValueError("no input files")
    if input_format == "auto":
        input_format = "csv" if len(paths) == 1 and paths[0].lower().endswith(".csv") else "series"
    if input_format == "csv":
        if len(paths) != 1:
            raise ValueError("a batch reads one CSV table at a time")
        return read_csv_table(paths[0])
    if input_format == "series":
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


def read_csv_table(path: str) -> Table:
    with open(path, newline="", encoding="utf-8-sig") as f:
        rows = csv.reader(f)
        try:
            header = next(rows)
        except StopIteration:
            raise ValueError(f"{path}: the file is empty; it needs a header row") from None
        except csv.Error as e:
            raise ValueError(f"{path}: row 1: {e}") from None
        names = tuple(name.strip() for name in header)
        for number, name in enumerate(names, 1):
            if not name:
                raise ValueError(f"{path}: column {number} of the header has no name")
        if len(set(names)) != len(names):
            twice = sorted({n for n in names if names.count(n) > 1})
            raise ValueError(f"{path}: the header names column {', '.join(twice)} twice")
        values: list[list[float]] = [[] for _ in names]
        errors: dict[str, str] = {}
        row_number = 1
        try:
            for row_number, row in enumerate(rows, 2):
                if not row:
                    continue  # an empty line, as at the end of many files
                if len(row) != len(names):
                    raise ValueError(f"{path}: row {row_number} has {len(row)} cells, "
                                     f"the header has {len(names)}")
                for column, (name, cell) in enumerate(zip(names, row)):
                    if name in errors:
                        continue
                    text = cell.strip()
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
    series = {name: np.array(column, dtype=np.float64)
              for name, column in zip(names, values) if name not in errors}
    return Table(names, series, errors)


def read_series_files(paths: list[str]) -> Table:
    names = tuple(os.path.splitext(os.path.basename(p))[0] for p in paths)
    if len(set(names)) != len(names):
        raise ValueError(f"two input files have the same name stem: {', '.join(names)}")
    series, errors = {}, {}
    for name, path in zip(names, paths):
        values, error = _read_one_series(path)
        if error is None:
            series[name] = values
        else:
            errors[name] = error
    return Table(names, series, errors)


def _read_one_series(path: str) -> tuple[np.ndarray | None, str | None]:
    values = []
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        for line_number, line in enumerate(f, 1):
            for word in line.split():
                try:
                    values.append(parse_number(word))
                except ValueError:
                    return None, (f"{path}: line {line_number}, value {len(values) + 1}: "
                                  f"{word!r} is not a number")
    return np.array(values, dtype=np.float64), None
