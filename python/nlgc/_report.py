"""The lines that the nlgc and nlgc_4vars programs print for their four runs."""

from __future__ import annotations

import math
from typing import Sequence

from ._results import TestResult


def c_fixed(value: float) -> str:
    """value as C's printf("%f") writes it (six decimals; glibc writes a NaN whose sign bit is
    set as -nan)."""
    if math.isnan(value):
        return "-nan" if math.copysign(1.0, value) < 0 else "nan"
    return f"{value:.6f}"


def hypothesis_line(cause: str, effect: str, conditioning: Sequence[str], ranks: bool) -> str:
    line = f"{cause} does not granger cause {effect}"
    if conditioning:
        names = conditioning[0] if len(conditioning) == 1 else (
            ", ".join(conditioning[:-1]) + " and " + conditioning[-1])
        line += f" (corrected for the presence of {names})"
    return line + (" - UNIF " if ranks else "")


def result_line(result: TestResult) -> str:
    return (f"lX=lY=lQ={result.lags.cause}, p_T2={c_fixed(result.p_T2)} T_T2={c_fixed(result.T2_z)}, "
            f"p_HJ={c_fixed(result.p_HJ)} T_HJ={c_fixed(result.HJ_z)}")


def report_lines(runs: Sequence[TestResult], x: str, y: str,
                 conditioning: Sequence[str]) -> list[str]:
    """The bandwidth line, then per run an empty line, the hypothesis and the result."""
    lines = [f"epsilon={c_fixed(runs[0].bandwidth)}"]
    for run, (cause, effect) in zip(runs, ((x, y), (x, y), (y, x), (y, x))):
        lines += ["", hypothesis_line(cause, effect, conditioning, run.transform == "ranks"),
                  result_line(run)]
    return lines
