"""The command line in a subprocess: help, refused arguments, data errors, formats, the dry
run and the progress lines of a batch that is not on a terminal."""

import csv
import io
import json
import os
import re
import struct
import subprocess
import warnings

import pytest

import numpy as np
import pandas as pd

from batch_support import (PYTHON_DIR, USE_FAKE, module_command, run_cli, subprocess_env,
                           write_csv)
from nlgc.batch import exact_read_csv_arguments
from nlgc.batch.output_format import render

EXAMPLES = os.path.join(os.path.dirname(PYTHON_DIR), "examples")
SERIES = [os.path.join(EXAMPLES, f"{name}.txt") for name in "xyqu"]


def test_help_through_the_module_entry():
    done = subprocess.run(module_command("batch", "--help"), capture_output=True,
                          text=True, env=subprocess_env(), timeout=60)
    assert done.returncode == 0
    for flag in ("--columns", "--pairs", "--condition", "--lags", "--transform", "--bandwidth",
                 "--sharpening-bandwidth", "--sharpening", "--variance-lags", "--surrogates", "--neighbours",
                 "--seed", "--out", "--format", "--journal", "--resume", "--dry-run", "--jobs",
                 "--scheduler", "--surrogate-group"):
        assert flag in done.stdout
    unknown = subprocess.run(module_command("frobnicate"), capture_output=True,
                             text=True, env=subprocess_env(), timeout=60)
    assert unknown.returncode == 2 and "unknown command 'frobnicate'" in unknown.stderr


@pytest.mark.parametrize("args, message", [
    (["--lags", "1,x"], "lag 'x' is not N or CAUSE/EFFECT/CONDITIONING"),
    (["--lags", "1/2"], "lag '1/2' is not N or CAUSE/EFFECT/CONDITIONING"),
    (["--bandwidth", "wide"], "bandwidth 'wide' is not a number or 'default'"),
    (["--sharpening", "on,no"], "sharpening 'no' is not on or off"),
    (["--pairs", "a-b"], "pair 'a-b' is not CAUSE:EFFECT"),
    (["--columns", "a,,b"], "empty item in 'a,,b'"),
    (["--surrogates", "-1"], "-1 is below 0"),
    (["--columns", "a,b", "--pairs", "a:b"], "give --columns or --pairs, not both"),
    (["--resume"], "--resume needs --out"),
    (["--out", "r.csv", "--repair"], "--repair goes with --resume"),
    (["--seed", "18446744073709551616"], "18446744073709551616 is above 18446744073709551615"),
    (["--jobs", "100000"],
     "argument --jobs: 100000; it must be 0 (every thread the process may use) or from 1 to 4096"),
    (["--worker-timeout", "0"], "0 is not a positive number of seconds"),
    (["--scheduler", "tcp://127.0.0.1:9", "--scheduler-file", "s.json"], "not allowed with"),
])
def test_refused_arguments(csv_path, args, message):
    done = run_cli(csv_path, *args)
    assert done.returncode == 2 and message in done.stderr and done.stdout == ""


@pytest.mark.parametrize("args, message", [
    (["--columns", "a,zz"], "no column named 'zz' (columns: a, b, c, d)"),
    (["--condition", "a", "--columns", "a,b"],
     "column a is both in a pair and a conditioning series"),
])
def test_plans_refused_before_anything_runs(csv_path, args, message):
    done = run_cli(csv_path, *args)
    assert done.returncode == 1 and done.stdout == ""
    assert done.stderr == f"python3 -m nlgc batch: error: {message}\n"


@pytest.mark.parametrize("args, message", [
    (["--lags", "0"], "--lags: 0; a lag must be at least 1"),
    (["--lags", "1,2/0/1"], "--lags 2/0/1: 0; a lag must be at least 1"),
    (["--lags", "40"], "--lags 40: 81 coordinates in all; at most 64 are supported"),
    (["--bandwidth", "0.5,-1"], "--bandwidth: -1 is not a positive finite number"),
    (["--sharpening-bandwidth", "inf"], "--sharpening-bandwidth: inf is not a positive finite number"),
    (["--transform", "ranks,rank"],
     "--transform rank: must be 'standardise', 'ranks', 'none' or 'differences', not 'rank'"),
    (["--missing", "keep"], "--missing keep: must be 'refuse' or 'drop', not 'keep'"),
])
def test_values_the_library_refuses_for_every_test_are_bad_usage(csv_path, args, message):
    done = run_cli(csv_path, *args, "--dry-run")
    assert (done.returncode, done.stdout) == (2, "")
    assert done.stderr == f"python3 -m nlgc batch: error: {message}\n"


def _series_files(folder, lengths):
    rng = np.random.default_rng(3)
    paths = []
    for name, length in lengths.items():
        path = folder / f"{name}.txt"
        path.write_text("".join(f"{float(v)!r}\n" for v in rng.standard_normal(length)))
        paths.append(path)
    return paths


