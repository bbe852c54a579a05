"""The persistence, proxy and switching classes in one table and one figure: for every class
and N, the rejection rate at 5 % of the linear F-test, the standardised T2's asymptotic
p-value, its permutation p-value with the k = 5 nearest neighbours ("before", the study's
own cells), with candidates.py's prototype of the weighted adaptive scheme, and with the
package's default permutation ("after"), each with its Monte Carlo standard error; and the
table of the lag-2 and first-difference cells (lags_and_differences.py).

Run: python -m studies.size_power.persistence_evidence --tables studies/results
     python -m studies.size_power.persistence_evidence --figure studies/results
"""

from __future__ import annotations

import argparse
import math
import os
import sys

from . import processes

BEFORE = ("persistence_before.csv", "persistence_before_n100_n2000.csv")
CANDIDATES = ("persistence_candidates.csv", "persistence_candidates_n100_n2000.csv")
AFTER = "persistence_after.csv"
LAGS_AND_DIFFERENCES = "persistence_lags_differences.csv"
FIGURE = "persistence_rejection_at_5pc.png"
# (method, label): the columns of the table, in order.
METHODS = (("F", "F-test"), ("asymptotic", "T2 asymptotic"), ("before", "before: k = 5 nearest"),
           ("weighted_adaptive", "weighted_adaptive (prototype)"),
           ("after", "after: package default"))


def rates(folder: str):
    """One row per class, N and method: R, the rate at 5 % and its standard error (as
    shares), from the files of ``folder`` that exist."""
    import pandas as pd

    names = [p.name for p in processes.PERSISTENCE]
    rows = []

    def study_rows(path, columns):
        if not os.path.exists(path):
            return
        frame = pd.read_csv(path)
        frame = frame[(frame["sample"] == "all") & frame["process"].isin(names)]
        for method, column in columns:
            for row in frame[frame["pvalue"] == column].itertuples():
                rows.append(dict(process=row.process, kind=row.kind, N=int(row.N),
                                 method=method, R=int(row.replications), rate=row.reject_5pc,
                                 se=row.se_5pc))

    for name in BEFORE:
        study_rows(os.path.join(folder, name),
                   [("F", "p_F"), ("asymptotic", "p_T2_std"), ("before", "perm_p_T2_std")])
    study_rows(os.path.join(folder, AFTER), [("after", "perm_p_T2_std")])
    for name in CANDIDATES:
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            continue
        frame = pd.read_csv(path)
        frame = frame[(frame["scheme"] == "weighted_adaptive") & frame["process"].isin(names)]
        for row in frame.itertuples():
            rate = row.p_T2_rate / 100
            rows.append(dict(process=row.process, kind=row.kind, N=int(row.N),
                             method="weighted_adaptive", R=int(row.R), rate=rate,
                             se=math.sqrt(rate * (1 - rate) / row.R)))
    frame = pd.DataFrame(rows).drop_duplicates(["process", "N", "method"])
    order = {name: i for i, name in enumerate(names)}
    return frame.sort_values(["process", "N"], key=lambda s: s.map(order) if s.name ==
                             "process" else s).reset_index(drop=True)


def _cell(found, method) -> str:
    row = found.get(method)
    if row is None:
        return ""
    text = f"{100 * row.rate:.1f} ({100 * row.se:.1f})"
    return text if row.R in (300,) or method in ("F", "asymptotic") else f"{text} [R = {row.R}]"


def evidence_table(frame) -> str:
    """Class x N, the methods' rates at 5 % in percent (standard errors in parentheses; the
    replications where fewer than 300), N written "N = 200"."""
    lines = ["| class | N | " + " | ".join(label for _, label in METHODS) + " |",
             "|" + "---|" * (len(METHODS) + 2)]
    for (name, N), group in frame.groupby(["process", "N"], sort=False):
        found = {row.method: row for row in group.itertuples()}
        label = processes.process(name).label
        kind = "" if processes.process(name).kind == processes.SIZE else " (alternative)"
        lines.append(f"| {label}{kind} | N = {N} | "
                     + " | ".join(_cell(found, m) for m, _ in METHODS) + " |")
    return "\n".join(lines)


