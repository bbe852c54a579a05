"""The row of one test in the batch's table: what was tested and what came out."""

from __future__ import annotations

from typing import TYPE_CHECKING, Union

from .plan import PlannedTest

if TYPE_CHECKING:
    from nlgc import PermutationResult, TestResult

# A cell of the table: a count, a number, a text, or None where there is nothing (the test
# failed, or the column is not its kind's).
Cell = Union[int, float, str, None]
Row = dict[str, Cell]

SPEC_FIELDS = ("cause", "effect", "conditioning", "lag_cause", "lag_effect",
               "lag_conditioning", "transform")
RESULT_FIELDS = ("n", "d", "bandwidth", "sharpening_bandwidth", "K",
                 "T2", "T2_z", "p_T2", "HJ", "HJ_z", "p_HJ")
PERMUTATION_FIELDS = ("surrogates", "neighbours", "seed", "perm_p_T2", "perm_p_HJ",
                      "perm_T2_mean", "perm_T2_sd", "perm_HJ_mean", "perm_HJ_sd")
STATUS_FIELDS = ("flags", "error")
WINDOW_FIELDS = ("start", "end")  # the labels of a window's first and last row
# In batches that drop missing values: the rule of each test and what it left out.
MISSING_FIELD = "missing"
DROPPED_FIELD = "dropped"
ADJUSTED_FIELDS = ("p_T2_bh", "p_T2_holm", "p_HJ_bh", "p_HJ_holm")
PERMUTATION_ADJUSTED_FIELDS = ("perm_p_T2_bh", "perm_p_T2_holm", "perm_p_HJ_bh",
                               "perm_p_HJ_holm")

# Columns of whole numbers (pandas' nullable Int64 in a DataFrame: a failed test has none).
INTEGER_FIELDS = ("test", "lag_cause", "lag_effect", "n", "dropped", "d", "K", "surrogates",
                  "neighbours", "seed")
TEXT_FIELDS = SPEC_FIELDS[:3] + ("lag_conditioning", "transform", MISSING_FIELD) + STATUS_FIELDS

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
    row.update(n=int(result.n), d=int(result.d), bandwidth=float(result.bandwidth),
               sharpening_bandwidth=float(result.sharpening_bandwidth),
               K=int(result.variance_lags),
               T2=float(result.T2), T2_z=float(result.T2_z), p_T2=float(result.p_T2),
               HJ=float(result.HJ), HJ_z=float(result.HJ_z), p_HJ=float(result.p_HJ),
               flags=LIST_SEPARATOR.join(result.flags))
    if test.missing != "refuse":
        row[DROPPED_FIELD] = int(result.dropped)
    if test.surrogates > 0 and result.permutation is not None:
        _add_permutation(row, result.permutation)
    return row


def permutation_row(test: PlannedTest, result: TestResult,
                    permutation: PermutationResult) -> Row:
    """The row of a test whose surrogates ran apart from the observed statistics."""
    row = result_row(_without_surrogates(test), result)
    row["surrogates"] = test.surrogates
    _add_permutation(row, permutation)
    return row


def error_row(test: PlannedTest, error: BaseException | str) -> Row:
    """The row of a test that could not run: its plan fields and the error, nothing else."""
    row = _empty_row(test)
    if isinstance(error, BaseException):
        error = f"{type(error).__name__}: {error}"
    row["error"] = error
    return row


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
        row.update(surrogates=test.surrogates, neighbours=test.neighbours, seed=test.seed)
    return row


def _add_permutation(row: Row, permutation: PermutationResult) -> None:
    row.update(surrogates=int(permutation.surrogates), neighbours=int(permutation.neighbours),
               seed=int(permutation.seed),
               perm_p_T2=float(permutation.p_T2), perm_p_HJ=float(permutation.p_HJ),
               perm_T2_mean=float(permutation.T2_mean), perm_T2_sd=float(permutation.T2_sd),
               perm_HJ_mean=float(permutation.HJ_mean), perm_HJ_sd=float(permutation.HJ_sd))


def _without_surrogates(test: PlannedTest) -> PlannedTest:
    import dataclasses
    return dataclasses.replace(test, surrogates=0)
