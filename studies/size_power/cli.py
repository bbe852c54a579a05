"""The command line: ``python3 -m studies.size_power run|rerun|summarise``."""

from __future__ import annotations

import argparse
import dataclasses
import json
import math
import os
import sys
import time
import warnings

from nlgc.batch import (Stopped, add_engine_arguments, available_cores, engine_options,
                        exit_stopped, stop_on_sigterm, whole_number)

from . import design, processes

# A study to try the command on: about a minute on a few cores, far from the published run.
QUICK = dict(sizes=(200,), replications=60, alternative_replications=60,
             permutation_replications=10, permutation_all_max_n=0, surrogates=49,
             bandwidth_sizes=(200,), sharpening_sizes=(200,), panel_permutation_sizes=(200,))

DESCRIPTION = """\
The size and power study of the test: replications of data-generating processes under true
nulls and under alternatives, each tested by the nonparametric test (asymptotic p-values of
T2 and HJ in both transforms; permutation p-values, other bandwidths and the test without
data sharpening where the settings say) and by the linear conditional Granger F-test on the
same series. Runs through the batch
runner of nlgc: on every local core, or on a Dask cluster with --scheduler.

commands:
  run        run (or with --resume continue) the study into a folder: replications.csv,
             summary.csv and the figures, replaced only once the run is whole (--quick:
             a small study to try the command, not the published run)
  rerun      recompute one replication's row alone, from its seed
  summarise  rebuild summary.csv and the figures from replications.csv (without it:
             the figures that summary.csv alone makes)
  tables     print the summary's tables in Markdown, as the README shows them"""


def _list(convert, what: str, allow_none: bool = False):
    def parse(text: str):
        if allow_none and text == "none":
            return ()
        items = [item.strip() for item in text.split(",")]
        if not all(items):
            raise argparse.ArgumentTypeError(f"empty item in {text!r}")
        try:
            return tuple(convert(item) for item in items)
        except ValueError:
            raise argparse.ArgumentTypeError(f"{text!r} is not a list of {what}") from None
    return parse


def _size_count(text: str) -> tuple[int, int]:
    N, R = text.split(":")
    return int(N), int(R)


def _process_name(text: str) -> str:
    processes.process(text)
    return text


def _process_list(allow_none: bool = False):
    def parse(text: str):
        if allow_none and text == "none":
            return ()
        items = [item.strip() for item in text.split(",")]
        for item in items:
            if item not in processes.BY_NAME:
                raise argparse.ArgumentTypeError(
                    f"no process named {item!r} (processes: {', '.join(processes.BY_NAME)})")
        return tuple(items)
    return parse


