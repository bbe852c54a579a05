"""One replication: the tests it runs, and its row. A cell runs the tests of all its
replications through the batch runner; ``replication_row`` runs one replication alone, from
its seed, with direct calls of ``nlgc.test``, and gives the same row bit for bit."""

from __future__ import annotations

from typing import Iterable

from . import design, processes, seeds
from .linear_test import linear_granger_f

# Where a test's result goes in the row: ("main", transform), ("factor", transform, factor)
# or ("unsharpened", transform).
Slot = tuple


def column_name(replication: int, series: str) -> str:
    """The name of a replication's series in a cell's table: r17_x, r17_q, ..."""
    return f"r{replication}_{series}"


def bandwidth_for_factor(N: int, d: int, factor: float) -> float:
    """The test bandwidth factor * N**r: the default rule's 2.4 * N**r scaled by factor / 2.4."""
    import nlgc
    return nlgc.default_bandwidths(N, d).test * factor / design.DEFAULT_FACTOR


def replication_tests(plan: design.CellPlan, replication: int,
                      seed: int | None = None) -> list[tuple[Slot, object]]:
    """The tests of one replication as batch tests (``nlgc.batch.PlannedTest``) on the columns
    named by ``column_name``, each with the slot of the row it fills; ``seed``: the
    surrogates' seed, by default the replication's own."""
    from nlgc.batch import PlannedTest
    from nlgc.batch.cost import coordinates

    settings, cell = plan.settings, plan.cell
    seed = plan.seeds[replication] if seed is None else seed
    conditioning = tuple(column_name(replication, name) for name in cell.process.conditioning)
    permuted = replication < plan.permutation_replications
    panel = replication < plan.panel_permutation_replications

    def surrogates(transform, wanted=True):
        return settings.surrogates if (
            wanted and transform in settings.permutation_transforms) else 0

    def planned(transform, bandwidth=None, surrogates=0, sharpening=True):
        return PlannedTest(cause=column_name(replication, "x"),
                           effect=column_name(replication, "y"), conditioning=conditioning,
                           lag_cause=1, lag_effect=1, lag_conditioning=(1,) * len(conditioning),
                           transform=transform, bandwidth=bandwidth, sharpening_bandwidth=None,
                           variance_lags=None, surrogates=surrogates,
                           neighbours=settings.neighbours, seed=seed if surrogates else 0,
                           sharpening=sharpening, neighbourhood=settings.neighbourhood)

    tests = [(("main", transform), planned(transform, surrogates=surrogates(transform, permuted)))
             for transform in settings.transforms]
    d = coordinates(1, 1, (1,) * len(conditioning))
    for factor in plan.bandwidth_factors:
        bandwidth = bandwidth_for_factor(cell.N, d, factor)
        tests += [(("factor", transform, factor),
                   planned(transform, bandwidth=bandwidth,
                           surrogates=surrogates(transform, panel)))
                  for transform in settings.transforms]
    if plan.without_sharpening:
        tests += [(("unsharpened", transform),
                   planned(transform, surrogates=surrogates(transform, panel), sharpening=False))
                  for transform in settings.transforms]
    return tests


def empty_row(settings: design.Settings, cell: design.Cell, replication: int,
              seed: int) -> dict:
    row = dict.fromkeys(design.row_columns(settings))
    row.update(process=cell.process.name, kind=cell.process.kind, N=cell.N,
               replication=replication, seed=seed, flags="", error="")
    return row


