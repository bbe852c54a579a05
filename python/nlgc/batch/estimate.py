"""The time a batch will take on this machine, from one timed test on generated data: the
cost of a test grows with the square of its observations and with its surrogates."""

from __future__ import annotations

import dataclasses
import time

import numpy as np

from . import one_test
from .plan import PlannedTest
from .table import Table

CALIBRATION_VALUES = 500


def estimate_seconds(tests: list[PlannedTest], table: Table, cores: int) -> float:
    """Seconds for ``tests`` on ``cores`` cores of this machine; the first test's lags and
    conditioning set stand for all."""
    if not tests:
        return 0.0
    per_observation_squared = _calibrate(tests[0])
    total = 0.0
    for test in tests:
        values = table.series.get(test.cause)
        if values is None:
            continue
        size = values.size if test.window is None else test.window[1]
        n = max(0, size - max((test.lag_cause, test.lag_effect) + test.lag_conditioning))
        total += per_observation_squared * n * n * (1 + test.surrogates)
    return total / max(1, cores)


def _calibrate(test: PlannedTest) -> float:
    """Seconds per squared observation of one single-threaded asymptotic test."""
    rng = np.random.default_rng(0)
    names = test.columns()
    generated = Table(names, {name: rng.standard_normal(CALIBRATION_VALUES) for name in names},
                      {})
    test = dataclasses.replace(test, surrogates=0, bandwidth=None, sharpening_bandwidth=None,
                               variance_lags=None, window=None)
    best = float("inf")
    for _ in range(2):
        start = time.perf_counter()
        one_test.run_test(test, generated, threads=1)
        best = min(best, time.perf_counter() - start)
    n = CALIBRATION_VALUES - max((test.lag_cause, test.lag_effect) + test.lag_conditioning)
    return best / (n * n)
