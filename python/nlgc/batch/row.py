"""The row of one test in the batch's table: what was tested and what came out."""

from __future__ import annotations

import re
from typing import TYPE_CHECKING, Any, Iterable, Mapping, Sequence, Union

from .plan import PlannedTest

if TYPE_CHECKING:
    from nlgc import PermutationResult, TestResult

# A cell of the table: a count, a number, a text, or None where there is nothing (the test
# failed, or the column is not its kind's).
Cell = Union[int, float, str, None]
Row = dict[str, Cell]

SPEC_FIELDS = ("cause", "effect", "conditioning", "lag_cause", "lag_effect",
               "lag_conditioning", "transform")
# The result's fields, under the names of TestResult.as_dict (which prefixes the fields of
# its PermutationResult with perm_).
RESULT_FIELDS = ("n", "d", "bandwidth", "sharpening_bandwidth", "variance_lags",
                 "T2", "T2_z", "p_T2", "HJ", "HJ_z", "p_HJ")
PERMUTATION_FIELDS = tuple("perm_" + name for name in (
    "surrogates", "neighbours", "seed", "neighbourhood", "p_T2", "p_HJ", "T2_mean", "T2_sd", "HJ_mean", "HJ_sd"))
STATUS_FIELDS = ("flags", "error")
WINDOW_FIELDS = ("start", "end")  # the labels of a window's first and last row
# In batches that drop missing values: the rule of each test and what it left out.
MISSING_FIELD = "missing"
DROPPED_FIELD = "dropped"
ADJUSTED_FIELDS = ("p_T2_bh", "p_T2_holm", "p_HJ_bh", "p_HJ_holm")
PERMUTATION_ADJUSTED_FIELDS = ("perm_p_T2_bh", "perm_p_T2_holm", "perm_p_HJ_bh",
                               "perm_p_HJ_holm")

# Columns of whole numbers (pandas' nullable Int64 in a DataFrame: a failed test has none).
INTEGER_FIELDS = ("test", "lag_cause", "lag_effect", "n", "dropped", "d", "variance_lags",
                  "perm_surrogates", "perm_neighbours", "perm_seed")
TEXT_FIELDS = SPEC_FIELDS[:3] + ("lag_conditioning", "transform", MISSING_FIELD) + \
    STATUS_FIELDS + ("perm_neighbourhood",)
# Rows of tables and journals written before the surrogates had a choice of neighbourhood
# hold the nearest one's.
FORMER_NEIGHBOURHOOD = "nearest"

# The columns of tables written before the batch took the result's names, by their names now.
# Tables and journals with them are still read, for one release, with a deprecation message.
FORMER_NAMES = {"K": "variance_lags", "surrogates": "perm_surrogates",
                "neighbours": "perm_neighbours", "seed": "perm_seed"}

# Several names in one cell: conditioning series, their lags, flags (which hold commas).
LIST_SEPARATOR = ";"


def columns(with_permutation: bool, windowed: bool = False,
            with_dropped: bool = False) -> tuple[str, ...]:
    """The columns of the output, in order; the rule for missing values and the window's
    labels after what was tested, and the dropped count after n, only in batches that have
    them."""
    names: tuple[str, ...] = ("test",) + SPEC_FIELDS + ((MISSING_FIELD,) if with_dropped else ()) + (
        WINDOW_FIELDS if windowed else ()) + RESULT_FIELDS
    if with_dropped:
        index = names.index("n") + 1
        names = names[:index] + (DROPPED_FIELD,) + names[index:]
    if with_permutation:
        names += PERMUTATION_FIELDS
    names += STATUS_FIELDS + ADJUSTED_FIELDS
    if with_permutation:
        names += PERMUTATION_ADJUSTED_FIELDS
    return names


def result_row(test: PlannedTest, result: TestResult) -> Row:
    """The fields of a finished test (an ``nlgc.test`` result, or one whose permutation
    summary is given separately as ``result.permutation``)."""
    row = _empty_row(test)
    values = result.as_dict()
    row.update({name: _plain(name, values[name]) for name in RESULT_FIELDS})
    row["flags"] = LIST_SEPARATOR.join(result.flags)
    if test.missing != "refuse":
        row[DROPPED_FIELD] = int(result.dropped)
    if test.surrogates > 0 and result.permutation is not None:
        row.update({name: _plain(name, values[name]) for name in PERMUTATION_FIELDS})
    return row


