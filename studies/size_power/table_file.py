"""Rows as CSV text: floats as Python's repr (the shortest text that reads back to the same
double), missing values as empty cells; files replaced only once whole."""

from __future__ import annotations

import csv
import io
import os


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


def write_atomically(path: str, text: str) -> None:
    temporary = f"{path}.{os.getpid()}.tmp"
    try:
        with open(temporary, "w", encoding="utf-8", newline="") as f:
            f.write(text)
            f.flush()
            os.fsync(f.fileno())
        os.replace(temporary, path)
    except BaseException:
        if os.path.exists(temporary):
            os.unlink(temporary)
        raise


def read_rows(path: str) -> list[dict]:
    """The rows of a CSV file as dicts of text, in order."""
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f))
