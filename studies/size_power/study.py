"""The whole study, cell after cell, into one output folder:

    study.json          the settings (a resumed study must have the same)
    replications.csv    every replication's row, cells in order
    summary.csv         rejection rates with their Monte Carlo standard errors
    rejection_at_5pc.png, pvalue_distributions.png, sharpening.png (where the test also ran
                        without the data sharpening)
    timing.json         wall and CPU time of each session that worked on the study

A run works in the folder's unfinished/ (its study.json and timing.json, cells/NAME.csv with
the rows of each finished cell, journals/NAME.journal with the batch journal of the cell in
progress) and replaces the published files above only once every cell is done; a study
stopped on the way leaves them as they were. A cell's rows are written once all its tests
are done, and its journal removed; an interrupted study resumes with the finished cells as
they are and the cell in progress from its journal, so that the files come out as an
uninterrupted run writes them."""

from __future__ import annotations

import json
import os
import resource
import shutil
import sys
import time

from . import design
from .cell import count_tests, run_cell
from .table_file import csv_text, write_atomically

SETTINGS_FILE = "study.json"
REPLICATIONS_FILE = "replications.csv"
SUMMARY_FILE = "summary.csv"
TIMING_FILE = "timing.json"
PLOT_FILES = ("rejection_at_5pc.png", "pvalue_distributions.png")
SHARPENING_PLOT = "sharpening.png"  # only where the test also ran without sharpening
UNFINISHED = "unfinished"
# Replaced in this order, the settings last: a folder whose study.json is new is whole.
PUBLISHED_FILES = ((REPLICATIONS_FILE, SUMMARY_FILE) + PLOT_FILES
                   + (SHARPENING_PLOT, TIMING_FILE, SETTINGS_FILE))


def work_folder(out: str) -> str:
    return os.path.join(out, UNFINISHED)


def recorded_settings(folder: str) -> dict | None:
    path = os.path.join(folder, SETTINGS_FILE)
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        recorded = json.load(f)
    # Studies recorded before the neighbourhood was a setting ran the nearest one.
    recorded.setdefault("neighbourhood", "nearest")
    return recorded


def settings_difference(recorded: dict, wanted: dict) -> list[str]:
    return sorted(key for key in set(recorded) | set(wanted)
                  if recorded.get(key) != wanted.get(key))


def prepare_folder(out: str, settings: design.Settings, resume: bool) -> bool:
    """Creates the work folder, or checks that a study to resume has these settings; without
    resume, forgets the cells of an unfinished study there. False when ``out`` already holds
    the whole study to resume (nothing to run)."""
    work = work_folder(out)
    wanted = settings.as_dict()
    if resume:
        for folder in (work, out):
            recorded = recorded_settings(folder)
            if recorded is None:
                continue
            if recorded != wanted:
                raise ValueError(
                    f"{out} holds a study with other settings "
                    f"({', '.join(settings_difference(recorded, wanted))}); give the same "
                    f"settings to resume it, or drop --resume to start afresh")
            if folder == out and not os.path.isdir(work) and os.path.exists(
                    os.path.join(out, REPLICATIONS_FILE)):
                return False
            break
    if not resume or recorded_settings(work) is None:
        if os.path.isdir(work):
            shutil.rmtree(work)
    os.makedirs(os.path.join(work, "cells"), exist_ok=True)
    os.makedirs(os.path.join(work, "journals"), exist_ok=True)
    if recorded_settings(work) is None:
        write_atomically(os.path.join(work, SETTINGS_FILE), json.dumps(wanted, indent=1) + "\n")
    return True


def publish(out: str) -> None:
    """Moves the files of the whole study from the work folder over the published ones."""
    work = work_folder(out)
    for name in PUBLISHED_FILES:
        if name == SHARPENING_PLOT and not os.path.exists(os.path.join(work, name)):
            if os.path.exists(os.path.join(out, name)):
                os.unlink(os.path.join(out, name))  # an earlier study's
            continue
        os.replace(os.path.join(work, name), os.path.join(out, name))
    shutil.rmtree(work)


class Timing:
    """This session's wall and CPU time (all threads of this process), in timing.json beside
    the earlier sessions', written when the session starts and after every cell (a killed
    session keeps the time up to its last finished cell)."""

    def __init__(self, out: str, engine: str, cores: int | None):
        self._path = os.path.join(out, TIMING_FILE)
        self._sessions = []
        if os.path.exists(self._path):
            with open(self._path, encoding="utf-8") as f:
                self._sessions = json.load(f)["sessions"]
        self._start, self._cpu = time.monotonic(), _cpu_seconds()
        self._record = {"engine": engine, "cores": cores, "cells_run": 0,
                        "tests_run": 0, "surrogates_run": 0}
        self.write()

    def cell_done(self, tests: int, surrogates: int) -> None:
        self._record["cells_run"] += 1
        self._record["tests_run"] += tests
        self._record["surrogates_run"] += surrogates
        self.write()

    def write(self) -> None:
        self._record.update(wall_seconds=round(time.monotonic() - self._start, 1),
                            cpu_seconds=round(_cpu_seconds() - self._cpu, 1))
        write_atomically(self._path, json.dumps(
            {"sessions": self._sessions + [self._record]}, indent=1) + "\n")


