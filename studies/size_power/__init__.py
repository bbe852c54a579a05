"""How well the test works: its size under true nulls and its power under alternatives,
beside the linear conditional Granger F-test on the same series.

    python3 -m studies.size_power run --out study          # the whole study, every core
    python3 -m studies.size_power run --out study --resume # after an interruption
    python3 -m studies.size_power rerun common_driver_0.8 200 SEED   # one row, alone

The pieces: ``processes`` (the data-generating processes), ``seeds`` (one seed per
replication), ``linear_test`` (the F-test), ``design`` (what runs on which process and size),
``cell`` (one process at one size through the batch runner), ``replication`` (one row alone),
``study`` (every cell, resumable), ``summary`` (rejection rates) and ``plots``.
"""
