"""Rejection rates: for every process, sample size and p-value column of replications.csv,
the share of replications with p <= alpha at alpha = 1 %, 5 % and 10 %, with its Monte
Carlo standard error sqrt(r (1 - r) / R) over the R replications that have that p-value."""

from __future__ import annotations

import math

from . import design

LEVELS = (0.01, 0.05, 0.10)
COLUMNS = ("process", "kind", "N", "pvalue", "replications") + tuple(
    f"{what}_{round(100 * level)}pc" for level in LEVELS for what in ("reject", "se"))


def rejection_rates(replications) -> "pandas.DataFrame":
    """The summary of a DataFrame of replication rows: one row per process, N and p-value
    column, processes in the order they first appear, then N, then the columns' order."""
    import pandas as pd

    pvalues = design.p_value_columns(replications.columns)
    records = []
    order = {name: i for i, name in enumerate(dict.fromkeys(replications["process"]))}
    for (process, N), group in sorted(replications.groupby(["process", "N"], sort=False),
                                      key=lambda item: (order[item[0][0]], item[0][1])):
        kind = group["kind"].iloc[0]
        for column in pvalues:
            values = group[column].dropna().to_numpy(dtype=float)
            if values.size == 0:
                continue
            record = {"process": process, "kind": kind, "N": int(N), "pvalue": column,
                      "replications": int(values.size)}
            for level in LEVELS:
                rate = float((values <= level).sum()) / values.size
                record[f"reject_{round(100 * level)}pc"] = rate
                record[f"se_{round(100 * level)}pc"] = math.sqrt(rate * (1 - rate) / values.size)
            records.append(record)
    return pd.DataFrame.from_records(records, columns=list(COLUMNS))


def read_replications(path: str):
    import pandas as pd
    return pd.read_csv(path, float_precision="round_trip", keep_default_na=False,
                       na_values=[""], dtype={"flags": str, "error": str})


def write_summary(summary, path: str) -> None:
    from .table_file import write_atomically
    write_atomically(path, summary.to_csv(index=False, float_format="%.4f",
                                          lineterminator="\n"))
