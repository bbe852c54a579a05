"""Writing the table of a batch as CSV or JSON lines. Floats are written as Python's repr,
the shortest text that reads back to the same double, so the same rows give the same bytes
on every machine."""

from __future__ import annotations

import csv
import io
import json
import os

FORMATS = ("csv", "jsonl")


def format_cell(value) -> str:
    if value is None:
        return ""
    if isinstance(value, float):
        return repr(value)  # 'nan', 'inf' and '-inf' included
    return str(value)


def render(rows: list[dict], columns, output_format: str = "csv", header: bool = True) -> str:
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


def write_atomically(path: str, text: str) -> None:
    """Replaces ``path`` only once the new text is whole on disk: a reader sees the old file
    or the new one, never a torn one."""
    directory = os.path.dirname(os.path.abspath(path))
    temporary = os.path.join(directory, f".{os.path.basename(path)}.{os.getpid()}.tmp")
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
