"""The command line of ``python3 -m nlgc batch``."""

from __future__ import annotations

import argparse
import contextlib
import errno
import os
import sys
import warnings
from typing import TYPE_CHECKING, Any, Iterator

from .._extras import require
from . import read_input
from .command_line import (SEED_LIMIT, Stopped, add_engine_arguments, engine_options,
                           exit_stopped, stop_on_sigterm, whole_number)
from .dask_engine import SchedulerLost, scheduler_location
from .local_engine import available_cores
from .journal import JournalWriteError
from .output_format import FORMATS, render_pieces
from .output_target import check_journal, output_target
from .grid import PlannedTests
from .plan import Plan
from .runner import batch_table, output_columns, plan_tests
from .settings import SettingRefused, refuse_unrunnable

if TYPE_CHECKING:
    from .row import Row
    from .table import Table

# Exit statuses besides 0: an error that stopped the batch, arguments refused, tests failed.
FAILED, REFUSED, TESTS_FAILED = 1, 2, 3

DESCRIPTION = """\
Run many tests of conditional Granger causality and write one row per test.

The data are one CSV table (a header row, one column per series) or several one-series files
(numbers separated by white space, as the nlgc programs read them; each series is named by
its file's name without the extension). The plan is every ordered pair among the chosen
columns (or the pairs given), each with the same conditioning series, at every combination
of the lag, bandwidth, sharpening and transform grids. Rows come in plan order (pairs, then
lags, bandwidths, sharpening bandwidths, sharpening on/off and, innermost, transforms) with p-values adjusted over the
whole batch (Benjamini-Hochberg and Holm, for each statistic). With --window every test runs
on every window of the rows, its windows innermost, from the earliest to the latest.

Every finished test is appended to a journal beside the output; after an interruption the
same command with --resume runs only the tests that are missing."""

EPILOG = """\
examples:
  python3 -m nlgc batch prices.csv --columns oil,gas,coal --condition index \\
      --lags 1,2,3 --transform standardise,ranks --out results.csv
  python3 -m nlgc batch prices.csv ... --out results.csv --resume
  python3 -m nlgc batch prices.csv ... --out results.csv --scheduler tcp://host:8786
  python3 -m nlgc batch examples/x.txt examples/y.txt examples/q.txt examples/u.txt

exit status: 0 when every test ran, 3 when some failed (the table is written, with their
errors), 2 for arguments refused before anything runs, 1 for other errors (a full disk
among them: the journal keeps the finished tests for --resume), 130 after Ctrl-C, 143
after SIGTERM, 129 after SIGHUP.

reading the table with pandas: pandas.read_csv(PATH) reads every number to the double the
batch wrote from pandas 3.1 on; before 3.1, give float_precision="round_trip" (the default
parser of pandas 1, 2 and 3.0 reads some of them one unit in the last place away); a test
without an error has an empty cell there (NaN). Take the flags column as row["flags"] or
table["flags"]: table.flags is a DataFrame attribute."""


def _list(text: str) -> list[str]:
    items = [item.strip() for item in text.split(",")]
    if not all(items):
        raise argparse.ArgumentTypeError(f"empty item in {text!r}")
    return items


def _lags(text: str) -> list[int | tuple[int, ...]]:
    lags: list[int | tuple[int, ...]] = []
    for item in _list(text):
        parts = item.split("/")
        try:
            numbers = [int(part) for part in parts]
        except ValueError:
            raise argparse.ArgumentTypeError(f"lag {item!r} is not N or CAUSE/EFFECT/CONDITIONING")
        if len(numbers) == 1:
            lags.append(numbers[0])
        elif len(numbers) == 3:
            lags.append(tuple(numbers))
        else:
            raise argparse.ArgumentTypeError(f"lag {item!r} is not N or CAUSE/EFFECT/CONDITIONING")
    return lags


def _bandwidths(text: str) -> list[float | None]:
    values: list[float | None] = []
    for item in _list(text):
        if item == "default":
            values.append(None)
            continue
        try:
            values.append(float(item))
        except ValueError:
            raise argparse.ArgumentTypeError(f"bandwidth {item!r} is not a number or 'default'")
    return values


