"""Rejection rates: for every process, sample size and p-value column of replications.csv,
the share of replications with p <= alpha at alpha = 1 %, 5 % and 10 %, with its Monte
Carlo standard error sqrt(r (1 - r) / R) over the R replications that have that p-value.

Where only some replications of a cell have permutation p-values, the other p-values are
also summarised over those replications alone (sample "with permutation"), so that the two
kinds of p-value are compared on the same series."""

from __future__ import annotations

import math
import warnings

from . import design
from .processes import EARLIER_KINDS

LEVELS = (0.01, 0.05, 0.10)
COLUMNS = ("process", "kind", "N", "sample", "pvalue", "replications") + tuple(
    f"{what}_{round(100 * level)}pc" for level in LEVELS for what in ("reject", "se"))
ALL, WITH_PERMUTATION = "all", "with permutation"


def _records(group, process, kind, N, sample, columns) -> list[dict]:
    records = []
    for column in columns:
        values = group[column].dropna().to_numpy(dtype=float)
        if values.size == 0:
            continue
        record = {"process": process, "kind": kind, "N": int(N), "sample": sample,
                  "pvalue": column, "replications": int(values.size)}
        for level in LEVELS:
            rate = float((values <= level).sum()) / values.size
            record[f"reject_{round(100 * level)}pc"] = rate
            record[f"se_{round(100 * level)}pc"] = math.sqrt(rate * (1 - rate) / values.size)
        records.append(record)
    return records


def rejection_rates(replications) -> "pandas.DataFrame":
    """The summary of a DataFrame of replication rows: processes in the order they first
    appear, then N; within a cell every p-value column over all replications, then the
    other columns over the replications with permutation p-values."""
    import pandas as pd

    pvalues = design.p_value_columns(replications.columns)
    permutation = [name for name in pvalues if name.startswith("perm_")]
    others = [name for name in pvalues if not name.startswith("perm_")]
    records = []
    order = {name: i for i, name in enumerate(dict.fromkeys(replications["process"]))}
    for (process, N), group in sorted(replications.groupby(["process", "N"], sort=False),
                                      key=lambda item: (order[item[0][0]], item[0][1])):
        kind = group["kind"].iloc[0]
        records += _records(group, process, kind, N, ALL, pvalues)
        if permutation:
            subset = group[group[permutation].notna().any(axis=1)]
            if 0 < len(subset) < len(group):
                records += _records(subset, process, kind, N, WITH_PERMUTATION, others)
    return pd.DataFrame.from_records(records, columns=list(COLUMNS))


def read_replications(path: str):
    import pandas as pd
    from nlgc.batch import exact_read_csv_arguments
    # Every double as written.
    return current_kinds(pd.read_csv(path, keep_default_na=False, na_values=[""],
                                     dtype={"flags": str, "error": str},
                                     **exact_read_csv_arguments()), path)


def read_summary(path: str):
    import pandas as pd
    # Only an empty cell is missing: files written before the kinds were renamed hold "null".
    return current_kinds(pd.read_csv(path, keep_default_na=False, na_values=[""]), path)


def current_kind(kind: str, path: str) -> str:
    """A row's kind as the study writes it now ("size", "power"), also from an older file
    (``path``), with a warning that names it."""
    if kind not in EARLIER_KINDS:
        return kind
    warnings.warn(f"{path}: the kinds null and alternative are deprecated, read as size and "
                  f"power (as the study writes them now)", FutureWarning, stacklevel=3)
    return EARLIER_KINDS[kind]


def current_kinds(frame, path: str):
    """The frame with the kinds of an older file renamed (one warning)."""
    earlier = frame["kind"].isin(list(EARLIER_KINDS))
    if earlier.any():
        current_kind(frame["kind"][earlier].iloc[0], path)
        frame["kind"] = frame["kind"].map(lambda kind: EARLIER_KINDS.get(kind, kind))
    return frame


def write_summary(summary, path: str) -> None:
    from .table_file import write_atomically
    write_atomically(path, summary.to_csv(index=False, float_format="%.6f",
                                          lineterminator="\n"))
