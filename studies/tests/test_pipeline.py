"""The whole study on a small grid (the session's CI study): its files, every kind of row
rerun alone from its seed to the same bits, the comparisons the study exists to show, an
interrupted run resumed to the same files, and a run on a Dask cluster."""

import json
import os
import shutil
import signal
import subprocess
import time

import pytest

from study_support import (PANEL_PERMUTATION, SMALL_STUDY, REPOSITORY, run_study, study_command,
                      subprocess_env)
from studies.size_power import design
from studies.size_power.replication import replication_row
from studies.size_power.table_file import csv_text, read_rows

LEVEL = 0.05


def _settings(out) -> design.Settings:
    with open(out / "study.json") as f:
        return design.Settings.from_dict(json.load(f))


def _rows(out, process=None) -> list[dict]:
    rows = read_rows(str(out / "replications.csv"))
    return [row for row in rows if process is None or row["process"] == process]


def _rate(rows, column) -> float:
    return sum(float(row[column]) <= LEVEL for row in rows) / len(rows)


def test_the_study_writes_its_files(small_study):
    settings = _settings(small_study)
    assert sorted(os.listdir(small_study)) == [
        "pvalue_distributions.png", "rejection_at_5pc.png", "replications.csv", "sharpening.png",
        "study.json", "summary.csv", "timing.json"]  # the work folder is gone once it is whole
    with open(small_study / "replications.csv") as f:
        assert f.readline().rstrip("\n").split(",") == list(design.row_columns(settings))
    rows = _rows(small_study)
    assert [(row["process"], row["replication"]) for row in rows] == [
        (process, str(r)) for process in ("common_driver_0.8", "nonlinear_causality")
        for r in range(40)]
    assert all(row["error"] == "" and row["n"] == "199" for row in rows)
    panels = ("_f1.0", "_f1.5", "_nosharp")
    for row in rows:
        with_panels = row["process"] == "common_driver_0.8"
        panel_permutation = with_panels and int(row["replication"]) < PANEL_PERMUTATION
        for column in design.row_columns(settings):
            if column in ("flags", "error"):
                continue
            in_panel = column.endswith(panels)
            expected_empty = in_panel and not (
                panel_permutation if column.startswith("perm_") else with_panels)
            assert (row[column] == "") == expected_empty, (row["process"], column)
        if with_panels:
            assert float(row["sharpening_bandwidth"]) > 0
    summary = read_rows(str(small_study / "summary.csv"))
    assert {(s["process"], s["pvalue"]) for s in summary} == {
        (process, column) for process in ("common_driver_0.8", "nonlinear_causality")
        for column in design.p_value_columns(design.row_columns(settings))
        if process == "common_driver_0.8" or not column.endswith(panels)}
    for s in summary:
        in_panel = s["pvalue"].startswith("perm_") and s["pvalue"].endswith(panels)
        assert s["replications"] == str(PANEL_PERMUTATION if in_panel else 40), s["pvalue"]
    for name in ("rejection_at_5pc.png", "pvalue_distributions.png", "sharpening.png"):
        with open(small_study / name, "rb") as f:
            assert f.read(8) == b"\x89PNG\r\n\x1a\n"
    timing = json.loads((small_study / "timing.json").read_text())["sessions"]
    assert [session["cells_run"] for session in timing] == [2]


@pytest.mark.parametrize("process, replication", [
    ("common_driver_0.8", 0), ("common_driver_0.8", 39), ("nonlinear_causality", 23)],
    ids=["with every panel permuted", "panels asymptotic only", "no panels"])
def test_a_row_reruns_alone_from_its_seed_to_the_same_bits(small_study, process, replication):
    settings = _settings(small_study)
    recorded = _rows(small_study, process)[replication]
    row = replication_row(settings, process, 200, replication, seed=int(recorded["seed"]),
                          threads=1)
    columns = design.row_columns(settings)
    assert csv_text([row], columns, header=False) == csv_text([recorded], columns, header=False)


