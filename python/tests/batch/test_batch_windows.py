"""Batches over rolling windows and with missing values dropped: each row is nlgc.rolling's
row of the same window to the bit, a stopped batch resumes window by window, the journal
keeps windows and rules apart, and one test's rows draw as a rolling picture."""

import csv
import io
import signal
import subprocess

import numpy as np
import pandas as pd
import pytest

from batch_support import (USE_FAKE, cli_command, generated_frame, journal_records,
                           module_command, run_cli, subprocess_env, wait_for_records, write_csv)
from nlgc.batch import Plan, Table, exact_read_csv_arguments, rolling_frame
from nlgc.batch.output_format import format_cell
from nlgc.batch.runner import batch_rows, plan_tests

compiled = pytest.mark.skipif(USE_FAKE, reason="dropping missing values needs the library")

WINDOW, STEP = 60, 25
# The batch's column, and the column of nlgc.rolling's frame that it shows.
SAME = {"n": "n", "dropped": "dropped", "d": "d", "bandwidth": "bandwidth",
        "sharpening_bandwidth": "sharpening_bandwidth", "variance_lags": "variance_lags", "T2": "T2",
        "T2_z": "T2_z", "p_T2": "p_T2", "HJ": "HJ", "HJ_z": "HJ_z", "p_HJ": "p_HJ"}


@pytest.fixture(scope="module")
def dated_csv(tmp_path_factory):
    """The generated series by business day, as pandas writes them, with gaps in a and c."""
    frame = generated_frame(N=140)
    frame.index = pd.bdate_range("2020-01-01", periods=len(frame), name="date")
    frame.iloc[[5, 70, 71], 0] = np.nan
    frame.iloc[[100], 2] = np.nan
    path = tmp_path_factory.mktemp("dated") / "prices.csv"
    frame.to_csv(path)
    return frame, path


@compiled
def test_each_window_row_is_the_rolling_row_to_the_bit(tmp_path, dated_csv):
    frame, path = dated_csv
    out = tmp_path / "w.csv"
    args = [path, "--index", "date", "--pairs", "a:b,b:a", "--condition", "c", "--lags", "1,2",
            "--missing", "refuse,drop", "--window", WINDOW, "--step", STEP]
    done = run_cli(*args, "--out", out, "--quiet")
    assert done.returncode == 0, done.stderr
    rows = list(csv.DictReader(io.StringIO(out.read_text())))
    assert len(rows) == 2 * 2 * 2 * 4  # pairs x lags x rules x windows
    expected = {}
    for cause, effect in (("a", "b"), ("b", "a")):
        for lag in (1, 2):
            for rule in ("refuse", "drop"):
                expected[cause, effect, lag, rule] = nlgc_rolling(
                    frame[cause], frame[effect], [frame["c"]], window=WINDOW, step=STEP,
                    lags=lag, missing=rule)
    positions = iter(range(len(rows)))
    for key, windows in expected.items():  # plan order: pairs, lags, rules, windows innermost
        for end, result in windows.iterrows():
            row = rows[next(positions)]
            assert (row["cause"], row["effect"], int(row["lag_cause"]), row["missing"]) == key
            assert (row["start"], row["end"]) == (result["start"].strftime("%Y-%m-%d"),
                                                  end.strftime("%Y-%m-%d"))
            assert {c: row[c] for c in SAME} == {c: format_cell(_plain(result[r]))
                                                 for c, r in SAME.items()}
            assert row["flags"] == ";".join(result["flags"])
    drop = [row for row in rows if row["missing"] == "drop"]
    assert all(int(row["dropped"]) > 0 for row in drop)  # every window holds a gap
    assert {row["dropped"] for row in rows if row["missing"] == "refuse"} == {"0"}
    assert any(row["flags"] for row in rows if row["missing"] == "refuse")  # the gaps flagged

    dry = run_cli(*args, "--dry-run")
    assert dry.stdout.splitlines()[0] == (
        "32 tests: 2 pairs x 2 lags x 1 bandwidths x 1 sharpening bandwidths x 1 transforms "
        f"x 2 missing-value rules x 4 windows of {WINDOW} rows")


def nlgc_rolling(*args, **kwargs):
    import warnings

    import nlgc
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        return nlgc.rolling(*args, **kwargs)


def _plain(value):
    return value.item() if isinstance(value, np.generic) else value


def test_a_window_longer_than_the_table_is_refused(tmp_path):
    data = write_csv(generated_frame(N=40), tmp_path / "d.csv")
    done = run_cli(data, "--window", 41)
    assert done.returncode == 1
    assert done.stderr.splitlines() == [
        "python3 -m nlgc batch: error: window: 41 rows, but the table holds 40"]
    assert "--step goes with --window" in run_cli(data, "--step", 2).stderr


# Slow enough to be stopped between its tests (see test_batch_resume).
SLOW_N = 150 if USE_FAKE else 2500
SLOW_ENV = dict(NLGC_FAKE_DELAY=0.05) if USE_FAKE else {}
SLOW_STEP = SLOW_N // 25
SLOW_ARGS = ["--columns", "a,b,d", "--condition", "c", "--window", SLOW_N - 5 * SLOW_STEP,
             "--step", SLOW_STEP, "--jobs", 2]
