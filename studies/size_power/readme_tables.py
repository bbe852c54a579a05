"""Markdown tables of a study's summary, as the README shows them: rejection rates in percent
with their Monte Carlo standard errors in parentheses."""

from __future__ import annotations

from . import design, processes

ASYMPTOTIC = [("p_F", "F-test")] + [
    (design.p_column(statistic, transform), f"{statistic} {design.TRANSFORM_TAGS[transform]}")
    for transform in ("standardise", "ranks") for statistic in design.STATISTICS]


def _percent(record, level: int) -> str:
    rate, se = record[f"reject_{level}pc"], record[f"se_{level}pc"]
    return f"{100 * rate:.1f} ({100 * se:.1f})"


def _lookup(summary, sample: str = "all") -> dict:
    return {(row.process, int(row.N), row.pvalue): row._asdict()
            for row in summary.itertuples(index=False) if row.sample == sample}


def _table(header: list[str], lines: list[list[str]]) -> str:
    out = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    out += ["| " + " | ".join(line) + " |" for line in lines]
    return "\n".join(out)


def rates_table(summary, kind: str, columns=ASYMPTOTIC, level: int = 5) -> str:
    """One line per process of this kind (processes.SIZE or POWER) and N: each column's
    rejection rate at ``level`` %."""
    found = _lookup(summary)
    lines = []
    for name in dict.fromkeys(summary[summary["kind"] == kind]["process"]):
        for N in sorted(set(summary[summary["process"] == name]["N"])):
            cells = [_percent(found[(name, N, column)], level)
                     if (name, N, column) in found else "" for column, _ in columns]
            lines.append([processes.process(name).label, str(N)] + cells)
    return _table(["process", "N"] + [label for _, label in columns], lines)


def permutation_table(summary, level: int = 5) -> str:
    """Where permutation p-values were computed: each statistic's asymptotic and permutation
    rejection rate at ``level`` %, on the same replications (the first R of the cell)."""
    found = _lookup(summary)
    subset = _lookup(summary, "with permutation")
    present = set(summary["pvalue"])
    pairs = [(design.p_column(s, t), design.p_column(s, t, permutation=True),
              f"{s} {design.TRANSFORM_TAGS[t]}")
             for t in ("standardise", "ranks") for s in design.STATISTICS
             if design.p_column(s, t, permutation=True) in present]
    lines = []
    for name, N in dict.fromkeys((row.process, int(row.N)) for row in summary.itertuples()
                                 if row.pvalue.startswith("perm_p_")):
        cells = []
        for asymptotic, permutation, _ in pairs:
            for column in (asymptotic, permutation):
                # All replications of the cell have permutation p-values when none is here.
                record = subset.get((name, N, column)) or found.get((name, N, column))
                cells.append(_percent(record, level) if record else "")
        R = found[(name, N, pairs[0][1])]["replications"]
        lines.append([processes.process(name).label, str(N), str(R)] + cells)
    header = ["process", "N", "R (permutation)"]
    for _, _, label in pairs:
        header += [f"{label} asymptotic", f"{label} permutation"]
    return _table(header, lines)


_STATISTICS = [(s, t) for t in ("standardise", "ranks") for s in design.STATISTICS]