def test_the_rerun_command_checks_a_row(small_study):
    done = run_study("rerun", "--out", str(small_study), "nonlinear_causality", "200", "5",
                     "--check")
    assert done.returncode == 0, done.stderr
    assert "same bits as the study's row" in done.stderr
    header, line = done.stdout.splitlines()
    assert line.startswith("nonlinear_causality,power,200,5,")


def test_the_tables_command_prints_the_summary_in_percent(small_study):
    done = run_study("tables", "--out", str(small_study))
    assert done.returncode == 0, done.stderr
    rate = _rate(_rows(small_study, "common_driver_0.8"), "p_T2_std")
    [record] = [s for s in read_rows(str(small_study / "summary.csv"))
                if s["process"] == "common_driver_0.8" and s["pvalue"] == "p_T2_std"]
    assert float(record["reject_5pc"]) == pytest.approx(rate, abs=1e-6)
    assert float(record["se_5pc"]) == pytest.approx((rate * (1 - rate) / 40) ** 0.5, abs=1e-6)
    expected = f"{100 * float(record['reject_5pc']):.1f} ({100 * float(record['se_5pc']):.1f})"
    lines = [line for line in done.stdout.splitlines()
             if line.startswith("| common driver, c = 0.8 | 200 | ")]
    # the nulls' and the permutation tables at 5, 1 and 10 %, three bandwidth factors, the
    # sharpening off and on, and off -> on in one line
    assert len(lines) == 12
    assert lines[0].split(" | ")[3] == expected


def test_the_test_has_power_where_the_linear_test_has_none(small_study):
    rows = _rows(small_study, "nonlinear_causality")
    for column in ("p_T2_std", "p_HJ_std", "perm_p_T2_std"):
        assert _rate(rows, column) > _rate(rows, "p_F"), column


def test_permutation_p_values_reject_the_common_driver_null_less_often(small_study):
    rows = _rows(small_study, "common_driver_0.8")
    for statistic in design.STATISTICS:
        for transform in ("standardise", "ranks"):
            asymptotic = _rate(rows, design.p_column(statistic, transform))
            permutation = _rate(rows, design.p_column(statistic, transform, permutation=True))
            assert permutation < asymptotic, (statistic, transform, permutation, asymptotic)


def _journal_records(out) -> int:
    try:
        with open(out / "unfinished" / "journals" / "common_driver_0.8_N200.journal",
                  "rb") as f:
            return f.read().count(b"\n") - 1
    except FileNotFoundError:
        return 0


