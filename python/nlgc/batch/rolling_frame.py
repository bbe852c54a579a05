"""One test's rows of a windowed batch table in the form of nlgc.rolling's frame, for
nlgc.plot.rolling and for reading the link over time."""

from __future__ import annotations

import re
from typing import TYPE_CHECKING, Any

from .row import LIST_SEPARATOR, current_names, former_names_message

if TYPE_CHECKING:
    import pandas

_ISO_DATE = re.compile(r"\d{4}-\d{2}-\d{2}")


def rolling_frame(table: "pandas.DataFrame") -> "pandas.DataFrame":
    """The rows of one test of a batch run with windows (``pandas.read_csv`` of its output,
    or ``nlgc.batch.run``'s DataFrame, selected to one test), indexed by each window's last
    label (``end``, ISO dates read as dates) in time order, with the conditioning series as
    a tuple of names: the frame that ``nlgc.rolling`` returns for the same test.

    Raises:
        ValueError: for a table without windows, or with several tests over the same windows
            (select one test's rows first, by cause, effect, lags, transform, ...).
    """
    import pandas

    for column in ("start", "end", "cause", "effect"):
        if column not in table.columns:
            raise ValueError("the table has no window columns (start, end): it is not the "
                             "output of a batch with --window" if column in ("start", "end")
                             else f"the table has no column {column!r}")
    if len(table) == 0:
        raise ValueError("the table has no rows")
    windows = table[["start", "end"]].astype(str)
    if windows.duplicated().any():
        raise ValueError(
            f"the table holds {len(table)} rows over {len(windows.drop_duplicates())} windows: "
            f"more than one test; draw one test at a time: select its rows (e.g. "
            f"table[(table['cause'] == 'x') & (table['effect'] == 'y')], then by lags, "
            f"transform or missing) or run the batch for that test alone")
    frame = table.copy()
    renamed = current_names(frame.columns)
    if renamed:
        import warnings
        warnings.warn(former_names_message(renamed), FutureWarning, stacklevel=2)
        frame = frame.rename(columns=renamed)
    if "conditioning" in frame.columns:
        frame["conditioning"] = [_names(cell) for cell in frame["conditioning"]]
    for column in ("start", "end"):
        frame[column] = _dates_if_dates(frame[column])
    frame = frame.set_index("end")
    if "test" in frame.columns:
        frame = frame.sort_values("test", kind="stable")
    return frame


def _names(cell: Any) -> tuple[str, ...]:
    if not isinstance(cell, str) or not cell:  # empty, or NaN as pandas reads an empty cell
        return ()
    return tuple(cell.split(LIST_SEPARATOR))


def _dates_if_dates(labels: "pandas.Series[Any]") -> "pandas.Series[Any]":
    import pandas
    if all(isinstance(label, str) and _ISO_DATE.match(label) for label in labels):
        try:
            return pandas.to_datetime(labels)
        except (ValueError, TypeError):
            pass
    return labels