def _cpu_seconds() -> float:
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def run_study(settings: design.Settings, out: str, *, scheduler: str | None = None,
              scheduler_file: str | None = None, cores: int | None = None,
              worker_timeout: float | None = None, resume: bool = False, log=sys.stderr,
              progress: bool | None = None) -> str:
    """Runs (or resumes) the study into ``out`` and returns the path of replications.csv,
    with the summary and the plots beside it.
    scheduler, scheduler_file: a Dask scheduler's address or the file it wrote (one client
    serves every cell); neither: the local engine on ``cores`` cores (default: all).
    worker_timeout: on Dask, how long to wait for workers when every worker is lost.
    progress: the batch runner's progress of each cell (default: on a terminal)."""
    if not prepare_folder(out, settings, resume):
        return os.path.join(out, REPLICATIONS_FILE)
    work = work_folder(out)
    if progress is None:
        progress = log is not None and log.isatty()
    client = None
    if scheduler is not None or scheduler_file is not None:
        from nlgc.batch.dask_engine import connect
        client = connect(scheduler, scheduler_file)
    timing = Timing(work, "dask" if client is not None else "local", cores)
    columns = design.row_columns(settings)
    all_plans = design.plans(settings)
    try:
        for number, plan in enumerate(all_plans, 1):
            cell = plan.cell
            path = os.path.join(work, "cells", f"{cell.name}.csv")
            if os.path.exists(path):
                continue
            tests, surrogates = count_tests(plan)
            start = time.monotonic()
            if log is not None:
                print(f"[{number}/{len(all_plans)}] {cell.process.name} N={cell.N}: {tests} "
                      f"tests, {surrogates} surrogates", file=log, flush=True)
            journal = os.path.join(work, "journals", f"{cell.name}.journal")
            rows = run_cell(plan, client=client, cores=cores, journal=journal,
                            resume=True, progress=progress, worker_timeout=worker_timeout)
            write_atomically(path, csv_text(rows, columns))
            os.unlink(journal)
            timing.cell_done(tests, surrogates)
            if log is not None:
                print(f"[{number}/{len(all_plans)}] done in {time.monotonic() - start:.1f} s",
                      file=log, flush=True)
    finally:
        timing.write()
        if client is not None:
            client.close()
    gather(settings, work)
    write_summary_and_plots(work)
    publish(out)
    return os.path.join(out, REPLICATIONS_FILE)


def write_summary_and_plots(folder: str) -> None:
    """summary.csv and the plots from the replications.csv in ``folder``."""
    from . import plots
    from .summary import read_replications, rejection_rates, write_summary
    replications = read_replications(os.path.join(folder, REPLICATIONS_FILE))
    summary = rejection_rates(replications)
    write_summary(summary, os.path.join(folder, SUMMARY_FILE))
    write_summary_plots(summary, folder)
    plots.plot_pvalue_distributions(replications, os.path.join(folder, PLOT_FILES[1]))


def write_summary_plots(summary, folder: str) -> list[str]:
    """The plots that the summary alone makes (rejection rates, sharpening); their names."""
    from . import plots
    plots.plot_rejection_rates(summary, os.path.join(folder, PLOT_FILES[0]))
    figure = os.path.join(folder, SHARPENING_PLOT)
    if plots.plot_sharpening(summary, figure):
        return [PLOT_FILES[0], SHARPENING_PLOT]
    if os.path.exists(figure):
        os.unlink(figure)  # an earlier study's, in the folder being rebuilt
    return [PLOT_FILES[0]]


def gather(settings: design.Settings, out: str) -> str:
    """replications.csv from the cells' files, in cell order."""
    columns = design.row_columns(settings)
    parts = [csv_text([], columns)]
    for cell in design.cells(settings):
        with open(os.path.join(out, "cells", f"{cell.name}.csv"), encoding="utf-8",
                  newline="") as f:
            header, body = f.read().split("\n", 1)
        if header != parts[0].rstrip("\n"):
            raise ValueError(f"{cell.name}.csv has other columns than this study's")
        parts.append(_with_current_kind(body, os.path.join(out, "cells")))
    path = os.path.join(out, REPLICATIONS_FILE)
    write_atomically(path, "".join(parts))
    return path


def _with_current_kind(body: str, path: str) -> str:
    """A cell's rows with the kind as the study writes it now: a cell finished before the
    kinds were renamed, in a resumed study, says "null" or "alternative"."""
    from .processes import EARLIER_KINDS
    from .summary import current_kind
    lines = body.split("\n")
    for i, line in enumerate(lines):
        if line:
            process, kind, rest = line.split(",", 2)  # no process name holds a comma
            if kind in EARLIER_KINDS:
                lines[i] = f"{process},{current_kind(kind, path)},{rest}"
    return "\n".join(lines)
