"""What a test costs: a fixed part (the call, its row, its journal line; it holds the
interpreter's lock, so these parts of all tests add up on one core) and a part that grows with
the square of its observations, with its surrogates (spread over the cores) and, more slowly,
with the coordinates of its embedding. The engines size their chunks and tasks by it; the
batch's dry run and the study's estimate add it up."""

from __future__ import annotations

import dataclasses
import time
from typing import Sequence

import numpy as np

from . import execution
from .plan import PlannedTest
from .table import Table

CALIBRATION_VALUES = 500
SHORT_VALUES = 24  # values of the tests that time the fixed part
# A pair's exps are as many whatever the embedding, its differences and sums grow with the
# coordinates d: the work per squared observation goes about as COORDINATE_OFFSET + d.
COORDINATE_OFFSET = 8.0


def observations(test: PlannedTest, table: Table) -> int:
    """n of the test on this table (0 when its cause cannot be read)."""
    values = table.series.get(test.cause)
    if values is None:
        return 0
    size = values.size if test.window is None else test.window[1]
    return max(0, size - largest_lag(test))


def coordinates(lag_cause: int, lag_effect: int, lag_conditioning: Sequence[int]) -> int:
    """d of a test's embedding, as the library counts it."""
    from .. import _native  # the compiled part, imported when first needed as nlgc.test is
    return _native.coordinates(lag_cause, lag_effect, list(lag_conditioning))


def coordinates_of(test: PlannedTest) -> int:
    return coordinates(test.lag_cause, test.lag_effect, test.lag_conditioning)


def largest_lag(test: PlannedTest) -> int:
    return max((test.lag_cause, test.lag_effect) + test.lag_conditioning)


def squared_work(test: PlannedTest, table: Table) -> float:
    """The work of a test that grows with n: n² for each of its runs (the observed
    statistics and each surrogate)."""
    n = observations(test, table)
    return float(n * n * (1 + test.surrogates))


@dataclasses.dataclass(frozen=True)
class CostModel:
    per_test: float  # seconds of one test besides its pairs of observations
    per_square: float  # seconds per squared observation of one run, on one thread
    coordinates: int  # d of the tests timed for per_square

    def relative_work(self, d: int) -> float:
        """Work per squared observation at d coordinates, against that of the timed tests."""
        return (COORDINATE_OFFSET + d) / (COORDINATE_OFFSET + self.coordinates)

    def seconds(self, test: PlannedTest, table: Table) -> float:
        """Seconds of one test on one thread."""
        return self.seconds_at(test, observations(test, table))

    def seconds_at(self, test: PlannedTest, n: int) -> float:
        """Seconds of one test of n observations on one thread."""
        return self.per_test + self.per_square * self.relative_work(
            coordinates_of(test)) * float(n * n * (1 + test.surrogates))

    @classmethod
    def timed(cls, test: PlannedTest) -> CostModel:
        """From single asymptotic runs of ``test``'s lags and conditioning set on generated
        data at two lengths: the difference is the part that grows with n², the short run
        less that part the fixed one."""
        short = _best_seconds(test, SHORT_VALUES, 5)
        long_ = _best_seconds(test, CALIBRATION_VALUES, 2)
        n_short, n_long = (max(0, values - largest_lag(test))
                           for values in (SHORT_VALUES, CALIBRATION_VALUES))
        per_square = max(0.0, (long_ - short) / max(1, n_long * n_long - n_short * n_short))
        return cls(max(0.0, short - per_square * n_short * n_short), per_square,
                   coordinates_of(test))


def generated_table(test: PlannedTest, values: int) -> Table:
    """Standard normal series of ``values`` values under the columns that ``test`` reads."""
    rng = np.random.default_rng(0)
    names = test.columns()
    return Table(names, {name: rng.standard_normal(values) for name in names}, {})


def asymptotic(test: PlannedTest) -> PlannedTest:
    """``test`` without surrogates, window or given bandwidths: the run that is timed."""
    return dataclasses.replace(test, surrogates=0, bandwidth=None, sharpening_bandwidth=None,
                               variance_lags=None, window=None)


def _best_seconds(test: PlannedTest, values: int, runs: int) -> float:
    """The best of ``runs`` single-threaded asymptotic runs of the test on ``values``
    generated values."""
    generated = generated_table(test, values)
    test = asymptotic(test)
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        execution.run_test(test, generated, threads=1)
        best = min(best, time.perf_counter() - start)
    return best
