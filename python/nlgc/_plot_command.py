"""``python3 -m nlgc plot TABLE --out FILE.png``: the p-value matrix of a batch's table, or
the rolling p-values of a batch of one test over windows."""

from __future__ import annotations

import argparse
import contextlib
import os
import signal
import sys
import threading
from typing import TYPE_CHECKING, Iterator

if TYPE_CHECKING:
    import pandas

    from ._output_file import OutputFile

PROG = "python3 -m nlgc plot"

# Exit statuses besides 0, as the batch's: an error, arguments refused before any work.
FAILED, REFUSED = 1, 2

DESCRIPTION = """\
Draw the matrix of p-values of a batch's output table (CSV or JSON lines, as written by
python3 -m nlgc batch): cause x effect, one panel per statistic and lag combination, the
cells below the level marked. A table of one test over windows (--window) is drawn as its
p-values over time instead (asymptotic and permutation, unadjusted); a table of several tests
over windows is refused: select one test's rows first. The picture's format is --format, else
the extension of --out (png, pdf, svg, ...; png for a name without one)."""

EPILOG = """\
--out follows the batch's rules: a file is replaced only once the picture is whole (a
symlink's target is replaced, the link kept); a device, a FIFO or - (standard output, with
--format) is written into; a directory, a read-only file, a missing folder or the table
itself is refused before any work, with exit status 2. Other errors: exit status 1.
Needs the extras pandas and plot: pip install "nlgc[pandas,plot]"."""


def _alpha(text: str) -> float:
    from .plot import _level
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a number") from None
    try:
        return _level(value)
    except ValueError as error:
        raise argparse.ArgumentTypeError(str(error)) from None


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog=PROG, description=DESCRIPTION, epilog=EPILOG)
    parser.add_argument("table", metavar="TABLE", help="the batch's output (.csv or .jsonl)")
    parser.add_argument("--out", required=True, metavar="FILE",
                        help="the picture to write; - for standard output")
    parser.add_argument("--format", metavar="FORMAT",
                        help="png, pdf, svg, ... (default: the extension of --out; png for a "
                             "name without one; needed with --out -)")
    parser.add_argument("--adjusted", choices=("bh", "holm", "none"), default="bh",
                        help="the adjustment of the p-values (default: bh)")
    parser.add_argument("--pvalue", choices=("asymptotic", "permutation"), default=None,
                        help="which p-values (default: permutation where the table has them)")
    parser.add_argument("--alpha", type=_alpha, default=0.05,
                        help="the level, between 0 and 1 (default 0.05)")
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
        print(f"{PROG}: {path}: {former_names_message(renamed)}", file=sys.stderr)
        table = table.rename(columns=renamed)
    return table


def picture_format(out: str, given: str | None) -> str:
    """The format the picture is written in: ``given`` (--format), else the extension of
    ``out``, png for a name without one. Raises ValueError for a format matplotlib cannot
    write, and for standard output without --format."""
    from matplotlib.backend_bases import FigureCanvasBase
    known = FigureCanvasBase.get_supported_filetypes()
    if given is not None:
        chosen = given.lower().lstrip(".")
        if chosen not in known:
            raise ValueError(f"--format {given} is not one of {', '.join(sorted(known))}")
        return chosen
    if out == "-":
        raise ValueError("--out - (standard output) has no extension to take the format "
                         "from: give --format (png, pdf, svg, ...)")
    extension = os.path.splitext(out)[1].lstrip(".").lower()
    if not extension:
        return "png"
    if extension not in known:
        raise ValueError(f"--out {out}: {extension} is not a picture format matplotlib "
                         f"writes ({', '.join(sorted(known))}); give --format")
    return extension


def main(argv: list[str]) -> int:
    args = _parser().parse_args(argv)
    from ._extras import require
    try:
        require("this command", ["pandas", "matplotlib"])
    except ImportError as error:
        return _fail(error)
    from ._output_file import output_file
    try:
        target = output_file(args.out, inputs=[args.table])
        chosen = picture_format(args.out, args.format)
        if target.is_standard_output and sys.stdout.isatty():
            raise ValueError("--out - is a terminal: redirect standard output to a file or "
                             "a pipe")
    except ValueError as error:
        return _fail(error, REFUSED)
    try:
        with _stopped_by_sigterm():
            return _draw_and_write(args, target, chosen)
    except KeyboardInterrupt:
        print(f"{PROG}: interrupted", file=sys.stderr)
        return 130
    except _Stopped:
        print(f"{PROG}: stopped by SIGTERM", file=sys.stderr)
        return 128 + signal.SIGTERM


def _draw_and_write(args: argparse.Namespace, target: OutputFile, chosen: str) -> int:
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
        return _fail(f"{args.table}: {what}")
    try:
        with target.open(binary=True) as f:
            figure.savefig(f, format=chosen, dpi=120)
    except (OSError, ValueError) as error:
        reason = error.strerror if isinstance(error, OSError) and error.strerror else error
        return _fail(f"--out {args.out}: {reason}")
    return 0


class _Stopped(BaseException):
    """SIGTERM, raised where the main thread is, so that a half-written picture is removed
    (a BaseException, as KeyboardInterrupt: no handler of Exception on the way catches it)."""


def _raise_stopped(signum: int, frame: object) -> None:
    raise _Stopped()


@contextlib.contextmanager
def _stopped_by_sigterm() -> Iterator[None]:
    if threading.current_thread() is not threading.main_thread():
        yield  # signal handlers belong to the main thread
        return
    previous = signal.signal(signal.SIGTERM, _raise_stopped)
    try:
        yield
    finally:
        signal.signal(signal.SIGTERM, previous)


def _fail(error: BaseException | str, status: int = FAILED) -> int:
    print(f"{PROG}: error: {error}", file=sys.stderr)
    return status
