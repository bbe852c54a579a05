"""The lines that the nlgc and nlgc_4vars programs print for their four runs, as the library
formats them (nlgc/report_lines.hpp)."""

from __future__ import annotations

from typing import Sequence

from . import _native
from ._results import TestResult, computed_fields


def report_lines(runs: Sequence[TestResult], x: str, y: str,
                 conditioning: Sequence[str]) -> list[str]:
    """The bandwidth line, then per run an empty line, the hypothesis and the result."""
    lines = [_native.bandwidth_line(runs[0].bandwidth)]
    for run, (cause, effect) in zip(runs, ((x, y), (x, y), (y, x), (y, x))):
        lines += ["", _native.hypothesis_line(str(cause), str(effect),
                                              [str(name) for name in conditioning],
                                              run.transform == "ranks"),
                  _native.result_line(computed_fields(run, _native.Result()), run.lags.cause)]
    return lines
