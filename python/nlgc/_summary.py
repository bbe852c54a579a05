"""A result as a text table, laid out as statsmodels lays out its summaries. It lays out the
rows it is given; the result class words them."""

from __future__ import annotations

from dataclasses import dataclass
from typing import Optional, Sequence

_WIDTH = 78


@dataclass(frozen=True)
class StatisticRow:
    """One statistic of the table: its name, raw and standardised values, its asymptotic
    p-value and its permutation p-value (None without surrogates)."""

    name: str
    raw: float
    standardised: float
    p: float
    permutation_p: Optional[float]


def _number(value: float) -> str:
    return f"{value:.4g}"


def _pairs(left: Sequence[tuple[str, str]], right: Sequence[tuple[str, str]]) -> list[str]:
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


def summary_text(hypothesis: str, lags: Sequence[tuple[str, int]],
                 left: Sequence[tuple[str, float | int | str]],
                 right: Sequence[tuple[str, float | int | str]],
                 statistics: Sequence[StatisticRow], notes: Sequence[str]) -> str:
    """The table: the null hypothesis, the lags as (label, lag), two columns of settings as
    (label, value) (floats with four significant digits), the statistics, and the notes
    numbered in their order."""
    permuted = any(row.permutation_p is not None for row in statistics)
    header = f"{'':<6}{'statistic':>14}{'standardised':>16}{'p-value':>14}"
    if permuted:
        header += f"{'permutation p':>18}"
    rows = []
    for statistic in statistics:
        row = (f"{statistic.name:<6}{_number(statistic.raw):>14}"
               f"{_number(statistic.standardised):>16}{_number(statistic.p):>14}")
        if statistic.permutation_p is not None:
            row += f"{_number(statistic.permutation_p):>18}"
        rows.append(row)

    def shown(value: float | int | str) -> str:
        return _number(value) if isinstance(value, float) else str(value)

    lines = ["Nonparametric test of conditional Granger causality".center(_WIDTH).rstrip(),
             "=" * _WIDTH,
             f"{'Null hypothesis:':<22}{hypothesis}",
             f"{'Lags:':<22}" + ", ".join(f"{label} {lag}" for label, lag in lags)]
    lines += _pairs([(label, shown(value)) for label, value in left],
                    [(label, shown(value)) for label, value in right])
    lines += ["=" * _WIDTH, header, "-" * _WIDTH, *rows, "=" * _WIDTH]
    lines.append("Notes:")
    lines += [f"[{i}] {note}" for i, note in enumerate(notes, 1)]
    return "\n".join(lines)
