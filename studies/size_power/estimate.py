"""What a study costs on this machine, before it runs: one timed test per conditioning
dimension, scaled by the square of the observations and by 1 + the surrogates of each test."""

from __future__ import annotations

import time
import warnings

import numpy as np

from . import design
from .cell import count_tests

CALIBRATION_N = 500


def _seconds_per_squared_observation(d: int) -> float:
    import nlgc
    rng = np.random.default_rng(0)
    series = rng.standard_normal((d - 1, CALIBRATION_N))
    best = float("inf")
    with warnings.catch_warnings():
        warnings.filterwarnings("ignore", category=RuntimeWarning, module="nlgc")
        for _ in range(3):
            start = time.perf_counter()
            nlgc.test(series[0], series[1], list(series[2:]), threads=1)
            best = min(best, time.perf_counter() - start)
    return best / (CALIBRATION_N - 1) ** 2


def estimate_core_seconds(settings: design.Settings, done=frozenset()) -> tuple[int, int, float]:
    """(tests, surrogates, core-seconds) of the cells whose names are not in ``done``."""
    rates: dict[int, float] = {}
    tests = surrogates = 0
    seconds = 0.0
    for cell in design.cells(settings):
        if cell.name in done:
            continue
        d = 3 + len(cell.process.conditioning)
        if d not in rates:
            rates[d] = _seconds_per_squared_observation(d)
        cell_tests, cell_surrogates = count_tests(settings, cell)
        tests += cell_tests
        surrogates += cell_surrogates
        seconds += rates[d] * (cell.N - 1) ** 2 * (cell_tests + cell_surrogates)
    return tests, surrogates, seconds
