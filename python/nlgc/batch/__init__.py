"""Many tests of conditional Granger causality at once: every ordered pair of a set of
series at grids of lags, bandwidths and transforms, on all local cores or a Dask cluster,
with one row per test in a table and p-values adjusted over the batch.

    from nlgc.batch import Plan, run
    plan = Plan(columns=["oil", "gas", "coal"], conditioning=["index"], lags=[1, 2],
                transforms=["standardise", "ranks"])
    table = run(plan, prices)              # a pandas DataFrame, one row per test

The same batch from the shell: ``python3 -m nlgc batch --help``. A table written as CSV reads
back to the same doubles with ``pandas.read_csv(path)`` from pandas 3.1 on, and with
``pandas.read_csv(path, float_precision="round_trip")`` before (``exact_read_csv_arguments()``
gives the arguments of the pandas installed); its flags column is ``table["flags"]``
(``table.flags`` is a DataFrame attribute).
"""

from .command_line import (Stopped, add_engine_arguments, engine_options, exit_stopped,
                           stop_on_sigterm, whole_number)
from .local_engine import available_cores
from .output_format import exact_read_csv_arguments, format_cell, render, write_atomically
from .plan import Plan, PlannedTest
from .read_input import read_inputs
from .rolling_frame import rolling_frame
from .runner import batch_rows, run
from .settings import SettingRefused
from .table import Table

__all__ = ["Plan", "PlannedTest", "SettingRefused", "Stopped", "Table", "add_engine_arguments",
           "available_cores", "batch_rows", "engine_options", "exact_read_csv_arguments",
           "exit_stopped", "format_cell", "read_inputs", "render", "rolling_frame", "run",
           "stop_on_sigterm", "whole_number", "write_atomically"]