def library_row(test: PlannedTest, native: Any, labels: Sequence[str]) -> Row:
    """The row of a finished test from the library's own result (nlgc._native.Result), the
    same as result_row of the TestResult that nlgc.test makes of it; labels: the test's
    columns. A short test of a batch spends less in Python this way."""
    from .._flags import flags_of
    row = _empty_row(test)
    row.update(zip(RESULT_FIELDS, native.computed()))  # ints and floats already
    diagnostics = native.diagnostics
    # any() leaves persistence out, as the programs do; the table's flags column names it.
    if diagnostics.any() or any(series.persistent for series in diagnostics.series):
        row["flags"] = LIST_SEPARATOR.join(flags_of(diagnostics, labels))
    if test.missing != "refuse":
        row[DROPPED_FIELD] = int(native.dropped)
    if test.surrogates > 0:
        permutation = native.permutation
        if permutation is not None:
            row.update({name: _plain(name, getattr(permutation, name[len("perm_"):]))
                        for name in PERMUTATION_FIELDS})
    return row


def current_names(columns: Iterable[str]) -> dict[str, str]:
    """The former column names among ``columns``, each with its name now (none when a table
    has both spellings of a column)."""
    present = set(columns)
    return {old: new for old, new in FORMER_NAMES.items() if old in present and new not in present}


def former_names_message(renamed: Mapping[str, str]) -> str:
    """One line on the columns read under their former names."""
    pairs = ", ".join(f"{old} as {new}" for old, new in renamed.items())
    return (f"former column names, read as the current ones ({pairs}); they will not be read "
            f"in the next release")


def _plain(name: str, value: Any) -> Cell:
    if name == "perm_neighbourhood":
        return str(getattr(value, "name", value))  # the library's enum, or its name
    return int(value) if name in INTEGER_FIELDS else float(value)


def permutation_row(test: PlannedTest, result: TestResult,
                    permutation: PermutationResult) -> Row:
    """The row of a test whose surrogates ran apart from the observed statistics."""
    row = result_row(_without_surrogates(test), result)
    row["perm_surrogates"] = test.surrogates
    _add_permutation(row, permutation)
    return row


def error_row(test: PlannedTest, error: BaseException | str) -> Row:
    """The row of a test that could not run: its plan fields and the error, nothing else."""
    row = _empty_row(test)
    if isinstance(error, BaseException):
        error = error_text(test, error)
    row["error"] = error
    return row


# The library's names of a test's series: x, y, conditioning[0], ...
_SERIES_ARGUMENT = re.compile(r"\b(?:x|y|conditioning\[(\d+)\])(?=[: ]|$)")


def error_text(test: PlannedTest, error: BaseException) -> str:
    """The error of a test as its row gives it: its kind and the library's message, with the
    test's columns where the message names the series as arguments (x, y, conditioning[i]),
    e.g. "gas: 1000 values, but oil has 999"."""
    message = str(error)
    names = {"x": test.cause, "y": test.effect}

    def column(match: re.Match[str]) -> str:
        index = match.group(1)
        if index is None:
            return names[match.group(0)]
        return test.conditioning[int(index)] if int(index) < len(test.conditioning) \
            else match.group(0)
    # Only at the start (the argument the message is about) and after "but" (the series it
    # is measured against): elsewhere x and y may be the user's own words.
    head = _SERIES_ARGUMENT.match(message)
    if head is not None:
        message = column(head) + message[head.end():]
        message = re.sub(r"(?<=, but )x(?= has )", test.cause, message)
    return f"{type(error).__name__}: {message}"


def _empty_row(test: PlannedTest) -> Row:
    row: Row = dict.fromkeys(RESULT_FIELDS + STATUS_FIELDS)
    row.update(cause=test.cause, effect=test.effect,
               conditioning=LIST_SEPARATOR.join(test.conditioning),
               lag_cause=test.lag_cause, lag_effect=test.lag_effect,
               lag_conditioning=LIST_SEPARATOR.join(str(lag) for lag in test.lag_conditioning),
               transform=test.transform, flags="", error=None)
    if test.missing != "refuse":
        row.update({MISSING_FIELD: test.missing, DROPPED_FIELD: None})
    if test.surrogates > 0:
        row.update(dict.fromkeys(PERMUTATION_FIELDS))
        row.update(perm_surrogates=test.surrogates, perm_neighbours=test.neighbours,
                   perm_seed=test.seed, perm_neighbourhood=test.neighbourhood)
    return row


def _add_permutation(row: Row, permutation: PermutationResult) -> None:
    row.update({name: _plain(name, getattr(permutation, name[len("perm_"):]))
                for name in PERMUTATION_FIELDS})


def _without_surrogates(test: PlannedTest) -> PlannedTest:
    import dataclasses
    return dataclasses.replace(test, surrogates=0)