@pytest.mark.parametrize("args, message", [
    (["--lags", "29,28"], "--lags 29: 30 values leave 1 observation for a largest lag of 29; a "
                          "test needs at least 2"),
    (["--variance-lags", "29"], "--variance-lags: 29; it must be at least 1 and below the number "
                                "of observations, 29"),
    (["--surrogates", "9", "--neighbours", "30"],
     "--neighbours: 30; it must be at least 1 and at most the number of observations, 29"),
])
def test_settings_that_no_test_can_run_with_are_refused_up_front(tmp_path, args, message):
    files = _series_files(tmp_path, {"a": 30, "b": 30})
    done = run_cli(*files, *args, "--quiet")
    assert (done.returncode, done.stdout) == (2, "")
    assert done.stderr == (f"python3 -m nlgc batch: error: {message} (no test of the batch can "
                           f"run: the longest series, a, has 30 values)\n")
    windowed = run_cli(*files, "--window", "10", "--lags", "9", "--quiet")
    assert windowed.returncode == 2 and windowed.stderr.endswith(
        "(no test of the batch can run: its windows have 10 rows)\n")


def test_tests_that_cannot_run_fail_in_their_rows_naming_their_columns(tmp_path):
    files = _series_files(tmp_path, {"a": 30, "b": 30, "long": 60})
    (tmp_path / "e.txt").write_text("\n")
    files.append(tmp_path / "e.txt")
    done = run_cli(*files, "--pairs", "a:b,a:long,e:a", "--lags", "1,29", "--quiet")
    assert done.returncode == 3
    errors = [(row["cause"], row["effect"], row["lag_cause"], row["error"])
              for row in csv.DictReader(io.StringIO(done.stdout))]
    assert errors == [
        ("a", "b", "1", ""),
        ("a", "b", "29", "ValueError: a: 30 values leave 1 observation for a largest lag of 29; "
                         "a test needs at least 2"),
        ("a", "long", "1", "ValueError: long: 60 values, but a has 30"),
        ("a", "long", "29", "ValueError: long: 60 values, but a has 30"),
        ("e", "a", "1", "ValueError: e: the series is empty"),
        ("e", "a", "29", "ValueError: e: the series is empty")]


def test_table_errors_name_row_and_column(tmp_path):
    ragged = tmp_path / "ragged.csv"
    ragged.write_text("a,b\n1,2\n3\n")
    done = run_cli(ragged)
    assert done.returncode == 1
    assert done.stderr == (f"python3 -m nlgc batch: error: {ragged}: row 3 has 1 cells, "
                           "the header has 2\n")
    missing = run_cli(tmp_path / "missing.csv")
    assert missing.returncode == 1 and "No such file or directory" in missing.stderr
    blank = tmp_path / "blank.csv"
    blank.write_text("a,b,c\n" + "".join(f"{i},{i * i % 7},{i % 3}\n" for i in range(40))
                     .replace("\n5,4,2\n", "\n5,,2\n"))
    done = run_cli(blank, "--quiet")
    assert done.returncode == 3  # the table is written all the same
    assert done.stderr == "python3 -m nlgc batch: 4 of 6 tests failed (see the error column)\n"
    errors = [row["error"] for row in csv.DictReader(io.StringIO(done.stdout))]
    message = f"{blank}: row 7, column b: blank cell"
    assert errors == [message, "", message, message, "", message]
    loud = run_cli(blank)
    assert loud.returncode == 3
    assert f"warning: the tests of column b will fail: {message}" in loud.stderr
    assert "6 tests written; 4 failed (see the error column)" in loud.stderr


def test_one_series_files_and_json_lines(tmp_path):
    out = tmp_path / "r.jsonl"
    done = run_cli(*SERIES, "--condition", "q", "--out", out, "--quiet")
    assert done.returncode == 0 and done.stdout == "" and done.stderr == ""
    rows = [json.loads(line) for line in out.read_text().splitlines()]
    assert [(r["cause"], r["effect"], r["conditioning"]) for r in rows] == [
        ("x", "y", "q"), ("x", "u", "q"), ("y", "x", "q"), ("y", "u", "q"), ("u", "x", "q"),
        ("u", "y", "q")]
    assert rows[0]["n"] == 999 and rows[0]["error"] is None and "perm_p_T2" not in rows[0]
    csv_out = run_cli(*SERIES, "--condition", "q", "--quiet", "--format", "csv").stdout
    for row, line in zip(rows, csv_out.splitlines()[1:]):
        assert line.split(",")[13:16] == [repr(row["T2"]), repr(row["T2_z"]), repr(row["p_T2"])]


