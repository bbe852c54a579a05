"""Many tests of conditional Granger causality at once: every ordered pair of a set of
series at grids of lags, bandwidths and transforms, on all local cores or a Dask cluster,
with one row per test in a table and p-values adjusted over the batch.

    from nlgc.batch import Plan, run
    plan = Plan(columns=["oil", "gas", "coal"], conditioning=["index"], lags=[1, 2],
                transforms=["standardise", "ranks"])
    table = run(plan, prices)              # a pandas DataFrame, one row per test

The same batch from the shell: ``python3 -m nlgc batch --help``.
"""

from .plan import Plan, PlannedTest
from .read_input import read_inputs
from .runner import run
from .table import Table

__all__ = ["Plan", "PlannedTest", "Table", "read_inputs", "run"]