def _add_settings(p: argparse.ArgumentParser) -> None:
    d = design.Settings()
    g = p.add_argument_group("what runs (defaults: the published study)")
    g.add_argument("--processes", type=_process_list(), default=d.processes, metavar="P,...",
                   help="the processes, in this order (default: the published run's: "
                        f"{', '.join(d.processes)}; also: "
                        f"{', '.join(p.name for p in processes.PERSISTENCE)})")
    g.add_argument("--sizes", type=_list(int, "whole numbers"), default=d.sizes, metavar="N,...",
                   help=f"series lengths N (default: {','.join(map(str, d.sizes))})")
    g.add_argument("--replications", type=whole_number(1), default=d.replications, metavar="R",
                   help=f"replications per cell under the nulls (default: {d.replications})")
    g.add_argument("--alternative-replications", type=whole_number(1),
                   default=d.alternative_replications, metavar="R",
                   help="replications per cell under the alternatives (default: "
                        f"{d.alternative_replications})")
    g.add_argument("--transforms", type=_list(str, "transforms"), default=d.transforms,
                   metavar="T,...", help="standardise, ranks, none (default: standardise,ranks)")
    g.add_argument("--permutation-processes", type=_process_list(allow_none=True),
                   default=d.permutation_processes, metavar="P,...",
                   help="processes whose first replications also get permutation p-values, "
                        f"or none (default: {','.join(d.permutation_processes)})")
    g.add_argument("--permutation-replications", type=whole_number(0),
                   default=d.permutation_replications, metavar="R",
                   help="how many replications of a cell get them (default: "
                        f"{d.permutation_replications}; 0: none)")
    g.add_argument("--permutation-max-n", type=whole_number(0), default=d.permutation_max_n,
                   metavar="N", help=f"only at N up to this (default: {d.permutation_max_n})")
    g.add_argument("--permutation-all-max-n", type=whole_number(0),
                   default=d.permutation_all_max_n, metavar="N",
                   help="every replication gets them at N up to this (default: "
                        f"{d.permutation_all_max_n}; 0: never)")
    g.add_argument("--permutation-large-processes", type=_process_list(allow_none=True),
                   default=d.permutation_large_processes, metavar="P,...",
                   help="processes whose first replications also get them at the large sizes, "
                        f"or none (default: {','.join(d.permutation_large_processes)})")
    g.add_argument("--permutation-large-sizes", type=_list(int, "whole numbers", allow_none=True),
                   default=d.permutation_large_sizes, metavar="N,...",
                   help="those sizes (default: "
                        f"{','.join(map(str, d.permutation_large_sizes))})")
    g.add_argument("--permutation-transforms", type=_list(str, "transforms", allow_none=True),
                   default=d.permutation_transforms, metavar="T,...",
                   help="the transforms that get them (default: "
                        f"{','.join(d.permutation_transforms)})")
    g.add_argument("--surrogates", type=whole_number(1), default=d.surrogates, metavar="B",
                   help=f"surrogates per permutation test (default: {d.surrogates})")
    g.add_argument("--neighbours", type=whole_number(1), default=d.neighbours, metavar="K",
                   help=f"neighbours of the local permutation (default: {d.neighbours})")
    g.add_argument("--neighbourhood", choices=("adaptive", "nearest"),
                   default=d.neighbourhood,
                   help="adaptive: the library's default; nearest: the scheme of results made "
                        f"before it, for before/after tables (default: {d.neighbourhood})"),
    g.add_argument("--bandwidth-processes", type=_process_list(allow_none=True),
                   default=d.bandwidth_processes, metavar="P,...",
                   help="processes that also run with other bandwidths, or none (default: "
                        f"{','.join(d.bandwidth_processes)})")
    g.add_argument("--bandwidth-sizes", type=_list(int, "whole numbers", allow_none=True),
                   default=d.bandwidth_sizes, metavar="N,...",
                   help=f"at these N (default: {','.join(map(str, d.bandwidth_sizes))})")
    g.add_argument("--bandwidth-factors", type=_list(float, "numbers", allow_none=True),
                   default=d.bandwidth_factors, metavar="F,...",
                   help="the bandwidths F N^r in place of the default 2.4 N^r (default: "
                        f"{','.join(map(str, d.bandwidth_factors))})")
    g.add_argument("--sharpening-processes", type=_process_list(allow_none=True),
                   default=d.sharpening_processes, metavar="P,...",
                   help="processes that also run without the data sharpening, or none "
                        f"(default: {','.join(d.sharpening_processes)})")
    g.add_argument("--sharpening-sizes", type=_list(int, "whole numbers", allow_none=True),
                   default=d.sharpening_sizes, metavar="N,...",
                   help=f"at these N (default: {','.join(map(str, d.sharpening_sizes))})")
    g.add_argument("--panel-permutation-sizes",
                   type=_list(int, "whole numbers", allow_none=True),
                   default=d.panel_permutation_sizes, metavar="N,...",
                   help="permutation p-values also for the other bandwidths and without "
                        "sharpening at these N, where the replication has them, or none "
                        f"(default: {','.join(map(str, d.panel_permutation_sizes))})")
    g.add_argument("--panel-permutation-replications", type=whole_number(0), metavar="R",
                   help="on the first R of those replications only (default: all)")
    g.add_argument("--permutation-replications-at", type=_list(_size_count, "N:R pairs",
                                                                allow_none=True),
                   default=d.permutation_replications_at, metavar="N:R,...",
                   help="R replications with permutation p-values at N, in place of the rules "
                        "above (default: none)")
    g.add_argument("--seed", type=whole_number(0), default=d.seed, metavar="S",
                   help=f"the study's seed, from which each replication's derives (default: "
                        f"{d.seed})")


def _settings(args) -> design.Settings:
    settings = _given_settings(args)
    if not getattr(args, "quick", False):
        return settings
    # The preset changes what the command line left at the published run's values.
    published = design.Settings()
    return dataclasses.replace(settings, **{
        name: value for name, value in QUICK.items()
        if getattr(settings, name) == getattr(published, name)})


def _given_settings(args) -> design.Settings:
    return design.Settings(
        processes=args.processes, sizes=args.sizes, replications=args.replications,
        alternative_replications=args.alternative_replications, transforms=args.transforms,
        permutation_processes=args.permutation_processes,
        permutation_replications=args.permutation_replications,
        permutation_max_n=args.permutation_max_n,
        permutation_all_max_n=args.permutation_all_max_n,
        permutation_large_processes=args.permutation_large_processes,
        permutation_large_sizes=args.permutation_large_sizes,
        permutation_transforms=args.permutation_transforms, surrogates=args.surrogates,
        neighbours=args.neighbours, neighbourhood=args.neighbourhood,
        bandwidth_processes=args.bandwidth_processes,
        bandwidth_sizes=args.bandwidth_sizes, bandwidth_factors=args.bandwidth_factors,
        sharpening_processes=args.sharpening_processes, sharpening_sizes=args.sharpening_sizes,
        panel_permutation_sizes=args.panel_permutation_sizes,
        panel_permutation_replications=args.panel_permutation_replications,
        permutation_replications_at=args.permutation_replications_at, seed=args.seed)


