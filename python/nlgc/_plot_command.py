"""``python3 -m nlgc plot TABLE --out FILE.png``: the p-value matrix of a batch's table, or
the rolling p-values of a batch of one test over windows."""

from __future__ import annotations

import argparse
import os
import sys
from typing import TYPE_CHECKING

if TYPE_CHECKING:
    import pandas

DESCRIPTION = """\
Draw the matrix of p-values of a batch's output table (CSV or JSON lines, as written by
python3 -m nlgc batch): cause x effect, one panel per statistic and lag combination, the
cells below the level marked. A table of one test over windows (--window) is drawn as its
p-values over time instead (asymptotic and permutation, unadjusted); a table of several tests
over windows is refused: select one test's rows first. The picture's format follows the
extension of --out (png, pdf, svg)."""


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog="python3 -m nlgc plot", description=DESCRIPTION)
    parser.add_argument("table", metavar="TABLE", help="the batch's output (.csv or .jsonl)")
    parser.add_argument("--out", required=True, metavar="FILE", help="the picture to write")
    parser.add_argument("--adjusted", choices=("bh", "holm", "none"), default="bh",
                        help="the adjustment of the p-values (default: bh)")
    parser.add_argument("--pvalue", choices=("asymptotic", "permutation"), default=None,
                        help="which p-values (default: permutation where the table has them)")
    parser.add_argument("--alpha", type=float, default=0.05, help="the level (default 0.05)")
    parser.add_argument("--title", default=None, help="a title above the panels")
    return parser


def read_table(path: str) -> pandas.DataFrame:
    """The table at path, its columns under their current names (a line on standard error for
    a table written under former ones)."""
    import pandas

    from .batch.row import current_names, former_names_message
    if path.endswith(".jsonl"):
        table = pandas.read_json(path, lines=True)
    else:
        table = pandas.read_csv(path, keep_default_na=False, na_values=[""])
    renamed = current_names(table.columns)
    if renamed:
        print(f"python3 -m nlgc plot: {path}: {former_names_message(renamed)}", file=sys.stderr)
        table = table.rename(columns=renamed)
    return table


def main(argv: list[str]) -> int:
    args = _parser().parse_args(argv)
    from . import plot
    try:
        table = read_table(args.table)
        if "start" in table.columns and "end" in table.columns:
            figure = plot.rolling(table, alpha=args.alpha, title=args.title)
        else:
            figure = plot.pvalue_matrix(table, adjusted=None if args.adjusted == "none" else
                                        args.adjusted, pvalue=args.pvalue,
                                        alpha=args.alpha, title=args.title)
    except (OSError, ValueError, KeyError) as error:
        what = f"the table has no column {error}" if isinstance(error, KeyError) else str(error)
        print(f"python3 -m nlgc plot: error: {args.table}: {what}", file=sys.stderr)
        return 1
    extension = os.path.splitext(args.out)[1].lstrip(".").lower() or "png"
    directory = os.path.dirname(os.path.abspath(args.out))
    temporary = os.path.join(directory, f".{os.path.basename(args.out)}.{os.getpid()}.tmp")
    try:
        figure.savefig(temporary, format=extension, dpi=120)
        os.replace(temporary, args.out)
    except (OSError, ValueError) as error:
        if os.path.exists(temporary):
            os.unlink(temporary)
        print(f"python3 -m nlgc plot: error: {args.out}: {error}", file=sys.stderr)
        return 1
    return 0