def _switches(text: str) -> list[bool]:
    values = []
    for item in _list(text):
        if item not in ("on", "off"):
            raise argparse.ArgumentTypeError(f"sharpening {item!r} is not on or off")
        values.append(item == "on")
    return values


# The option of each setting of the plan.
OPTIONS = {"lags": "--lags", "transforms": "--transform", "bandwidths": "--bandwidth",
           "sharpening_bandwidths": "--sharpening-bandwidth", "sharpening": "--sharpening",
           "missing": "--missing", "variance_lags": "--variance-lags",
           "surrogates": "--surrogates", "neighbours": "--neighbours", "seed": "--seed",
           "neighbourhood": "--neighbourhood"}


def _option_text(value: object) -> str:
    """A value of a setting as its option writes it: 2/1/1, 0.5, default, on."""
    if value is None:
        return "default"
    if isinstance(value, bool):
        return "on" if value else "off"
    if isinstance(value, float):
        return repr(value).removesuffix(".0")
    if isinstance(value, tuple):
        cause, effect, conditioning = value
        lags = [cause, effect] + (list(conditioning) if isinstance(conditioning, tuple)
                                  else [conditioning])
        if len(set(lags)) == 1:
            return str(cause)
        if isinstance(conditioning, tuple):  # one lag for every conditioning series here
            conditioning = conditioning[0] if conditioning else None
        return "/".join(str(lag) for lag in (cause, effect, conditioning) if lag is not None)
    return str(value)


def _pairs(text: str) -> list[tuple[str, str]]:
    pairs = []
    for item in _list(text):
        parts = item.split(":")
        if len(parts) != 2 or not all(parts):
            raise argparse.ArgumentTypeError(f"pair {item!r} is not CAUSE:EFFECT")
        pairs.append((parts[0], parts[1]))
    return pairs