SLOW_TOTAL = 6 * 6  # ordered pairs x windows


def test_a_killed_windowed_batch_resumes_to_the_same_bytes(tmp_path):
    data = write_csv(generated_frame(N=SLOW_N), tmp_path / "data.csv")
    env = subprocess_env(**SLOW_ENV)
    reference = tmp_path / "reference.csv"
    assert run_cli(data, *SLOW_ARGS, "--out", reference, "--quiet", env=env).returncode == 0
    out = tmp_path / "results.csv"
    journal = str(out) + ".journal"
    process = subprocess.Popen(cli_command(data, *SLOW_ARGS, "--out", out), env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        wait_for_records(journal, 8, process)  # past the first test's windows
        process.send_signal(signal.SIGKILL)
        process.communicate(timeout=60)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    recorded = len(journal_records(journal))
    assert 8 <= recorded < SLOW_TOTAL
    resumed = run_cli(data, *SLOW_ARGS, "--out", out, "--resume", env=env)
    assert resumed.returncode == 0, resumed.stderr
    assert out.read_bytes() == reference.read_bytes()
    assert len(journal_records(journal)) == SLOW_TOTAL  # no window ran twice


@pytest.mark.parametrize("written, resumed, refusal", [
    (dict(window=50, step=30), {}, r"window \[10, 50\], \[100, 50\], \[40, 50\], \[70, 50\] "
                                   r"there, none here"),
    ({}, dict(window=50, step=30), r"window none there, \[10, 50\], \[100, 50\], "),
    (dict(window=50, step=30), dict(window=60, step=30), r"window .* there, \[0, 60\], "),
    (dict(window=50, step=30), dict(window=50, step=60), None),  # windows 40 and 100 shared
], ids=["windows-then-none", "none-then-windows", "another-length", "another-step"])
def test_the_journal_resumes_only_shared_windows(tmp_path, frame, written, resumed, refusal):
    table = Table.from_frame(frame)
    journal = str(tmp_path / "j")
    first = plan_tests(Plan(pairs=[("a", "b")], **written), table)
    batch_rows(first, table, journal=journal)
    tests = plan_tests(Plan(pairs=[("a", "b")], **resumed), table)
    if refusal is not None:
        with pytest.raises(ValueError, match="j was written for another plan: " + refusal):
            batch_rows(tests, table, journal=journal, resume=True)
        return
    rows = batch_rows(tests, table, journal=journal, resume=True)
    assert [(row["start"], row["end"]) for row in rows] == [(40, 89), (100, 149)]
    assert len(journal_records(journal)) == len(first)  # both windows came from the journal


@compiled
def test_the_journal_keeps_the_missing_rules_apart(tmp_path, frame):
    table = Table.from_frame(frame)
    journal = str(tmp_path / "j")
    batch_rows(Plan(pairs=[("a", "b")], missing=["drop"]).tests(table.names), table,
               journal=journal)
    with pytest.raises(ValueError, match=r'missing "drop" there, "refuse" here'):
        batch_rows(Plan(pairs=[("a", "b")]).tests(table.names), table, journal=journal,
                   resume=True)


@compiled
def test_one_test_over_windows_draws_as_rolling_p_values(tmp_path, dated_csv):
    pytest.importorskip("matplotlib")
    import nlgc.plot
    _, path = dated_csv
    out = tmp_path / "w.csv"
    done = run_cli(path, "--index", "date", "--pairs", "a:b", "--condition", "c", "--missing",
                   "drop", "--window", WINDOW, "--step", STEP, "--out", out, "--quiet")
    assert done.returncode == 0, done.stderr
    table = pd.read_csv(out, **exact_read_csv_arguments())
    frame = rolling_frame(table)
    assert frame.index.name == "end" and isinstance(frame.index, pd.DatetimeIndex)
    assert frame["conditioning"].tolist() == [("c",)] * 4
    (axes,) = nlgc.plot.rolling(table).axes
    assert [line.get_label() for line in axes.get_lines()] == [
        "T2, asymptotic", "HJ, asymptotic", "0.05 level"]
    assert axes.get_title() == (f"a \u2192 b given c: 4 rolling windows, n = {table['n'].min()} "
                                f"to {table['n'].max()} observations each")

    picture = tmp_path / "w.png"
    drawn = subprocess.run(module_command("plot", out, "--out", picture),
                           capture_output=True, text=True, env=subprocess_env())
    assert drawn.returncode == 0, drawn.stderr
    assert picture.read_bytes().startswith(b"\x89PNG")
    two = pd.concat([table, table.assign(cause="b", effect="a")])
    with pytest.raises(ValueError, match="8 rows over 4 windows: more than one test"):
        rolling_frame(two)
    with pytest.raises(ValueError, match="not the output of a batch with --window"):
        rolling_frame(table.drop(columns=["start"]))
