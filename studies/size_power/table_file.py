"""Rows as CSV text, as the batch runner writes its table (floats as Python's repr, the
shortest text that reads back to the same double; missing values as empty cells), and files
replaced as it replaces its output: whole or not at all."""

from __future__ import annotations

import csv

from nlgc.batch import render, write_atomically

__all__ = ["csv_text", "read_rows", "write_atomically"]


def csv_text(rows, columns, header: bool = True) -> str:
    return render(rows, columns, "csv", header=header)


def read_rows(path: str) -> list[dict]:
    """The rows of a CSV file as dicts of text, in order."""
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f))
