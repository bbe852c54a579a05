"""The time a batch will take on this machine, from the cost model (cost.py) timed on
generated data, its fixed part from a small batch through the local engine, its journal and
its table."""

from __future__ import annotations

import dataclasses
import importlib
import os
import tempfile
import time
from typing import Iterable, Sequence

from .cost import (SHORT_VALUES, CostModel, asymptotic, coordinates, coordinates_of,
                   generated_table, largest_lag, squared_work)
from .grid import PlannedTests
from .journal import JournalWriter
from .local_engine import run_local
from .output_format import render
from .plan import PlannedTest
from .row import Row, columns
from .table import Table

SHORT_TESTS = 100
# Imported when the batch ends (the adjusted p-values); part of a run's fixed cost.
_LATE_IMPORTS = ("statsmodels.stats.multitest",)


def calibrate(test: PlannedTest) -> CostModel:
    """The cost model of tests of ``test``'s lags and conditioning set: the part that grows
    with n² from single runs, the fixed part from a small batch of short tests through the
    local engine, its journal and its table."""
    single = CostModel.timed(test)
    n_short = max(0, SHORT_VALUES - largest_lag(test))
    # The difference of two batches leaves out what a batch costs once.
    large, small = (min(_short_batch_seconds(test, count) for _ in range(3))
                    for count in (3 * SHORT_TESTS, SHORT_TESTS))
    batch = (large - small) / (2 * SHORT_TESTS)
    return dataclasses.replace(
        single, per_test=max(0.0, batch - single.per_square * n_short * n_short))


def estimate_seconds(tests: Sequence[PlannedTest], table: Table, cores: int,
                     model: CostModel | None = None, fixed: float = 0.0) -> float:
    """Seconds for ``tests`` on ``cores`` cores of this machine, ``fixed`` seconds of start-up
    included; the first test's lags and conditioning set stand for all."""
    if not tests:
        return fixed
    model = model or calibrate(tests[0])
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
        work += squared_work(test, table) * model.relative_work(coordinates_of(test))
    return count, work


def _short_batch_seconds(test: PlannedTest, count: int) -> float:
    """Seconds of a batch of ``count`` short tests like ``test`` on the local engine, with
    its journal and its table, without the start-up."""
    table = generated_table(test, SHORT_VALUES)
    tests = [dataclasses.replace(asymptotic(test), seed=seed) for seed in range(count)]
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
