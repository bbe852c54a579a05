"""``python3 -m nlgc network FILE ... --out net.csv --plot net.png``: the Granger-causal
network of the series of a table, as a table of one row per ordered pair and its graph."""

from __future__ import annotations

import argparse
import sys
from typing import TYPE_CHECKING, Any, Optional, Union

from .batch.command_line import (SEED_LIMIT, Stopped, add_engine_arguments, engine_options,
                                 exit_stopped, stop_on_sigterm, whole_number)

if TYPE_CHECKING:
    from ._output_file import OutputFile
    from ._permutation import Permutation

PROG = "python3 -m nlgc network"

# Exit statuses besides 0, as the batch's: an error that stopped the run, arguments refused
# before anything runs, tests that failed (the table is written, with their errors).
FAILED, REFUSED, TESTS_FAILED = 1, 2, 3

DESCRIPTION = """\
Test every ordered pair of the series of a table, each given the other series (the full
conditional Granger graph), and write one row per pair; with --plot, also draw the graph: the
series on a circle and an arrow for every link whose p-value lies below --alpha.

The data are read as the batch reads them: one CSV table (a header row, one column per
series) or several one-series files, each named by its file's name without the extension.
Rows come by cause, then effect, in the columns' order, with the batch's columns and, last,
pvalue: the p-value of the graph (that of --statistic, the permutation one with
--surrogates, adjusted over every pair by --adjust)."""

EPILOG = """\
examples:
  python3 -m nlgc network data.csv --out net.csv --plot net.png
  python3 -m nlgc network data.csv --columns oil,gas,coal --condition none --out net.csv
  python3 -m nlgc network examples/x.txt examples/y.txt examples/q.txt examples/u.txt

--out and --plot follow the batch's rules: a file is replaced only once it is whole (a
symlink's target is replaced, the link kept); a device, a FIFO or - is written into; a
directory, a read-only file, a missing folder or an input is refused before any work. Every
finished test is appended to a journal beside --out; after an interruption the same command
with --resume runs only the tests that are missing.

exit status: 0 when every test ran, 3 when some failed (the table is written, with their
errors), 2 for arguments refused before anything runs, 1 for other errors."""


def _list(text: str) -> list[str]:
    items = [item.strip() for item in text.split(",")]
    if not all(items):
        raise argparse.ArgumentTypeError(f"empty item in {text!r}")
    return items


def _condition(text: str) -> Union[str, list[str]]:
    return text if text in ("all", "none") else _list(text)


def _lags(text: str) -> Union[int, dict[str, int]]:
    try:
        numbers = [int(part) for part in text.split("/")]
    except ValueError:
        numbers = []
    if len(numbers) not in (1, 3) or min(numbers) < 1:
        raise argparse.ArgumentTypeError(
            f"lags {text!r} is not N or CAUSE/EFFECT/CONDITIONING (whole numbers from 1)")
    if len(numbers) == 1:
        return numbers[0]
    return dict(zip(("cause", "effect", "conditioning"), numbers))


def _bandwidth(text: str) -> Optional[float]:
    if text == "default":
        return None
    try:
        return float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"bandwidth {text!r} is not a number or 'default'") \
            from None


def _alpha(text: str) -> float:
    from .plot import _level
    try:
        return _level(float(text))
    except ValueError as error:
        raise argparse.ArgumentTypeError(f"{text!r}: {error}") from None