def _panel_table(summary, level: int, label: str, variants, marker) -> str:
    """One line per cell where a variant of the test ran (its p-value columns satisfy
    ``marker``) and per variant (label, keyword arguments of design.p_column): the asymptotic
    rates over all replications, then the permutation rates over the replications that have
    them (R of them)."""
    found = _lookup(summary)
    present = set(summary["pvalue"])
    permuted = [(s, t) for s, t in _STATISTICS
                if any(design.p_column(s, t, permutation=True, **where) in present
                       for _, where in variants)]
    lines = []
    for name, N in dict.fromkeys((row.process, int(row.N)) for row in summary.itertuples()
                                 if marker(row.pvalue)):
        for variant, where in variants:
            cells = []
            for statistic, transform in _STATISTICS:
                record = found.get((name, N, design.p_column(statistic, transform, **where)))
                cells.append(_percent(record, level) if record else "")
            R = ""
            for statistic, transform in permuted:
                record = found.get((name, N, design.p_column(statistic, transform,
                                                             permutation=True, **where)))
                cells.append(_percent(record, level) if record else "")
                R = R or (str(record["replications"]) if record else "")
            lines.append([processes.process(name).label, str(N), variant] + cells
                         + ([R] if permuted else []))
    header = ["process", "N", label] + [f"{s} {design.TRANSFORM_TAGS[t]}"
                                        for s, t in _STATISTICS]
    header += [f"{s} {design.TRANSFORM_TAGS[t]} permutation" for s, t in permuted]
    return _table(header + (["R (permutation)"] if permuted else []), lines)


def bandwidth_table(summary, level: int = 5) -> str:
    """The default bandwidth (factor 2.4) beside the other factors, where they ran."""
    factors = sorted({float(row.pvalue.rsplit("_f", 1)[1]) for row in summary.itertuples()
                      if "_f" in row.pvalue})
    variants = [(f"{factor}", dict(factor=factor)) for factor in factors]
    variants.append((f"{design.DEFAULT_FACTOR} (default)", {}))
    return _panel_table(summary, level, "factor", variants, lambda column: "_f" in column)


def sharpening_table(summary, level: int = 5) -> str:
    """The test without the data sharpening beside the default, where it ran."""
    variants = [("off", dict(sharpening=False)), ("on (default)", {})]
    return _panel_table(summary, level, "sharpening", variants,
                        lambda column: column.endswith("_nosharp"))


def sharpening_shift_table(summary, level: int = 5) -> str:
    """Where the test also ran without sharpening: each rate at ``level`` % off -> on, for the
    standardised T2 and HJ, the ranked T2 and the standardised permutation T2."""
    found = _lookup(summary)
    columns = [("T2", "standardise", False), ("HJ", "standardise", False),
               ("T2", "ranks", False), ("T2", "standardise", True)]
    lines = []
    for name, N in dict.fromkeys((row.process, int(row.N)) for row in summary.itertuples()
                                 if row.pvalue.endswith("_nosharp")):
        cells = []
        for statistic, transform, permutation in columns:
            pair = [found.get((name, N, design.p_column(statistic, transform,
                                                        permutation=permutation,
                                                        sharpening=sharpening)))
                    for sharpening in (False, True)]
            cells.append(" → ".join(f"{100 * record[f'reject_{level}pc']:.1f}"
                                    for record in pair) if all(pair) else "")
        lines.append([processes.process(name).label, str(N)] + cells)
    header = ["process", "N"] + [
        f"{s} {design.TRANSFORM_TAGS[t]} {'permutation' if p else 'asymptotic'}"
        for s, t, p in columns]
    return _table(header, lines)


def all_tables(summary) -> str:
    """Every table, each under a title line: the nulls and the alternatives at 5 %, 1 % and
    10 %, the two kinds of p-value at the same levels, the bandwidth factors and (where it
    ran) the test without sharpening at 5 %."""
    parts = []
    for level in (5, 1, 10):
        parts += [f"Size at {level} % under the nulls:\n\n"
                  + rates_table(summary, processes.SIZE, level=level),
                  f"Power at {level} % under the alternatives:\n\n"
                  + rates_table(summary, processes.POWER, level=level),
                  f"Asymptotic and permutation p-values at {level} %:\n\n"
                  + permutation_table(summary, level)]
    parts.append("Bandwidth factors at 5 %:\n\n" + bandwidth_table(summary))
    if any(column.endswith("_nosharp") for column in summary["pvalue"]):
        parts.append("Sharpening off and on at 5 %:\n\n" + sharpening_table(summary))
        parts.append("Sharpening off → on at 5 %:\n\n" + sharpening_shift_table(summary))
    return "\n\n".join(parts) + "\n"