def test_dry_run_counts_and_estimates_without_running(tmp_path, csv_path):
    out = tmp_path / "r.csv"
    done = run_cli(csv_path, "--condition", "c", "--lags", "1,2,3", "--transform",
                   "standardise,ranks", "--bandwidth", "default,0.5", "--out", out, "--dry-run")
    assert done.returncode == 0
    lines = done.stdout.splitlines()
    assert lines[0] == ("72 tests: 6 pairs x 3 lags x 2 bandwidths x 1 sharpening bandwidths "
                        "x 2 transforms")
    assert lines[1].startswith("estimated time: ") and lines[1].endswith("cores of this machine")
    assert re.fullmatch(r"memory: about \d+ MB \(\d+ MB for this process and the data, 120 "
                        r"bytes per test\)", lines[2]), lines[2]
    assert not out.exists() and not os.path.exists(f"{out}.journal")
    both = run_cli(csv_path, "--condition", "c", "--sharpening", "on,off", "--dry-run")
    assert both.stdout.splitlines()[0] == (
        "12 tests: 6 pairs x 1 lags x 1 bandwidths x 1 sharpening bandwidths "
        "x 2 sharpening settings x 1 transforms")


def test_progress_is_one_line_per_tenth_off_a_terminal(csv_path, tmp_path):
    done = run_cli(csv_path, "--lags", "1,2,3,4,5", "--transform", "standardise,ranks",
                   "--pairs", "a:b,b:a,c:d,d:c", "--out", tmp_path / "r.csv")
    assert done.returncode == 0
    lines = done.stderr.splitlines()
    assert [line.split(" (")[0] for line in lines[:-1]] == [
        f"nlgc batch: {tenth}0%" for tenth in range(1, 11)]
    assert lines[4].startswith("nlgc batch: 50% (20 of 40 tests), ") and lines[4].endswith(" left")
    assert lines[-1] == f"python3 -m nlgc batch: 40 tests written to {tmp_path / 'r.csv'}"


def test_help_says_how_pandas_reads_the_table_to_the_same_doubles(tmp_path, csv_path):
    done = run_cli("--help")
    assert 'float_precision="round_trip"' in " ".join(done.stdout.split())
    assert 'row["flags"]' in done.stdout and "3 when some failed" in done.stdout
    out = tmp_path / "r.csv"
    assert run_cli(csv_path, "--condition", "c", "--out", out, "--quiet").returncode == 0
    written = list(csv.DictReader(io.StringIO(out.read_text())))
    read = pd.read_csv(out, **exact_read_csv_arguments())
    for column in ("T2", "T2_z", "p_T2", "HJ_z", "p_HJ_bh", "bandwidth"):
        assert [float(row[column]) for row in written] == read[column].tolist(), column
    assert read["error"].isna().all()


# Doubles that the default parser of pandas 1.5 to 3.0 reads one unit in the last place away.
MISREAD_BY_DEFAULT = [0.41809884672577885, -0.45264929211044586, -0.23193237764418947,
                      0.22578661322792176, 0.9577587029597641, 0.024259565076664623]


def test_the_table_reads_back_bit_for_bit_with_the_installed_pandas():
    values = MISREAD_BY_DEFAULT + [5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                                   -0.0, 0.1, 1 / 3]
    text = render([{"T2": v} for v in values], ["T2"])
    exact = pd.read_csv(io.StringIO(text), **exact_read_csv_arguments())["T2"].tolist()
    assert [struct.pack("<d", v) for v in exact] == [struct.pack("<d", v) for v in values]
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # the arguments given are not deprecated
        pd.read_csv(io.StringIO(text), **exact_read_csv_arguments())
    default = pd.read_csv(io.StringIO(text))["T2"].tolist()
    # The argument is given exactly where the default parser is not exact.
    assert (default == values) == (exact_read_csv_arguments() == {})


@pytest.mark.skipif(USE_FAKE, reason="the stand-in of the library has no differences")
def test_differences_in_the_transform_grid_are_nlgc_tests_on_differences(tmp_path, frame):
    import nlgc

    walks = frame.cumsum()
    path = write_csv(walks, tmp_path / "walks.csv")
    done = run_cli(path, "--pairs", "a:b", "--condition", "c", "--window", "100",
                   "--step", "49", "--transform", "standardise,differences", "--quiet")
    assert done.returncode == 0, done.stderr
    rows = list(csv.DictReader(io.StringIO(done.stdout)))
    assert [(r["transform"], r["start"], r["end"]) for r in rows] == [
        ("standardise", "1", "100"), ("standardise", "50", "149"),
        ("differences", "1", "100"), ("differences", "50", "149")]
    assert "persistent:a" in rows[0]["flags"] and "persistent" not in rows[2]["flags"]
    for row, first in zip(rows[2:], (1, 50)):
        window = walks.iloc[first:first + 100]
        expected = nlgc.test(window["a"], window["b"], [window["c"]], transform="differences")
        assert int(row["n"]) == expected.n == 98
        assert [float(row[k]) for k in ("T2", "T2_z", "p_T2", "HJ_z", "bandwidth")] == [
            expected.T2, expected.T2_z, expected.p_T2, expected.HJ_z, expected.bandwidth]
