"""The whole study, cell after cell, into one output folder:

    study.json          the settings (a resumed study must have the same)
    cells/NAME.csv      the rows of each finished cell
    journals/NAME.journal   the batch journal of the cell in progress
    replications.csv    every replication's row, cells in order
    summary.csv         rejection rates with their Monte Carlo standard errors
    rejection_at_5pc.png, pvalue_distributions.png, sharpening.png (where the test also ran
                        without the data sharpening)
    timing.json         wall and CPU time of each session that worked on the study

A cell's rows are written once all its tests are done, and its journal removed; an
interrupted study resumes with the finished cells as they are and the cell in progress from
its journal, so that the files come out as an uninterrupted run writes them."""

from __future__ import annotations

import json
import os
import resource
import sys
import time

from . import design
from .cell import count_tests, run_cell
from .table_file import csv_text, write_atomically

SETTINGS_FILE = "study.json"
REPLICATIONS_FILE = "replications.csv"
SUMMARY_FILE = "summary.csv"
TIMING_FILE = "timing.json"


def prepare_folder(out: str, settings: design.Settings, resume: bool) -> None:
    """Creates the folder, or checks that a study to resume has these settings; without
    resume, forgets the cells of an earlier study there."""
    os.makedirs(os.path.join(out, "cells"), exist_ok=True)
    os.makedirs(os.path.join(out, "journals"), exist_ok=True)
    path = os.path.join(out, SETTINGS_FILE)
    wanted = settings.as_dict()
    if resume and os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            recorded = json.load(f)
        if recorded != wanted:
            differ = sorted(key for key in set(recorded) | set(wanted)
                            if recorded.get(key) != wanted.get(key))
            raise ValueError(f"{out} holds a study with other settings ({', '.join(differ)}); "
                             f"give the same settings to resume it, or drop --resume to "
                             f"start afresh")
        return
    for folder in ("cells", "journals"):
        for name in os.listdir(os.path.join(out, folder)):
            os.unlink(os.path.join(out, folder, name))
    for name in (REPLICATIONS_FILE, SUMMARY_FILE, TIMING_FILE):
        if os.path.exists(os.path.join(out, name)):
            os.unlink(os.path.join(out, name))
    write_atomically(path, json.dumps(wanted, indent=1) + "\n")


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
              resume: bool = False, log=sys.stderr, progress: bool | None = None) -> str:
    """Runs (or resumes) the study into ``out`` and returns the path of replications.csv.
    scheduler, scheduler_file: a Dask scheduler's address or the file it wrote (one client
    serves every cell); neither: the local engine on ``cores`` cores (default: all).
    progress: the batch runner's progress of each cell (default: on a terminal)."""
    prepare_folder(out, settings, resume)
    if progress is None:
        progress = log is not None and log.isatty()
    client = None
    if scheduler is not None or scheduler_file is not None:
        from distributed import Client
        try:
            client = Client(scheduler, scheduler_file=scheduler_file, set_as_default=False)
        except OSError as e:
            where = scheduler or f"the address in {scheduler_file}"
            raise ConnectionError(f"cannot reach the Dask scheduler at {where}: {e}") from None
    timing = Timing(out, "dask" if client is not None else "local", cores)
    columns = design.row_columns(settings)
    all_cells = design.cells(settings)
    try:
        for number, cell in enumerate(all_cells, 1):
            path = os.path.join(out, "cells", f"{cell.name}.csv")
            if os.path.exists(path):
                continue
            tests, surrogates = count_tests(settings, cell)
            start = time.monotonic()
            if log is not None:
                print(f"[{number}/{len(all_cells)}] {cell.process.name} N={cell.N}: {tests} "
                      f"tests, {surrogates} surrogates", file=log, flush=True)
            journal = os.path.join(out, "journals", f"{cell.name}.journal")
            rows = run_cell(settings, cell, client=client, cores=cores, journal=journal,
                            resume=True, progress=progress)
            write_atomically(path, csv_text(rows, columns))
            os.unlink(journal)
            timing.cell_done(tests, surrogates)
            if log is not None:
                print(f"[{number}/{len(all_cells)}] done in {time.monotonic() - start:.1f} s",
                      file=log, flush=True)
    finally:
        timing.write()
        if client is not None:
            client.close()
    return gather(settings, out)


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
        parts.append(body)
    path = os.path.join(out, REPLICATIONS_FILE)
    write_atomically(path, "".join(parts))
    return path
