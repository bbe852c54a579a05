"""The time a batch will take on this machine, from tests timed on generated data: a test costs
a fixed part (the call, its row, its journal line; it holds the interpreter's lock, so these
parts of all tests add up on one core) and a part that grows with the square of its
observations, with its surrogates (spread over the cores) and, more slowly, with the
coordinates of its embedding."""

from __future__ import annotations

import dataclasses
import importlib
import os
import tempfile
import time
from typing import TYPE_CHECKING, Iterable, Sequence

import numpy as np

from . import one_test
from .output_format import render
from .plan import PlannedTest, PlannedTests
from .table import Table

if TYPE_CHECKING:
    from .row import Row

CALIBRATION_VALUES = 500
SHORT_VALUES = 24  # values of the tests that time the fixed part
SHORT_TESTS = 100
# Imported when the batch ends (the adjusted p-values); part of a run's fixed cost.
_LATE_IMPORTS = ("statsmodels.stats.multitest",)
# A pair's exps are as many whatever the embedding, its differences and sums grow with the
# coordinates d: the work per squared observation goes about as COORDINATE_OFFSET + d.
COORDINATE_OFFSET = 8.0


def observations(test: PlannedTest, table: Table) -> int:
    """n of the test on this table (0 when its cause cannot be read)."""
    values = table.series.get(test.cause)
    if values is None:
        return 0
    size = values.size if test.window is None else test.window[1]
    return max(0, size - max((test.lag_cause, test.lag_effect) + test.lag_conditioning))


def coordinates(lag_cause: int, lag_effect: int, lag_conditioning: Sequence[int]) -> int:
    """d of a test's embedding: the cause's and the effect's lags, the conditioning series'
    lags and the effect's value ahead."""
    return lag_cause + lag_effect + sum(lag_conditioning) + 1


def _coordinates_of(test: PlannedTest) -> int:
    return coordinates(test.lag_cause, test.lag_effect, test.lag_conditioning)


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
        return self.per_test + self.per_square * self.relative_work(
            _coordinates_of(test)) * squared_work(test, table)

    @classmethod
    def calibrate(cls, test: PlannedTest, whole_batch: bool = True) -> CostModel:
        """From tests of ``test``'s lags and conditioning set on generated data: single runs
        at two lengths for the part that grows with n², and for the fixed part a small batch
        of short tests through the local engine, its journal and its table (``whole_batch``;
        else the short single run, which is quicker to time)."""
        short = _best_seconds(test, SHORT_VALUES, 5)
        long_ = _best_seconds(test, CALIBRATION_VALUES, 2)
        n_short, n_long = (max(0, values - _largest_lag(test))
                           for values in (SHORT_VALUES, CALIBRATION_VALUES))
        per_square = max(0.0, (long_ - short) / max(1, n_long * n_long - n_short * n_short))
        d = _coordinates_of(test)
        if not whole_batch:
            return cls(max(0.0, short - per_square * n_short * n_short), per_square, d)
        # The difference of two batches leaves out what a batch costs once.
        large, small = (min(_short_batch_seconds(test, count) for _ in range(3))
                        for count in (3 * SHORT_TESTS, SHORT_TESTS))
        batch = (large - small) / (2 * SHORT_TESTS)
        return cls(max(0.0, batch - per_square * n_short * n_short), per_square, d)


def estimate_seconds(tests: Sequence[PlannedTest], table: Table, cores: int,
                     model: CostModel | None = None, fixed: float = 0.0) -> float:
    """Seconds for ``tests`` on ``cores`` cores of this machine, ``fixed`` seconds of start-up
    included; the first test's lags and conditioning set stand for all."""
    if not tests:
        return fixed
    model = model or CostModel.calibrate(tests[0])
    count, work = _count_and_work(tests, table, model)
    return fixed + model.per_test * count + model.per_square * work / max(1, cores)


def fixed_seconds() -> float:
    """The start-up of a batch command: this process's time so far (the interpreter, the
    module, the data) and the imports that come at the end of a run."""
    start = time.perf_counter()
    for name in _LATE_IMPORTS:
        try:
            importlib.import_module(name)
        except ImportError:
            pass
    return _process_age() + (time.perf_counter() - start)


def _count_and_work(tests: Sequence[PlannedTest], table: Table,
                    model: CostModel) -> tuple[int, float]:
    """The tests and their squared observations, weighted by the work per squared
    observation of their embedding against the model's."""
    if isinstance(tests, PlannedTests):  # by cause and lag: a streamed plan is not walked
        work = 0.0
        causes = tests.pairs.cause_counts()
        for lag in tests.lags:
            largest = max((lag[0], lag[1]) + lag[2])
            weight = model.relative_work(coordinates(*lag))
            for cause, pairs in causes.items():
                values = table.series.get(cause)
                size = 0 if values is None else (
                    values.size if tests.window_length is None else tests.window_length)
                n = max(0, size - largest)
                work += float(n * n) * pairs * weight
        return len(tests), work * tests.per_lag() * (1 + tests.surrogates)
    return _walked(tests, table, model)


def _walked(tests: Iterable[PlannedTest], table: Table,
            model: CostModel) -> tuple[int, float]:
    count, work = 0, 0.0
    for test in tests:
        count += 1
        work += squared_work(test, table) * model.relative_work(_coordinates_of(test))
    return count, work


def _largest_lag(test: PlannedTest) -> int:
    return max((test.lag_cause, test.lag_effect) + test.lag_conditioning)


def _generated(test: PlannedTest, values: int) -> Table:
    rng = np.random.default_rng(0)
    names = test.columns()
    return Table(names, {name: rng.standard_normal(values) for name in names}, {})


def _asymptotic(test: PlannedTest) -> PlannedTest:
    return dataclasses.replace(test, surrogates=0, bandwidth=None, sharpening_bandwidth=None,
                               variance_lags=None, window=None)


def _best_seconds(test: PlannedTest, values: int, runs: int) -> float:
    """The best of ``runs`` single-threaded asymptotic runs of the test on ``values``
    generated values."""
    generated = _generated(test, values)
    test = _asymptotic(test)
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        one_test.run_test(test, generated, threads=1)
        best = min(best, time.perf_counter() - start)
    return best


def _short_batch_seconds(test: PlannedTest, count: int) -> float:
    """Seconds of a batch of ``count`` short tests like ``test`` on the local engine, with
    its journal and its table, without the start-up."""
    from .journal import JournalWriter
    from .local_engine import run_local
    from .row import columns
    table = _generated(test, SHORT_VALUES)
    tests = [dataclasses.replace(_asymptotic(test), seed=seed) for seed in range(count)]
    rows: dict[str, Row] = {}
    with tempfile.TemporaryDirectory() as folder:
        start = time.perf_counter()
        writer = JournalWriter(os.path.join(folder, "journal"), table, tests, resume=False)

        def on_row(key: str, row: Row) -> None:
            writer.record(key, row, flush=False)
            rows[key] = row

        try:
            run_local([(t.key(), t) for t in tests], table, on_row, after_rows=writer.flush)
        finally:
            writer.close()
        render([dict(row, test=1) for row in rows.values()], columns(False))
        return time.perf_counter() - start


def _process_age() -> float:
    """Seconds since this process started (0 where the system does not say)."""
    try:
        with open("/proc/self/stat") as f:
            started = int(f.read().rpartition(")")[2].split()[19])
        with open("/proc/uptime") as f:
            uptime = float(f.read().split()[0])
        return max(0.0, uptime - started / os.sysconf("SC_CLK_TCK"))
    except (OSError, ValueError, IndexError, AttributeError):
        return 0.0
