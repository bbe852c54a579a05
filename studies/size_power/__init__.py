"""How well the test works: its size under true nulls and its power under alternatives,
beside the linear conditional Granger F-test on the same series.

    python3 -m studies.size_power run --out study          # the whole study, every core
    python3 -m studies.size_power run --out study --resume # after an interruption
    python3 -m studies.size_power rerun --out study common_driver_0.8 200 17 --check
    python3 -m studies.size_power summarise --out study    # summary and figures again
    python3 -m studies.size_power tables --out study       # the summary in Markdown

The pieces: ``processes`` (the data-generating processes), ``seeds`` (one seed per
replication), ``linear_test`` (the F-test), ``design`` (the settings, and what runs on which
process and size), ``replication`` (the tests of one replication, and its row computed
alone), ``cell`` (one process at one size through the batch runner), ``study`` (every cell,
resumable), ``estimate`` (the cost before a run), ``summary`` (rejection rates), ``plots``,
``readme_tables`` and ``table_file`` (CSV as text).
"""
