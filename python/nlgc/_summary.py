"""A result as a text table, laid out as statsmodels lays out its summaries."""

from __future__ import annotations

from typing import TYPE_CHECKING

from ._flags import warning_text

if TYPE_CHECKING:
    from ._results import TestResult

_WIDTH = 78


def _number(value: float) -> str:
    return f"{value:.4g}"


def _pairs(left: list[tuple[str, str]], right: list[tuple[str, str]]) -> list[str]:
    """Two columns of "label: value", each value right-aligned in its half."""
    half = _WIDTH // 2
    lines = []
    for i in range(max(len(left), len(right))):
        cells = []
        for column in (left, right):
            label, value = column[i] if i < len(column) else ("", "")
            cells.append(f"{label + (':' if label else ''):<22}{value:>{half - 24}}  ")
        lines.append("".join(cells).rstrip())
    return lines


def summary_text(result: "TestResult") -> str:
    given = f" given {', '.join(result.conditioning)}" if result.conditioning else ""
    labels = (result.cause, result.effect, *result.conditioning)
    lags = (result.lags.cause, result.lags.effect, *result.lags.conditioning)
    left = [("Transform", result.transform), ("Bandwidth", _number(result.bandwidth)),
            ("Sharpening bandwidth", _number(result.sharpening_bandwidth))]
    right = [("Observations (n)", str(result.n)), ("Coordinates (d)", str(result.d)),
             ("Variance lags (K)", str(result.variance_lags))]
    permutation = result.permutation
    header = f"{'':<6}{'statistic':>14}{'standardised':>16}{'p-value':>14}"
    if permutation is not None:
        header += f"{'permutation p':>18}"
    rows = []
    for name, raw, z, p, perm in (
            ("T2", result.T2, result.T2_z, result.p_T2,
             None if permutation is None else permutation.p_T2),
            ("HJ", result.HJ, result.HJ_z, result.p_HJ,
             None if permutation is None else permutation.p_HJ)):
        row = f"{name:<6}{_number(raw):>14}{_number(z):>16}{_number(p):>14}"
        if perm is not None:
            row += f"{_number(perm):>18}"
        rows.append(row)
    lines = ["Nonparametric test of conditional Granger causality".center(_WIDTH).rstrip(),
             "=" * _WIDTH,
             f"{'Null hypothesis:':<22}{result.cause} does not Granger-cause {result.effect}{given}",
             f"{'Lags:':<22}" + ", ".join(f"{label} {lag}" for label, lag in zip(labels, lags))]
    lines += _pairs(left, right)
    lines += ["=" * _WIDTH, header, "-" * _WIDTH, *rows, "=" * _WIDTH]
    notes = []
    if permutation is not None:
        notes.append(f"Permutation p-values of {permutation.surrogates} surrogates, "
                     f"{permutation.neighbours} neighbours, seed {permutation.seed}.")
    notes.append("T2 and HJ are one-sided: small p-values are evidence of Granger causality.")
    notes += [warning_text(flag) for flag in result.flags]
    lines.append("Notes:")
    lines += [f"[{i}] {note}" for i, note in enumerate(notes, 1)]
    return "\n".join(lines)
