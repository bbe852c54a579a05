"""Writing the table of a batch as CSV or JSON lines. Floats are written as Python's repr,
the shortest text that reads back to the same double, so the same rows give the same bytes
on every machine."""

from __future__ import annotations

import csv
import io
import json
import re
from typing import TYPE_CHECKING, Iterator, Literal, Sequence, TypedDict

from .._output_file import write_atomically as write_atomically

if TYPE_CHECKING:
    from .row import Cell, Row

FORMATS = ("csv", "jsonl")


class ExactReadCsvArguments(TypedDict, total=False):
    # Typed key by key, so that pandas.read_csv(path, **arguments) type-checks.
    float_precision: Literal["round_trip"]


def exact_read_csv_arguments() -> ExactReadCsvArguments:
    """The keyword arguments of ``pandas.read_csv`` that read every number of a table written
    here to the double it was written from. The default parser of pandas before 3.1 (3.0
    included) reads some of them one unit in the last place away, its round-trip parser
    does not; pandas 3.1 reads every one exactly by default and deprecates the argument."""
    import pandas
    version = re.match(r"(\d+)\.(\d+)", pandas.__version__)
    if version is not None and (int(version[1]), int(version[2])) >= (3, 1):
        return ExactReadCsvArguments()
    return ExactReadCsvArguments(float_precision="round_trip")


def format_cell(value: Cell) -> str:
    if value is None:
        return ""
    if isinstance(value, float):
        return repr(value)  # 'nan', 'inf' and '-inf' included
    return str(value)


def render(rows: Sequence[Row], columns: Sequence[str], output_format: str = "csv",
           header: bool = True) -> str:
    """The whole table as text; in JSON lines a missing value is null, and NaN and the
    infinities are written NaN, Infinity and -Infinity as Python's json module reads them.
    ``header``: the CSV header row (JSON lines have none)."""
    buffer = io.StringIO()
    if output_format == "csv":
        writer = csv.writer(buffer, lineterminator="\n")
        if header:
            writer.writerow(columns)
        for row in rows:
            writer.writerow([format_cell(row.get(name)) for name in columns])
    elif output_format == "jsonl":
        for row in rows:
            buffer.write(json.dumps({name: row.get(name) for name in columns},
                                    ensure_ascii=False) + "\n")
    else:
        raise ValueError(f"output format {output_format!r} is not one of {', '.join(FORMATS)}")
    return buffer.getvalue()


def render_pieces(rows: Sequence[Row], columns: Sequence[str], output_format: str = "csv",
                  rows_per_piece: int = 500) -> Iterator[str]:
    """The text of ``render`` in pieces of ``rows_per_piece`` rows, so that a large table is
    never held whole: the same bytes once joined."""
    for start in range(0, max(len(rows), 1), rows_per_piece):
        yield render(rows[start:start + rows_per_piece], columns, output_format,
                     header=start == 0)