@pytest.mark.parametrize("stop", [signal.SIGKILL, signal.SIGTERM], ids=["SIGKILL", "SIGTERM"])
def test_an_interrupted_study_resumes_to_the_same_files(small_study, tmp_path, stop):
    out = tmp_path / "out"
    process = subprocess.Popen(study_command("run", "--out", str(out), "--quiet", *SMALL_STUDY),
                               env=subprocess_env(), cwd=REPOSITORY, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
    try:
        deadline = time.monotonic() + 120
        while _journal_records(out) < 10 and time.monotonic() < deadline:
            assert process.poll() is None, process.stderr.read()
            time.sleep(0.005)
        assert process.poll() is None, "the study ended before it could be stopped"
        process.send_signal(stop)
        _, stderr = process.communicate(timeout=60)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    assert not (out / "replications.csv").exists()
    if stop == signal.SIGTERM:
        assert process.returncode == 128 + signal.SIGTERM
        assert "stopped by SIGTERM; run again with --resume to finish it" in stderr
    resumed = run_study("run", "--out", str(out), "--resume", "--quiet", *SMALL_STUDY)
    assert resumed.returncode == 0, resumed.stderr
    for name in ("replications.csv", "summary.csv"):
        assert (out / name).read_bytes() == (small_study / name).read_bytes(), name
    sessions = json.loads((out / "timing.json").read_text())["sessions"]
    assert len(sessions) == 2 and sessions[-1]["cells_run"] >= 1


def test_resuming_with_other_settings_is_refused(small_study, tmp_path):
    copy = tmp_path / "copy"
    shutil.copytree(small_study, copy)
    changed = [arg if arg != "40" else "41" for arg in SMALL_STUDY]
    done = run_study("run", "--out", str(copy), "--resume", "--quiet", *changed)
    assert done.returncode == 1
    assert (f"error: {copy} holds a study with other settings (alternative_replications, "
            "permutation_replications, replications); give the same settings") in done.stderr
    assert (copy / "replications.csv").read_bytes() == \
        (small_study / "replications.csv").read_bytes()


def test_a_study_recorded_before_the_neighbourhood_resumes_only_as_nearest(small_study,
                                                                            tmp_path):
    # Its study.json has no neighbourhood: its permutation p-values are the nearest one's.
    copy = tmp_path / "copy"
    shutil.copytree(small_study, copy)
    settings = json.loads((copy / "study.json").read_text())
    assert settings.pop("neighbourhood") == "adaptive"
    (copy / "study.json").write_text(json.dumps(settings, indent=1) + "\n")
    refused = run_study("run", "--out", str(copy), "--resume", "--quiet", *SMALL_STUDY)
    assert refused.returncode == 1
    assert f"error: {copy} holds a study with other settings (neighbourhood)" in refused.stderr
    done = run_study("run", "--out", str(copy), "--resume", "--quiet", "--neighbourhood",
                     "nearest", *SMALL_STUDY)
    assert done.returncode == 0, done.stderr
    assert (copy / "replications.csv").read_bytes() == \
        (small_study / "replications.csv").read_bytes()


# Debian's tornado and distributed disagree on an event-loop call; nothing of ours.
@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")
def test_a_dask_cluster_gives_the_same_rows(tmp_path):
    from distributed import LocalCluster
    from studies.size_power.study import run_study as run_in_process

    settings = design.Settings(
        processes=("common_driver_0.8",), sizes=(60,), replications=6,
        permutation_processes=("common_driver_0.8",), permutation_replications=3,
        bandwidth_processes=("common_driver_0.8",), bandwidth_sizes=(60,), seed=3)
    local = run_in_process(settings, str(tmp_path / "local"), cores=2, log=None)
    # Every server of the cluster (scheduler, nannies, workers and their HTTP endpoints)
    # listens on 127.0.0.1 only.
    with LocalCluster(n_workers=2, threads_per_worker=1, host="127.0.0.1", processes=True,
                      dashboard_address="127.0.0.1:0", worker_dashboard_address="127.0.0.1:0",
                      death_timeout=60) as cluster:
        on_dask = run_in_process(settings, str(tmp_path / "dask"),
                                 scheduler=cluster.scheduler_address, log=None)
    with open(local, "rb") as a, open(on_dask, "rb") as b:
        assert a.read() == b.read()


def test_a_stopped_run_leaves_the_published_study_as_it_was(small_study, tmp_path):
    out = tmp_path / "published"
    shutil.copytree(small_study, out)
    before = {name: (out / name).read_bytes() for name in os.listdir(out)}
    process = subprocess.Popen(study_command("run", "--out", str(out), "--quiet", *SMALL_STUDY),
                               env=subprocess_env(), cwd=REPOSITORY, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 120
        while _journal_records(out) < 10 and time.monotonic() < deadline:
            assert process.poll() is None
            time.sleep(0.005)
        process.send_signal(signal.SIGKILL)
        process.wait(timeout=60)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    assert {name: (out / name).read_bytes() for name in before} == before


def test_rerun_check_without_the_replications_file(small_study, tmp_path):
    clone = tmp_path / "clone"  # what a fresh clone holds: no replications.csv
    shutil.copytree(small_study, clone, ignore=shutil.ignore_patterns("replications.csv"))
    done = run_study("rerun", "--out", str(clone), "common_driver_0.8", "200", "3", "--check")
    assert done.returncode == 0, done.stderr
    assert done.stderr.startswith("same bits as the batch runner's row (replications.csv is "
                                  f"not in {clone}")
    assert done.stdout.splitlines()[1] == next(
        line for line in (small_study / "replications.csv").read_text().splitlines()
        if line.startswith("common_driver_0.8,size,200,3,"))


def test_the_quick_preset_says_what_it_is_and_spares_other_studies(small_study, tmp_path):
    done = run_study("run", "--quick", "--out", str(small_study))
    assert done.returncode == 2 and "--quick writes over none: give an empty folder" in done.stderr
    dry = run_study("run", "--quick", "--dry-run", "--out", str(tmp_path / "q"))
    assert dry.returncode == 0 and "15 cells (15 processes x 1 sizes)" in dry.stdout


def test_any_csv_reader_keeps_every_word_of_the_study_files(small_study):
    import pandas as pd

    # pandas' default missing-value words include "null", "NA" (R's), "None", "nan", ...
    for name in ("summary.csv", "replications.csv"):
        frame = pd.read_csv(small_study / name)
        words = frame[[c for c in ("process", "kind", "sample", "pvalue") if c in frame]]
        assert words.notna().all().all(), name
        assert list(dict.fromkeys(zip(frame["process"], frame["kind"]))) == [
            ("common_driver_0.8", "size"), ("nonlinear_causality", "power")], name


def _with_earlier_kinds(text: str) -> str:
    return text.replace(",size,", ",null,").replace(",power,", ",alternative,")


def test_files_written_with_the_earlier_kinds_still_read(small_study, tmp_path):
    from studies.size_power import study

    old = tmp_path / "old"
    shutil.copytree(small_study, old)
    for name in ("summary.csv", "replications.csv"):
        (old / name).write_text(_with_earlier_kinds((old / name).read_text()))
    deprecated = "the kinds null and alternative are deprecated, read as size and power"
    tables = run_study("tables", "--out", str(old))
    assert tables.returncode == 0, tables.stderr
    assert tables.stdout == run_study("tables", "--out", str(small_study)).stdout
    assert tables.stderr.splitlines() == [
        f"python3 -m studies.size_power: warning: {old / 'summary.csv'}: {deprecated} (as the "
        "study writes them now)"]
    rerun = run_study("rerun", "--out", str(old), "nonlinear_causality", "200", "5", "--check")
    assert rerun.returncode == 0 and "same bits as the study's row" in rerun.stderr
    assert deprecated in rerun.stderr
    summarised = run_study("summarise", "--out", str(old))
    assert summarised.returncode == 0 and deprecated in summarised.stderr
    assert (old / "summary.csv").read_bytes() == (small_study / "summary.csv").read_bytes()
    # A study resumed over cells finished before the renaming: replications.csv in the new kinds.
    settings = _settings(small_study)
    header, *lines = (small_study / "replications.csv").read_text().split("\n")
    work = tmp_path / "work"
    (work / "cells").mkdir(parents=True)
    for cell in design.cells(settings):
        rows = [line for line in lines if line.startswith(f"{cell.process.name},")]
        (work / "cells" / f"{cell.name}.csv").write_text(
            _with_earlier_kinds("\n".join([header] + rows) + "\n"))
    with pytest.warns(FutureWarning, match=deprecated):
        study.gather(settings, str(work))
    assert (work / "replications.csv").read_bytes() == \
        (small_study / "replications.csv").read_bytes()


def test_summarise_without_the_replications_redraws_what_the_summary_makes(small_study,
                                                                           tmp_path):
    clone = tmp_path / "clone"
    shutil.copytree(small_study, clone, ignore=shutil.ignore_patterns("replications.csv"))
    for name in ("rejection_at_5pc.png", "sharpening.png"):
        (clone / name).unlink()
    before = {name: (clone / name).read_bytes() for name in ("summary.csv",
                                                             "pvalue_distributions.png")}
    done = run_study("summarise", "--out", str(clone))
    assert done.returncode == 0, done.stderr
    assert done.stderr == (
        f"replications.csv is not in {clone}: redrew rejection_at_5pc.png, sharpening.png from "
        "summary.csv; pvalue_distributions.png needs the replications (run the study)\n")
    for name in ("rejection_at_5pc.png", "sharpening.png"):
        assert (clone / name).read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert {name: (clone / name).read_bytes() for name in before} == before