def build_parser() -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(prog="python3 -m studies.size_power", description=DESCRIPTION,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = p.add_subparsers(dest="command", metavar="COMMAND", required=True)

    run = commands.add_parser("run", help="run or resume the study",
                              description="Run the study into --out; see the settings below.")
    run.add_argument("--out", required=True, metavar="DIR",
                     help="the study's folder (created; without --resume an earlier study "
                          "there is replaced once this one is whole)")
    run.add_argument("--resume", action="store_true",
                     help="continue the study in DIR: finished cells are kept, the cell in "
                          "progress resumes from its journal")
    run.add_argument("--quick", action="store_true",
                     help="a small study that runs in about a minute (N = 200, 60 "
                          "replications, few surrogates), to try the command; not the "
                          "published run, and refused over a study with other settings")
    add_engine_arguments(run, surrogate_group=False)
    run.add_argument("--dry-run", action="store_true",
                     help="print the cells, tests and an estimate of the cost, run nothing")
    run.add_argument("--quiet", action="store_true", help="no progress on standard error")
    _add_settings(run)

    rerun = commands.add_parser(
        "rerun", help="one replication's row, alone",
        description="Recompute one replication's row alone, from its seed, with the settings "
                    "of the study in --out, and print it as CSV; with --check, compare it with "
                    "the row in DIR/replications.csv, bit for bit (without that file, as in a "
                    "fresh clone: with the row the batch runner computes for the "
                    "replication).")
    rerun.add_argument("--out", required=True, metavar="DIR", help="the study's folder")
    rerun.add_argument("process", type=_process_name, help="the process, e.g. common_driver_0.8")
    rerun.add_argument("N", type=whole_number(2), help="the series length")
    rerun.add_argument("replication", type=whole_number(0), help="the replication's number")
    rerun.add_argument("--check", action="store_true",
                       help="exit 1 unless the row equals the study's, bit for bit")

    summarise = commands.add_parser(
        "summarise", help="rebuild the summary and plots",
        description="Rebuild summary.csv and the plots from DIR/replications.csv; without "
                    "that file (a fresh clone), redraw the plots that DIR/summary.csv makes "
                    "alone.")
    summarise.add_argument("--out", required=True, metavar="DIR", help="the study's folder")

    tables = commands.add_parser(
        "tables", help="the summary's tables in Markdown",
        description="Print the tables of DIR/summary.csv in Markdown: rejection rates in "
                    "percent, Monte Carlo standard errors in parentheses.")
    tables.add_argument("--out", required=True, metavar="DIR", help="the study's folder")
    return p


def main(argv=None) -> int:
    parser = build_parser()
    args = parser.parse_args(argv)
    prog = parser.prog

    def one_line(message, category, filename, lineno, file=None, line=None):
        print(f"{prog}: warning: {message}", file=sys.stderr)

    with warnings.catch_warnings():
        warnings.showwarning = one_line  # e.g. an older file's kinds, read as today's
        try:
            if args.command == "run":
                return _run(args, prog)
            if args.command == "rerun":
                return _rerun(args)
            if args.command == "tables":
                return _tables(args.out)
            return _summarise(args.out)
        except (OSError, ValueError, TypeError, ConnectionError) as e:
            print(f"{prog}: error: {e}", file=sys.stderr)
            return 1


def _run(args, prog: str) -> int:
    from .study import recorded_settings, run_study, settings_difference
    settings = _settings(args)
    if args.quick:
        recorded = recorded_settings(args.out)
        if recorded is not None and recorded != settings.as_dict():
            print(f"{prog}: error: {args.out} holds a study with other settings "
                  f"({', '.join(settings_difference(recorded, settings.as_dict()))}); "
                  f"--quick writes over none: give an empty folder", file=sys.stderr)
            return 2
    if args.dry_run:
        return _dry_run(settings, args)
    log = None if args.quiet else sys.stderr
    if args.quick:
        print(f"{prog}: the quick preset (N = 200, {settings.replications} replications per "
              f"cell): a small study to try the command, not the published run",
              file=sys.stderr)
    stop_on_sigterm()
    start = time.monotonic()
    try:
        engine = engine_options(args)
        run_study(settings, args.out, scheduler=engine["scheduler"],
                  scheduler_file=engine["scheduler_file"], cores=engine["cores"],
                  worker_timeout=engine["worker_timeout"], resume=args.resume, log=log)
    except (KeyboardInterrupt, Stopped) as e:
        exit_stopped(prog, e, resumable=True)
    if log is not None:
        print(f"{prog}: study written to {args.out} in {time.monotonic() - start:.0f} s",
              file=log)
    return 0


def _dry_run(settings: design.Settings, args) -> int:
    from .estimate import estimate_core_seconds
    from .study import work_folder
    done = set()
    cells_folder = os.path.join(work_folder(args.out), "cells")
    if args.resume and os.path.isdir(cells_folder):
        done = {name[:-4] for name in os.listdir(cells_folder) if name.endswith(".csv")}
    cells = design.cells(settings)
    tests, surrogates, seconds = estimate_core_seconds(settings, done)
    cores = args.jobs or available_cores()
    print(f"{len(cells)} cells ({len(settings.processes)} processes x {len(settings.sizes)} "
          f"sizes), {len(done & {c.name for c in cells})} finished")
    print(f"{tests} tests and {surrogates} surrogates to run")
    print(f"estimated cost: {seconds / 3600:.2f} core-hours, about "
          f"{math.ceil(seconds / cores / 60)} min on {cores} cores if nothing else runs")
    return 0


def _rerun(args) -> int:
    from .replication import replication_row
    from .study import REPLICATIONS_FILE, SETTINGS_FILE
    from .table_file import csv_text, read_rows
    with open(os.path.join(args.out, SETTINGS_FILE), encoding="utf-8") as f:
        settings = design.Settings.from_dict(json.load(f))
    row = replication_row(settings, args.process, args.N, args.replication)
    columns = design.row_columns(settings)
    text = csv_text([row], columns)
    sys.stdout.write(text)
    if not args.check:
        return 0
    recorded = _study_row(settings, args, os.path.join(args.out, REPLICATIONS_FILE), read_rows)
    if recorded is None:
        print(f"the study has no row for {args.process} N={args.N} "
              f"replication {args.replication}", file=sys.stderr)
        return 1
    row_of_study, where = recorded
    if csv_text([row_of_study], columns, header=False) == text.split("\n", 1)[1]:
        print(f"same bits as {where}", file=sys.stderr)
        return 0
    differ = [name for name in columns
              if csv_text([row], [name], header=False)
              != csv_text([row_of_study], [name], header=False)]
    print(f"differs from {where} in: {', '.join(differ)}", file=sys.stderr)
    return 1


def _study_row(settings, args, path: str, read_rows):
    """The study's row of the replication and where it comes from: replications.csv when the
    folder has it, else the batch runner's row of that replication alone, computed as its
    cell computes it."""
    if os.path.exists(path):
        from .summary import current_kind
        key = (args.process, str(args.N), str(args.replication))
        for recorded in read_rows(path):
            if (recorded["process"], recorded["N"], recorded["replication"]) == key:
                recorded["kind"] = current_kind(recorded["kind"], path)
                return recorded, "the study's row"
        return None
    from .cell import run_cell
    plan = next((p for p in design.plans(settings)
                 if p.cell.process.name == args.process and p.cell.N == args.N), None)
    if plan is None or args.replication >= plan.replications:
        return None
    [row] = run_cell(plan, replications=[args.replication])
    return row, (f"the batch runner's row ({os.path.basename(path)} is not in {args.out}: "
                 f"the row rebuilt as its cell computes it)")


def _summarise(out: str) -> int:
    from .study import (PLOT_FILES, REPLICATIONS_FILE, SUMMARY_FILE, write_summary_and_plots,
                        write_summary_plots)
    from .summary import read_summary
    if os.path.exists(os.path.join(out, REPLICATIONS_FILE)) or not os.path.exists(
            os.path.join(out, SUMMARY_FILE)):
        write_summary_and_plots(out)
        return 0
    # A fresh clone: the published summary is there, its replications are not.
    drawn = write_summary_plots(read_summary(os.path.join(out, SUMMARY_FILE)), out)
    print(f"{REPLICATIONS_FILE} is not in {out}: redrew {', '.join(drawn)} from "
          f"{SUMMARY_FILE}; {PLOT_FILES[1]} needs the replications (run the study)",
          file=sys.stderr)
    return 0


def _tables(out: str) -> int:
    from .readme_tables import all_tables
    from .study import SUMMARY_FILE
    from .summary import read_summary
    sys.stdout.write(all_tables(read_summary(os.path.join(out, SUMMARY_FILE))))
    return 0
