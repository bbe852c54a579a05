"""One cell of the study (one process at one sample size) as one batch: the series of every
replication side by side in one table (columns r0_x, r0_y, r0_q, r1_x, ...), the tests of
every replication as one list of batch tests, run by the batch runner on the local cores or a
Dask cluster, with its journal; then the F-tests, and one row per replication."""

from __future__ import annotations

from . import design, processes
from .replication import add_linear_test, column_name, empty_row, fill_row, replication_tests


def cell_table(cell: design.Cell, series: dict, numbers: list[int] | None = None):
    """The batch table of a cell: every replication's series under its own column names
    (``numbers``: the replications' numbers, by default 0, 1, ...)."""
    from nlgc.batch import Table

    count = len(next(iter(series.values())))
    numbers = list(range(count)) if numbers is None else numbers
    names, columns = [], {}
    for i, r in enumerate(numbers):
        for name in series:
            names.append(column_name(r, name))
            columns[names[-1]] = series[name][i]
    return Table(tuple(names), columns, {})


def cell_tests(plan: design.CellPlan, replications: list[int] | None = None):
    """(replication, slot, PlannedTest) of every test of the cell (or of the replications
    numbered in ``replications``), replication by replication."""
    numbers = range(plan.replications) if replications is None else replications
    return [(r, slot, test) for r in numbers for slot, test in replication_tests(plan, r)]


def count_tests(plan: design.CellPlan) -> tuple[int, int]:
    """(tests, surrogates) of the cell: its test calls and the surrogates they run."""
    tests = cell_tests(plan)
    return len(tests), sum(test.surrogates for _, _, test in tests)


def run_cell(plan: design.CellPlan, *, client=None,
             cores: int | None = None, journal: str | None = None, resume: bool = False,
             progress: bool = False, worker_timeout: float | None = None,
             replications: list[int] | None = None) -> list[dict]:
    """The rows of the cell's replications, in order (or of those numbered in
    ``replications`` only). ``journal``/``resume`` as for the batch runner: with resume the
    tests that the journal holds are not run again."""
    from nlgc.batch import batch_rows

    settings, cell, seeds = plan.settings, plan.cell, plan.seeds
    numbers = list(range(plan.replications)) if replications is None else list(replications)
    series = processes.simulate(cell.process, cell.N, [seeds[r] for r in numbers])
    table = cell_table(cell, series, numbers)
    tests = cell_tests(plan, numbers)
    results = batch_rows([test for _, _, test in tests], table, client=client, cores=cores,
                         worker_timeout=worker_timeout, journal=journal, resume=resume,
                         progress=progress)
    place = {r: i for i, r in enumerate(numbers)}
    rows = [empty_row(settings, cell, r, seeds[r]) for r in numbers]
    for (r, slot, _), fields in zip(tests, results):
        fill_row(rows[place[r]], r, slot, fields)
    for i, row in enumerate(rows):
        add_linear_test(row, {name: values[i] for name, values in series.items()},
                        cell.process.conditioning)
    return rows