def build_parser() -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(prog=PROG, description=DESCRIPTION, epilog=EPILOG,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("inputs", nargs="+", metavar="FILE",
                   help="one CSV table, or one-series files (one series per file)")
    p.add_argument("--input-format", choices=("auto", "csv", "series"), default="auto",
                   help="how to read FILE: 'auto' (the default) reads a single FILE ending in "
                        ".csv or .tsv as a table and anything else as one-series files")
    p.add_argument("--index", metavar="COLUMN",
                   help="the CSV column that labels the rows (dates, say), left out of the "
                        "series (default: an unnamed first column, as pandas writes its "
                        "index)")
    tests = p.add_argument_group("tests")
    tests.add_argument("--columns", type=_list, metavar="A,B,...",
                       help="the series of the network (default: every column)")
    tests.add_argument("--condition", type=_condition, default="all", metavar="all|none|Q,...",
                       help="what each test of x on y is given: all (every other column of "
                            "the table, the default), none (bivariate tests), or these "
                            "columns, without x and y")
    tests.add_argument("--lags", type=_lags, default=1, metavar="L",
                       help="N (N lags of every series) or CAUSE/EFFECT/CONDITIONING, e.g. "
                            "2/2/1 (default: 1)")
    tests.add_argument("--transform", default="standardise",
                       choices=("standardise", "standardize", "ranks", "none", "differences"),
                       help="the preparation of the series (default: standardise)")
    tests.add_argument("--bandwidth", type=_bandwidth, metavar="B",
                       help="the test bandwidth (epsilon); 'default' is the rule "
                            "2.4 N^(-2/(d+8)) (default: default)")
    tests.add_argument("--sharpening-bandwidth", type=_bandwidth, metavar="B",
                       help="the data-sharpening bandwidth; 'default' is the rule "
                            "4.0 N^(-1/(d+3)) (default: default)")
    tests.add_argument("--sharpening", choices=("on", "off"), default="on",
                       help="data sharpening on (as the programs run) or off (the plain "
                            "kernel test) (default: on)")
    tests.add_argument("--missing", choices=("refuse", "drop"), default="refuse",
                       help="refuse (a NaN or an infinity is flagged) or drop (the "
                            "observations that hold one are left out; a blank CSV cell is "
                            "then a missing value) (default: refuse)")
    tests.add_argument("--variance-lags", type=whole_number(1), metavar="K",
                       help="lags K of the long-run variances (default: floor(N^(1/4)))")
    tests.add_argument("--surrogates", type=whole_number(0), default=0, metavar="B",
                       help="also compute permutation p-values from B local-permutation "
                            "surrogates per test, and draw the graph from them (default: 0)")
    tests.add_argument("--neighbours", type=whole_number(1), default=5, metavar="K",
                       help="neighbours among which the cause is permuted (default: 5)")
    tests.add_argument("--seed", type=whole_number(0, SEED_LIMIT), default=0, metavar="S",
                       help="seed of the surrogates, from 0 to 2^64-1 (default: 0)")
    graph = p.add_argument_group("graph")
    graph.add_argument("--statistic", choices=("T2", "HJ"), default="T2",
                       help="the statistic whose p-values make the graph (default: T2)")
    graph.add_argument("--adjust", choices=("fdr_bh", "holm", "none"), default="fdr_bh",
                       help="the adjustment of the graph's p-values over every pair "
                            "(default: fdr_bh, Benjamini-Hochberg)")
    graph.add_argument("--alpha", type=_alpha, default=0.05,
                       help="with --plot: the level below which a link is drawn, between 0 "
                            "and 1 (default: 0.05)")
    graph.add_argument("--title", default=None, help="with --plot: a title above the graph")
    out = p.add_argument_group("output")
    out.add_argument("--out", metavar="PATH",
                     help="write the table here (default: standard output)")
    out.add_argument("--format", choices=("csv", "jsonl"),
                     help="csv or jsonl (JSON lines); default: jsonl when PATH ends in "
                          ".jsonl or .json, else csv")
    out.add_argument("--plot", metavar="PICTURE",
                     help="also draw the graph into this picture (png, pdf, svg, ... by its "
                          "extension, or --plot-format)")
    out.add_argument("--plot-format", metavar="FORMAT",
                     help="the format of --plot (default: its extension; png for a name "
                          "without one)")
    out.add_argument("--journal", metavar="PATH",
                     help="where finished tests are recorded as they complete, as the "
                          "batch records them (default: PATH.journal beside --out; none "
                          "when writing to standard output, a device or a FIFO)")
    out.add_argument("--resume", action="store_true",
                     help="keep the tests that the journal already holds and run only the "
                          "missing ones; without it the network starts afresh")
    out.add_argument("--repair", action="store_true",
                     help="with --resume: drop the journal's damaged lines (their tests run "
                          "again) instead of refusing the journal")
    out.add_argument("--quiet", action="store_true",
                     help="no progress and no summary on standard error")
    add_engine_arguments(p)
    return p


def main(argv: Optional[list[str]] = None) -> int:
    parser = build_parser()
    args = parser.parse_args(argv)
    if args.plot_format is not None and args.plot is None:
        parser.error("--plot-format goes with --plot")
    if args.resume and not (args.out or args.journal):
        parser.error("--resume needs --out (or --journal): the journal lives beside the output")
    if args.repair and not args.resume:
        parser.error("--repair goes with --resume: it mends the journal that is resumed")
    from ._extras import require
    # The batch's modules, as the batch names them; matplotlib for the picture.
    batch = ["pandas", "statsmodels"] + (
        ["distributed"] if args.scheduler or args.scheduler_file else []) + (
        ["tqdm"] if not args.quiet and sys.stderr.isatty() else [])  # the progress bar
    try:
        require("this command", batch, extra="batch")
        require("this command", ["matplotlib"] if args.plot else [])
    except ImportError as error:
        return _fail(error)
    from ._output_file import output_file
    from .batch.output_target import check_journal
    output_format = args.format or (
        "jsonl" if args.out and args.out.lower().endswith((".jsonl", ".json")) else "csv")
    try:
        target = output_file(args.out, args.inputs, args.journal)
        journal = args.journal or (
            None if target.is_stream or target.path is None else target.path + ".journal")
        if journal is not None:
            check_journal(journal, args.inputs)
            target = output_file(args.out, args.inputs, journal)
        picture: Optional[OutputFile] = None
        chosen = ""
        if args.plot is not None:
            picture = output_file(args.plot, args.inputs, journal, option="--plot")
            chosen = _picture_format(args.plot, args.plot_format)
            _check_apart(target, picture, sys.stdout.isatty())
    except ValueError as error:
        return _fail(error, REFUSED)

    from ._network import network_tests, pvalue_source
    from ._permutation import Permutation
    from .batch.read_input import read_inputs
    pvalue: Union[str, Permutation] = Permutation(
        surrogates=args.surrogates, neighbours=args.neighbours, seed=args.seed) \
        if args.surrogates > 0 else "asymptotic"
    adjust = None if args.adjust == "none" else args.adjust
    try:
        table = read_inputs(args.inputs, args.input_format, args.index,
                            blank_is_missing=args.missing == "drop")
        tests, names = network_tests(
            table, lags=args.lags, conditioning=args.condition, columns=args.columns,
            transform=args.transform, bandwidth=args.bandwidth,
            sharpening_bandwidth=args.sharpening_bandwidth,
            variance_lags=args.variance_lags, sharpening=args.sharpening == "on",
            missing=args.missing, pvalue=pvalue)
        source = pvalue_source(args.statistic, pvalue, adjust)
    except (OSError, ValueError, TypeError) as error:
        return _fail(error)
    return _run(args, table, tests, names, source, pvalue, adjust, target, journal, picture,
                chosen, output_format)


def _picture_format(path: str, given: Optional[str]) -> str:
    """The plot command's choice of format, its messages naming this command's options."""
    from ._plot_command import picture_format
    try:
        return picture_format(path, given)
    except ValueError as error:
        raise ValueError(str(error).replace("--format", "--plot-format")
                         .replace("--out", "--plot")) from None


def _check_apart(target: OutputFile, picture: OutputFile, terminal: bool) -> None:
    """Refuses a picture that would land on the table, or on a terminal."""
    if picture.is_standard_output and (target.is_standard_output or terminal):
        raise ValueError("--plot - goes to standard output, which "
                         + ("the table takes: give --out" if target.is_standard_output else
                            "is a terminal: redirect it to a file or a pipe"))
    if picture.replaced is not None and picture.replaced == target.replaced:
        raise ValueError(f"--plot {picture.path} is the same file as --out {target.path}")


def _run(args: argparse.Namespace, table: Any, tests: Any, names: Any, source: str,
         pvalue: Any, adjust: Optional[str], target: OutputFile, journal: Optional[str],
         picture: Optional[OutputFile], chosen: str, output_format: str) -> int:
    from ._network import PVALUE_COLUMN, network_result
    from .batch.dask_engine import SchedulerLost
    from .batch.output_format import render
    from .batch.runner import batch_rows, output_columns

    stop_on_sigterm()
    try:
        rows = batch_rows(tests, table, **engine_options(args), journal=journal,
                          resume=args.resume, repair=args.repair, progress=not args.quiet)
        for row in rows:
            row[PVALUE_COLUMN] = row.get(source)
        columns = output_columns(tests) + (PVALUE_COLUMN,)
        target.write(render(rows, columns, output_format))
        if picture is not None:
            from . import plot
            result = network_result(rows, columns, names, statistic=args.statistic,
                                    pvalue=pvalue, adjust=adjust, conditioning=args.condition)
            figure = plot.network(result, alpha=args.alpha, title=args.title)
            try:
                with picture.open(binary=True) as f:
                    figure.savefig(f, format=chosen, dpi=120)
            except (OSError, ValueError) as error:
                reason = error.strerror if isinstance(error, OSError) and error.strerror \
                    else error
                return _fail(f"--plot {args.plot}: {reason}")
    except (KeyboardInterrupt, Stopped) as error:
        exit_stopped(PROG, error, resumable=journal is not None)
    except SchedulerLost as error:
        hint = ("; the journal keeps the finished tests: run again with --resume"
                if journal else "")
        return _fail(f"{error}{hint}")
    except (OSError, ValueError, TypeError, ConnectionError) as error:
        return _fail(error)
    failed = sum(1 for row in rows if row["error"])
    if not args.quiet or failed:
        where = f" to {args.out}" if args.out else ""
        note = f"; {failed} failed (see the error column)" if failed else ""
        print(f"{PROG}: {len(rows)} tests written{where}{note}", file=sys.stderr)
    return TESTS_FAILED if failed else 0


def _fail(error: BaseException | str, status: int = FAILED) -> int:
    print(f"{PROG}: error: {error}", file=sys.stderr)
    return status
