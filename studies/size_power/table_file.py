"""Rows as CSV text: floats as Python's repr (the shortest text that reads back to the same
double), missing values as empty cells; files replaced only once whole."""

from __future__ import annotations

import csv
import io

# Files are replaced as the batch runner replaces its output: whole or not at all.
from nlgc.batch.output_format import write_atomically  # noqa: F401


def cell_text(value) -> str:
    if value is None:
        return ""
    if isinstance(value, float):
        return repr(value)
    return str(value)


def csv_text(rows, columns, header: bool = True) -> str:
    buffer = io.StringIO()
    writer = csv.writer(buffer, lineterminator="\n")
    if header:
        writer.writerow(columns)
    for row in rows:
        writer.writerow([cell_text(row.get(name)) for name in columns])
    return buffer.getvalue()


def read_rows(path: str) -> list[dict]:
    """The rows of a CSV file as dicts of text, in order."""
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f))