def fill_row(row: dict, replication: int, slot: Slot, fields: dict) -> None:
    """Puts one test's fields (a batch row: n, bandwidth, T2_z, p_T2, ..., perm_p_T2, ...,
    flags, error) into the replication's row."""
    prefix = column_name(replication, "")
    flags = [flag.replace(prefix, "") for flag in (fields.get("flags") or "").split(";") if flag]
    known = [flag for flag in row["flags"].split(";") if flag]
    row["flags"] = ";".join(known + [flag for flag in flags if flag not in known])
    if fields.get("error") and not row["error"]:
        row["error"] = fields["error"].replace(prefix, "")
    kind, transform = slot[0], slot[1]
    tag = design.TRANSFORM_TAGS[transform]
    if kind in ("factor", "unsharpened"):
        where = dict(factor=slot[2]) if kind == "factor" else dict(sharpening=False)
        if kind == "factor":
            row[f"bandwidth_f{slot[2]}"] = fields.get("bandwidth")
        for statistic in design.STATISTICS:
            row[design.p_column(statistic, transform, **where)] = fields.get(f"p_{statistic}")
            if fields.get("perm_p_T2") is not None:
                row[design.p_column(statistic, transform, permutation=True, **where)] = \
                    fields[f"perm_p_{statistic}"]
        return
    if row["n"] is None:
        row["n"], row["bandwidth"] = fields.get("n"), fields.get("bandwidth")
        if "sharpening_bandwidth" in row:
            row["sharpening_bandwidth"] = fields.get("sharpening_bandwidth")
    for statistic in design.STATISTICS:
        row[f"{statistic}_z_{tag}"] = fields.get(f"{statistic}_z")
        row[design.p_column(statistic, transform)] = fields.get(f"p_{statistic}")
    if fields.get("perm_p_T2") is not None:
        row["surrogates"], row["neighbours"] = fields["perm_surrogates"], fields["perm_neighbours"]
        for statistic in design.STATISTICS:
            row[design.p_column(statistic, transform, permutation=True)] = \
                fields[f"perm_p_{statistic}"]
            row[f"perm_{statistic}_mean_{tag}"] = fields[f"perm_{statistic}_mean"]
            row[f"perm_{statistic}_sd_{tag}"] = fields[f"perm_{statistic}_sd"]


def add_linear_test(row: dict, series: dict, conditioning: Iterable[str]) -> None:
    """The F-test's statistic and p-value on the replication's series (arrays by name)."""
    try:
        row["F"], row["p_F"] = linear_granger_f(series["x"], series["y"],
                                                [series[name] for name in conditioning])
    except Exception as e:  # degenerate regressors: the row records it, the study goes on
        if not row["error"]:
            row["error"] = f"F-test: {type(e).__name__}: {e}"


def result_fields(result) -> dict:
    """A TestResult's fields as a batch row holds them: as_dict's, the flags as one text."""
    fields = result.as_dict()
    fields.update(flags=";".join(result.flags), error="")
    return fields


def replication_row(settings: design.Settings, process: str, N: int, replication: int,
                    seed: int | None = None, threads: int | None = None) -> dict:
    """The row of one replication computed alone: its series regenerated from its seed (by
    default the one the study derives for it), each test a direct ``nlgc.test`` call."""
    import warnings

    import nlgc
    import pandas as pd

    cell = design.Cell(processes.process(process), N)
    plan = design.plan(settings, cell)
    if seed is None:
        seed = seeds.replication_seed(settings.seed, process, N, replication)
    series = {name: values[0] for name, values in
              processes.simulate(cell.process, N, [seed]).items()}
    row = empty_row(settings, cell, replication, seed)
    for slot, test in replication_tests(plan, replication, seed):
        named = [pd.Series(series[name], name=column_name(replication, name), copy=False)
                 for name in ("x", "y") + cell.process.conditioning]
        try:
            with warnings.catch_warnings():
                warnings.filterwarnings("ignore", category=RuntimeWarning, module="nlgc")
                result = nlgc.test(named[0], named[1], named[2:], threads=threads,
                                   **test.options())
            fields = result_fields(result)
        except Exception as e:
            fields = {"error": f"{type(e).__name__}: {e}"}
        fill_row(row, replication, slot, fields)
    add_linear_test(row, series, cell.process.conditioning)
    return row