def guidance_table(frame) -> str:
    """One line per class, one column per N: "before / after / F" at 5 % in percent with
    their standard errors; "after" is the package's default where it was run, else the
    prototype's rate marked with a dagger."""
    sizes = sorted(set(int(N) for N in frame["N"]))
    lines = ["| class | " + " | ".join(f"N = {N}" for N in sizes) + " |",
             "|" + "---|" * (len(sizes) + 1)]

    def text(row, mark=""):
        return "–" if row is None else f"{100 * row.rate:.1f}{mark} ({100 * row.se:.1f})"

    for name in dict.fromkeys(frame["process"]):
        cells = []
        for N in sizes:
            found = {row.method: row for row in
                     frame[(frame["process"] == name) & (frame["N"] == N)].itertuples()}
            after = (text(found["after"]) if "after" in found
                     else text(found.get("weighted_adaptive"), "†"))
            cells.append(f"{text(found.get('before'))} / {after} / {text(found.get('F'))}")
        process = processes.process(name)
        kind = "" if process.kind == processes.SIZE else " (alternative)"
        lines.append(f"| {process.label}{kind} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


# (process, variant, what the line is): the lag-2 and first-difference cells' table.
LAG_LINES = (
    ("lag2_driver", "", "common driver at lag 2, conditioning lag 1 (its null is false)"),
    ("lag2_driver", "clag2", "common driver at lag 2, conditioning lag 2"),
    ("persistent_0.95", "diff", "persistent AR(0.95), first differences"),
    ("persistent_linear_causality", "", "AR(0.95), 0.1 x, levels"),
    ("persistent_linear_causality", "diff", "AR(0.95), 0.1 x, first differences"),
    ("linear_causality", "", "AR(0.5), 0.1 x (stationary counterpart)"),
    ("persistent_nonlinear_causality", "", "AR(0.95), 0.1 (x² − E x²), levels"),
    ("persistent_nonlinear_causality", "diff", "AR(0.95), 0.1 (x² − E x²), first differences"),
    ("nonlinear_causality_0.1", "", "AR(0.5), 0.1 (x² − 4/3) (stationary counterpart)"),
)
LAG_COLUMNS = (("p_F", "F-test"), ("p_T2_std", "T2 asymptotic"),
               ("perm_p_T2_std", "T2 perm, k = 5 nearest"),
               ("wa_perm_p_T2_std", "T2 perm, weighted_adaptive"),
               ("wa_perm_p_HJ_std", "HJ perm, weighted_adaptive"))


def lags_table(path: str) -> str:
    import pandas as pd

    frame = pd.read_csv(path)
    lines = ["| cell | N | R | " + " | ".join(label for _, label in LAG_COLUMNS) + " |",
             "|" + "---|" * (len(LAG_COLUMNS) + 3)]
    for N in sorted(frame["N"].unique()):
        for name, variant, what in LAG_LINES:
            rows = frame[(frame["process"] == name) & (frame["N"] == N)]
            found = {row.pvalue: row for row in rows.itertuples()}
            suffix = f"_{variant}" if variant else ""
            cells = [found.get(column + suffix) for column, _ in LAG_COLUMNS]
            if not any(cells):
                continue
            R = max(int(c.replications) for c in cells if c is not None)
            lines.append(f"| {what} | N = {N} | {R} | " + " | ".join(
                "" if c is None else f"{100 * c.reject_5pc:.1f} ({100 * c.se_5pc:.1f})"
                for c in cells) + " |")
    return "\n".join(lines)


def tables(folder: str) -> str:
    frame = rates(folder)
    out = [evidence_table(frame), guidance_table(frame)]
    path = os.path.join(folder, LAGS_AND_DIFFERENCES)
    if os.path.exists(path):
        out.append(lags_table(path))
    return "\n\n".join(out)


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(prog="python -m studies.size_power.persistence_evidence",
                                     description=__doc__.split("\n\n")[0])
    parser.add_argument("--tables", metavar="DIR", help="print the tables from DIR's files")
    parser.add_argument("--figure", metavar="DIR", help=f"draw DIR/{FIGURE} from DIR's files")
    args = parser.parse_args(argv)
    if not (args.tables or args.figure):
        parser.error("nothing to do: --tables DIR or --figure DIR")
    if args.tables:
        print(tables(args.tables))
    if args.figure:
        from .plots import plot_persistence
        plot_persistence(rates(args.figure), os.path.join(args.figure, FIGURE))
    return 0


if __name__ == "__main__":
    sys.exit(main())