def build_parser(prog: str = "python3 -m nlgc batch") -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(prog=prog, description=DESCRIPTION, epilog=EPILOG,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("inputs", nargs="+", metavar="FILE",
                   help="one CSV table, or one-series files (one series per file)")
    p.add_argument("--input-format", choices=("auto", "csv", "series"), default="auto",
                   help="how to read FILE: 'auto' (the default) reads a single FILE ending in "
                        ".csv or .tsv as a table and anything else as one-series files")
    p.add_argument("--index", metavar="COLUMN",
                   help="the CSV column that labels the rows (dates, say), left out of the "
                        "series; its labels name the windows (default: an unnamed first "
                        "column, as pandas writes its index, else the rows' positions from 0)")
    data = p.add_argument_group("plan")
    data.add_argument("--columns", type=_list, metavar="A,B,...",
                      help="test every ordered pair among these columns (default: every column "
                           "that is not a conditioning series)")
    data.add_argument("--pairs", type=_pairs, metavar="CAUSE:EFFECT,...",
                      help="test these ordered pairs only, in this order (instead of --columns)")
    data.add_argument("--condition", type=_list, default=[], metavar="Q,U,...",
                      help="the conditioning series of every test (default: none, the "
                           "bivariate test)")
    data.add_argument("--lags", type=_lags, default=[1], metavar="L,...",
                      help="lag grid: each item is N (N lags of every series) or "
                           "CAUSE/EFFECT/CONDITIONING, e.g. 1,2,2/1/1 (default: 1)")
    data.add_argument("--transform", type=_list, default=["standardise"],
                      metavar="T,...",
                      help="preparation grid, from standardise, ranks, none and "
                           "differences (the test on first differences; default: "
                           "standardise)")
    data.add_argument("--bandwidth", type=_bandwidths, default=[None], metavar="B,...",
                      help="grid of test bandwidths (epsilon); 'default' is the rule "
                           "2.4 N^(-2/(d+8)) (default: default)")
    data.add_argument("--sharpening-bandwidth", type=_bandwidths, default=[None],
                      metavar="B,...",
                      help="grid of data-sharpening bandwidths; 'default' is the rule "
                           "4.0 N^(-1/(d+3)) (default: default)")
    data.add_argument("--sharpening", type=_switches, default=[True], metavar="on,off",
                      help="data sharpening on (as the programs run), off (the plain kernel "
                           "test, reported with sharpening bandwidth 0) or both (default: on)")
    data.add_argument("--missing", type=_list, default=["refuse"], metavar="refuse,drop",
                      help="refuse (as the programs: a NaN or an infinity is flagged), drop "
                           "(the observations that hold one are left out, their number in "
                           "the column dropped; a blank CSV cell is then a missing value) or "
                           "both (default: refuse)")
    data.add_argument("--window", type=whole_number(1), metavar="W",
                      help="run every test on every window of W consecutive rows, the last "
                           "window ending at the last row; the rows of the table carry each "
                           "window's first and last label (start, end) (default: the whole "
                           "series)")
    data.add_argument("--step", type=whole_number(1), metavar="S",
                      help="with --window: rows between the starts of two windows "
                           "(default: 1)")
    data.add_argument("--variance-lags", type=whole_number(1), metavar="K",
                      help="lags K of the long-run variances (default: floor(N^(1/4)))")
    data.add_argument("--surrogates", type=whole_number(0), default=0, metavar="B",
                      help="also compute permutation p-values from B local-permutation "
                           "surrogates per test, e.g. 199 (default: 0, asymptotic p-values "
                           "only)")
    data.add_argument("--neighbours", type=whole_number(1), default=5, metavar="K",
                      help="neighbours among which the cause is permuted (default: 5; the "
                           "adaptive neighbourhood may take fewer)")
    data.add_argument("--neighbourhood", choices=("adaptive", "nearest"), default="adaptive",
                      help="adaptive: conditioning coordinates weighted by how much each "
                           "predicts the cause, fewer neighbours the better they do; nearest: "
                           "the K nearest unweighted, the scheme of batches before adaptive "
                           "(default: adaptive)")
    data.add_argument("--seed", type=whole_number(0, SEED_LIMIT), default=0, metavar="S",
                      help="seed of the surrogates, from 0 to 2^64-1; the same seed gives the "
                           "same surrogates on every machine (default: 0)")
    out = p.add_argument_group("output")
    out.add_argument("--out", metavar="PATH",
                     help="write the table here: a file is replaced only once the table is "
                          "whole (a symlink's target is replaced, the link kept); a device, "
                          "a FIFO or - is written into; default: standard output")
    out.add_argument("--format", choices=FORMATS,
                     help="csv or jsonl (JSON lines); default: jsonl when PATH ends in "
                          ".jsonl or .json, else csv")
    out.add_argument("--journal", metavar="PATH",
                     help="where finished tests are recorded as they complete, locked while "
                          "the batch runs (default: PATH.journal beside --out; none when "
                          "writing to standard output, a device or a FIFO)")
    out.add_argument("--resume", action="store_true",
                     help="keep the tests that the journal already holds and run only the "
                          "missing ones; without it a batch starts afresh")
    out.add_argument("--repair", action="store_true",
                     help="with --resume: drop the journal's damaged lines (their tests run "
                          "again) instead of refusing the journal")
    out.add_argument("--dry-run", action="store_true",
                     help="print the number of tests and an estimate of their time on this "
                          "machine, and run nothing")
    out.add_argument("--quiet", action="store_true",
                     help="no progress and no summary on standard error")
    add_engine_arguments(p)
    return p


def main(argv: list[str] | None = None, prog: str = "python3 -m nlgc batch") -> int:
    parser = build_parser(prog)
    args = parser.parse_args(argv)
    if args.pairs is not None and args.columns is not None:
        parser.error("give --columns or --pairs, not both")
    if args.resume and not (args.out or args.journal):
        parser.error("--resume needs --out (or --journal): the journal lives beside the output")
    if args.repair and not args.resume:
        parser.error("--repair goes with --resume: it mends the journal that is resumed")
    if args.step is not None and args.window is None:
        parser.error("--step goes with --window: it spaces the windows")
    try:
        require("this command", _needed_modules(args), extra="batch")
    except ImportError as e:
        return _fail(parser, e)
    if args.scheduler is not None:
        try:
            scheduler_location(args.scheduler)
        except ValueError as e:
            return _fail(parser, f"--scheduler {e}", REFUSED)
    output_format = args.format or (
        "jsonl" if args.out and args.out.lower().endswith((".jsonl", ".json")) else "csv")
    try:
        target = output_target(args.out, args.inputs, args.journal)
        journal = args.journal or (
            None if target.is_stream or target.path is None else target.path + ".journal")
        if journal is not None:
            check_journal(journal, args.inputs)
            target = output_target(args.out, args.inputs, journal)
    except ValueError as e:
        return _fail(parser, e, REFUSED)

    try:
        table = read_input.read_inputs(args.inputs, args.input_format, args.index,
                                       blank_is_missing="drop" in args.missing)
        plan = Plan(columns=args.columns, pairs=args.pairs, conditioning=args.condition,
                    lags=args.lags, transforms=args.transform, bandwidths=args.bandwidth,
                    sharpening_bandwidths=args.sharpening_bandwidth, sharpening=args.sharpening,
                    variance_lags=args.variance_lags, surrogates=args.surrogates,
                    neighbours=args.neighbours, seed=args.seed,
                    neighbourhood=args.neighbourhood, missing=args.missing,
                    window=args.window, step=args.step or 1)
        tests = plan_tests(plan, table)
        refuse_unrunnable(tests, table)
    except SettingRefused as e:
        return _fail(parser, e.named(OPTIONS[e.setting], _option_text(e.value)), REFUSED)
    except (OSError, ValueError, TypeError) as e:
        return _fail(parser, e)
    if not args.quiet:
        used = set(tests.columns_used())
        for name in table.names:
            if name in table.errors and name in used:
                print(f"warning: the tests of column {name} will fail: {table.errors[name]}",
                      file=sys.stderr)
    with _deprecations_on_one_line(prog):
        return _run(args, parser, prog, table, tests, journal, target, output_format)


def _needed_modules(args: argparse.Namespace) -> list[str]:
    """The modules of the batch extra that this run imports: the adjustment's at the end
    always, Dask's for a cluster, tqdm's for a bar on a terminal."""
    modules = ["pandas", "statsmodels"]
    if args.scheduler or args.scheduler_file:
        modules.append("distributed")
    if not args.quiet and sys.stderr.isatty():
        modules.append("tqdm")
    return modules


@contextlib.contextmanager
def _deprecations_on_one_line(prog: str) -> Iterator[None]:
    """FutureWarnings (a journal written under former column names) as one line on standard
    error, as the command's other messages; other warnings as Python shows them."""
    with warnings.catch_warnings():
        shown = warnings.showwarning

        def show(message: Warning | str, category: type[Warning], *where: Any,
                 **more: Any) -> None:
            if issubclass(category, FutureWarning):
                print(f"{prog}: {message}", file=sys.stderr)
            else:
                shown(message, category, *where, **more)
        warnings.showwarning = show
        yield


def _run(args: argparse.Namespace, parser: argparse.ArgumentParser, prog: str, table: Table,
         tests: PlannedTests, journal: str | None, target: Any, output_format: str) -> int:
    if args.dry_run:
        return _dry_run(tests, table, args, journal, parser)

    stop_on_sigterm()
    hint = "; the journal keeps the finished tests: run again with --resume" if journal else ""
    try:
        table_rows = batch_table(tests, table, **engine_options(args), journal=journal,
                                 resume=args.resume, repair=args.repair,
                                 progress=not args.quiet)
        try:
            target.write(render_pieces(table_rows, output_columns(tests), output_format))
        except OSError as e:
            return _fail(parser, f"cannot write the table {_named(args.out)}: "
                                 f"{_os_error(e)}{hint}")
    except (KeyboardInterrupt, Stopped) as e:
        exit_stopped(prog, e, resumable=journal is not None)
    except SchedulerLost as e:
        return _fail(parser, f"{e}{hint}")
    except JournalWriteError as e:
        return _fail(parser, f"cannot write the journal {e.filename}: {_os_error(e)}; it "
                             f"keeps the tests finished before: run again with --resume")
    except ConnectionError as e:
        return _fail(parser, e)
    except OSError as e:
        where = f"{e.filename}: " if e.filename else ""
        return _fail(parser, f"{where}{_os_error(e)}")
    except (ValueError, TypeError) as e:
        return _fail(parser, e)
    failed = table_rows.failed()
    if not args.quiet:
        where = f" to {args.out}" if args.out else ""
        note = f"; {failed} failed (see the error column)" if failed else ""
        print(f"{prog}: {len(table_rows)} tests written{where}{note}", file=sys.stderr)
    elif failed:
        print(f"{prog}: {failed} of {len(table_rows)} tests failed (see the error column)",
              file=sys.stderr)
    return TESTS_FAILED if failed else 0


def _dry_run(tests: PlannedTests, table: Table, args: argparse.Namespace, journal: str | None,
             parser: argparse.ArgumentParser) -> int:
    from .estimate import estimate_seconds, fixed_seconds
    from .journal import read_journal
    recorded: dict[str, Row] = {}
    if args.resume and journal:
        try:
            recorded = read_journal(journal, table, tests, repair=args.repair)
        except ValueError as e:
            return _fail(parser, e)
    todo = [test for test in tests if test.key() not in recorded] if recorded else tests
    cores = args.jobs or available_cores()
    with warnings.catch_warnings():
        warnings.filterwarnings("ignore", category=RuntimeWarning, module="nlgc")
        seconds = estimate_seconds(todo, table, cores, fixed=fixed_seconds())
    pairs = len(tests.pairs)
    switches = f"{len(args.sharpening)} sharpening settings x " if len(args.sharpening) > 1 else ""
    rules = f" x {len(args.missing)} missing-value rules" if len(args.missing) > 1 else ""
    placed = (f" x {len(tests.windows)} windows of {args.window} rows"
              if args.window is not None else "")
    repeated = (f" ({tests.grid_size - len(tests)} repeated ones run once)"
                if tests.grid_size > len(tests) else "")
    print(f"{len(tests)} tests: {pairs} pairs x {len(args.lags)} lags x "
          f"{len(args.bandwidth)} bandwidths x {len(args.sharpening_bandwidth)} sharpening "
          f"bandwidths x {switches}{len(args.transform)} transforms{rules}{placed}{repeated}")
    if len(todo) != len(tests):
        print(f"{len(tests) - len(todo)} in the journal, {len(todo)} to run")
    cluster = ("; a Dask cluster's time depends on its workers"
               if args.scheduler or args.scheduler_file else "")
    print(f"estimated time: {_estimated(seconds)} on {cores} cores of this machine{cluster}")
    print(_memory_needed(len(tests), len(todo), dask=bool(args.scheduler or args.scheduler_file)))
    return 0


def _memory_needed(tests: int, todo: int, dask: bool) -> str:
    """The memory line of the dry run: this process as it is now (the data read, the
    modules loaded), and what the batch keeps for each test (the rows themselves go to the
    journal, and are read back one piece of the table at a time)."""
    import resource
    from .batch_table import BYTES_PER_TEST, DASK_BYTES_PER_TEST
    now = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024  # kilobytes on Linux
    per_test = BYTES_PER_TEST + (DASK_BYTES_PER_TEST * todo / tests if dask and tests else 0)
    total = now + tests * per_test
    return (f"memory: about {_megabytes(total)} ({_megabytes(now)} for this process and the "
            f"data, {per_test:.0f} bytes per test{' to submit to Dask' if dask else ''})")


def _megabytes(size: float) -> str:
    return f"{size / 1e6:.0f} MB" if size < 1e10 else f"{size / 1e9:.0f} GB"


def _estimated(seconds: float) -> str:
    from .progress import _duration
    return f"{seconds:.1f} s" if seconds < 9.95 else _duration(seconds)


def _named(out: str | None) -> str:
    return "to standard output" if out in (None, "-") else str(out)


def _os_error(error: OSError) -> str:
    """What went wrong, as the system says it, and its errno (ENOSPC 28, EROFS 30)."""
    if error.errno is None:
        return str(error)
    code = errno.errorcode.get(error.errno)
    return (f"{error.strerror or os.strerror(error.errno)} "
            f"(errno {error.errno}{' ' + code if code else ''})")


def _fail(parser: argparse.ArgumentParser, error: BaseException | str,
          status: int = FAILED) -> int:
    print(f"{parser.prog}: error: {error}", file=sys.stderr)
    return status
