"""Nothing lost: the journal, a torn last line, and resuming after the batch is stopped for
real (SIGKILL, SIGTERM, Ctrl-C) at several points, to the bytes of an uninterrupted run."""

import json
import pathlib
import signal
import subprocess

import pytest

from batch_support import (PERMUTATION, USE_FAKE, cli_command, generated_frame, journal_records,
                           module_command, run_cli, subprocess_env, wait_for_records, write_csv)
from nlgc.batch import Plan, Table
from nlgc.batch.journal import read_journal
from nlgc.batch.output_format import render
from nlgc.batch.runner import batch_rows, output_columns

PLAN = Plan(conditioning=["c"], lags=[1, 2], transforms=["standardise", "ranks"])


def test_a_torn_last_line_is_dropped_and_rerun(tmp_path, frame):
    table = Table.from_frame(frame)
    tests = PLAN.tests(table.names)
    journal = str(tmp_path / "j")
    expected = render(batch_rows(tests, table, journal=journal), output_columns(tests), "csv")
    whole = pathlib.Path(journal).read_bytes()
    lines = whole.split(b"\n")
    for kept, cut in ((1, 10), (5, 1), (len(tests), 3)):
        torn = b"\n".join(lines[:kept]) + b"\n" + lines[kept][:cut]
        with open(journal, "wb") as f:
            f.write(torn)
        assert len(read_journal(journal, table, tests)) == kept - 1
        assert pathlib.Path(journal).read_bytes() == torn  # reading changes nothing
        resumed = batch_rows(tests, table, journal=journal, resume=True)
        assert render(resumed, output_columns(tests), "csv") == expected
        assert sorted(r["key"] for r in journal_records(journal)) == sorted(s.key() for s in tests)


def test_journals_that_cannot_be_resumed(tmp_path, frame):
    table = Table.from_frame(frame)
    tests = PLAN.tests(table.names)
    journal = tmp_path / "j"
    batch_rows(tests[:3], table, journal=str(journal))
    other = Table.from_frame(frame.assign(a=frame["a"] * 2))
    with pytest.raises(ValueError, match=r"was written for other data \(other values in column "
                                         r"a\); remove it"):
        batch_rows(tests, other, journal=str(journal), resume=True)
    other_lags = Plan(conditioning=["c"], lags=[3]).tests(table.names)
    with pytest.raises(ValueError, match=r"j was written for another plan: lags \[1, 1, \[1\]\], "
                                         r"\[2, 2, \[2\]\] there, \[3, 3, \[3\]\] here; widen the plan"):
        batch_rows(other_lags, table, journal=str(journal), resume=True)
    lines = journal.read_text().split("\n")
    journal.write_text("\n".join([lines[0], lines[1][:-5], lines[2], ""]))
    with pytest.raises(ValueError, match=r"j: line 2 is damaged; delete that line \(--resume "
                                         r"then runs its test again\) or run again with --repair"):
        batch_rows(tests, table, journal=str(journal), resume=True)
    rows = batch_rows(tests, table, journal=str(journal), resume=True, repair=True)
    assert render(rows, output_columns(tests), "csv") == render(
        batch_rows(tests, table), output_columns(tests), "csv")
    assert len(journal_records(journal)) == len(tests)  # the damaged line is gone
    journal.write_text("a,b\n1,2\n")
    with pytest.raises(ValueError, match="is not a batch journal"):
        batch_rows(tests, table, journal=str(journal), resume=True)


def test_a_journal_from_before_the_neighbourhood_resumes_only_the_nearest_one(tmp_path, frame):
    # Its rows have no perm_neighbourhood and were made by the nearest neighbourhood; its
    # keys and outline are those of a nearest plan now.
    table = Table.from_frame(frame)
    nearest = Plan(conditioning=["c"], lags=[1, 2], surrogates=3,
                   neighbourhood="nearest").tests(table.names)
    adaptive = Plan(conditioning=["c"], lags=[1, 2], surrogates=3).tests(table.names)
    journal = tmp_path / "j"
    expected = render(batch_rows(nearest, table), output_columns(nearest), "csv")
    batch_rows(nearest[:2], table, journal=str(journal))
    lines = journal.read_text().splitlines()
    assert "neighbourhood" not in lines[0]
    records = [json.loads(line) for line in lines[1:]]
    for record in records:
        assert "neighbourhood" not in record["key"]
        assert record["row"].pop("perm_neighbourhood") == "nearest"
    journal.write_text("\n".join([lines[0]] + [json.dumps(r) for r in records]) + "\n")
    with pytest.raises(ValueError, match=r'j was written for another plan: neighbourhood '
                                         r'"nearest" there, "adaptive" here; widen the plan'):
        batch_rows(adaptive, table, journal=str(journal), resume=True)
    resumed = batch_rows(nearest, table, journal=str(journal), resume=True)
    assert render(resumed, output_columns(nearest), "csv") == expected
    # Without surrogates the neighbourhood is moot: such journals resume as before.
    plain = Plan(conditioning=["c"], lags=[1]).tests(table.names)
    assert all("neighbourhood" not in test.key() for test in plain)


@pytest.mark.parametrize("column, value", [
    ("n", "998"), ("lag_cause", 1.5), ("variance_lags", True), ("p_T2", "0.5"), ("T2_z", [1.0]),
    ("flags", 3), ("error", {"kind": "ValueError"}), ("K", 4.0)])
def test_a_line_with_a_cell_of_the_wrong_kind_is_damaged(tmp_path, frame, column, value):
    table = Table.from_frame(frame)
    tests = PLAN.tests(table.names)
    journal = tmp_path / "j"
    expected = render(batch_rows(tests, table, journal=str(journal)), output_columns(tests), "csv")
    lines = journal.read_text().split("\n")
    record = json.loads(lines[2])
    record["row"][column] = value
    lines[2] = json.dumps(record)
    journal.write_text("\n".join(lines))
    with pytest.raises(ValueError, match=r"j: line 3 is damaged; delete that line"):
        batch_rows(tests, table, journal=str(journal), resume=True)
    repaired = batch_rows(tests, table, journal=str(journal), resume=True, repair=True)
    assert render(repaired, output_columns(tests), "csv") == expected


def test_a_first_line_whose_outline_is_not_lists_is_no_journal(tmp_path, frame):
    table = Table.from_frame(frame)
    tests = PLAN.tests(table.names)
    journal = tmp_path / "j"
    batch_rows(tests, table, journal=str(journal))
    lines = journal.read_text().split("\n")
    header = json.loads(lines[0])
    header["plan"]["lags"] = 1
    journal.write_text("\n".join([json.dumps(header)] + lines[1:]))
    with pytest.raises(ValueError, match="j is not a batch journal"):
        batch_rows(tests, table, journal=str(journal), resume=True, repair=True)


def test_resume_reuses_what_a_smaller_plan_recorded(tmp_path, frame):
    table = Table.from_frame(frame)
    journal = str(tmp_path / "j")
    small = Plan(conditioning=["c"]).tests(table.names)
    batch_rows(small, table, journal=journal)
    tests = PLAN.tests(table.names)
    rows = batch_rows(tests, table, journal=journal, resume=True)
    assert len(journal_records(journal)) == len(tests)  # the small plan's tests ran once
    assert render(rows, output_columns(tests), "csv") == render(
        batch_rows(tests, table), output_columns(tests), "csv")


# The columns as tables and journals named them before the batch took the result's names.
FORMER = {"variance_lags": "K", "perm_surrogates": "surrogates",
          "perm_neighbours": "neighbours", "perm_seed": "seed"}


def test_tables_and_journals_under_the_former_names_are_still_read(tmp_path, frame):
    data = write_csv(frame, tmp_path / "data.csv")
    out = tmp_path / "out.csv"
    surrogates = ["--surrogates", "3"] if PERMUTATION else []
    done = run_cli(data, "--condition", "c", *surrogates, "--out", out, "--quiet")
    assert done.returncode == 0, done.stderr
    expected = out.read_bytes()
    journal = pathlib.Path(f"{out}.journal")
    lines = journal.read_text().splitlines()
    records = [json.loads(line) for line in lines[1:]]
    for record in records:
        record["row"] = {FORMER.get(name, name): value for name, value in record["row"].items()}
    journal.write_text("\n".join([lines[0]] + [json.dumps(r) for r in records]) + "\n")
    out.unlink()
    resumed = run_cli(data, "--condition", "c", *surrogates, "--out", out, "--resume", "--quiet")
    assert resumed.returncode == 0, resumed.stderr
    assert out.read_bytes() == expected
    renamed = (", ".join(f"{old} as {new}" for new, old in FORMER.items()) if PERMUTATION
               else "K as variance_lags")
    assert resumed.stderr == (f"python3 -m nlgc batch: {journal}: former column names, read as "
                              f"the current ones ({renamed}); they will not be read in the next "
                              f"release\n")
    # The plot command reads a table under the former header, with one line that says so.
    header, rest = expected.decode().split("\n", 1)
    former = tmp_path / "former.csv"
    former.write_text(",".join(FORMER.get(name, name) for name in header.split(",")) + "\n" + rest)
    drawn = subprocess.run(module_command("plot", former, "--out", tmp_path / "m.png"),
                           capture_output=True, text=True, env=subprocess_env())
    assert drawn.returncode == 0, drawn.stderr
    assert drawn.stderr.startswith(f"python3 -m nlgc plot: {former}: former column names")
    assert drawn.stderr.count("\n") == 1


# A batch slow enough to be stopped between its tests: the stand-in waits in every test; the
# compiled library gets longer series.
SLOW_DATA = dict(N=150) if USE_FAKE else dict(N=2500)
SLOW_ENV = dict(NLGC_FAKE_DELAY=0.05) if USE_FAKE else {}
SLOW_ARGS = ["--condition", "c", "--lags", "1,2", "--transform", "standardise,ranks",
             "--jobs", "2"]
TOTAL = 24  # 6 ordered pairs of a, b, d x 2 lags x 2 transforms


@pytest.fixture(scope="module")
def slow_batch(tmp_path_factory):
    folder = tmp_path_factory.mktemp("slow")
    data = write_csv(generated_frame(**SLOW_DATA), folder / "data.csv")
    reference = folder / "reference.csv"
    done = run_cli(data, *SLOW_ARGS, "--out", reference, "--quiet", env=subprocess_env(**SLOW_ENV))
    assert done.returncode == 0, done.stderr
    return data, reference.read_bytes()


# Two tests run at a time and finish together: a stop after an even number of records falls
# between pairs, with two tests in flight.
@pytest.mark.parametrize("how, after", [
    (signal.SIGKILL, 0), (signal.SIGKILL, 2), (signal.SIGKILL, 12), (signal.SIGKILL, TOTAL - 2),
    (signal.SIGTERM, 4), (signal.SIGINT, 10), (signal.SIGHUP, 6)],
    ids=lambda v: v.name if isinstance(v, signal.Signals) else f"after-{v}")
def test_stopped_batches_resume_to_the_same_bytes(tmp_path, slow_batch, how, after):
    data, reference = slow_batch
    if signal.getsignal(how) == signal.SIG_IGN:
        pytest.skip(f"{how.name} is ignored here (nohup), and so in the batch")
    out = tmp_path / "results.csv"
    journal = str(out) + ".journal"
    process = subprocess.Popen(cli_command(data, *SLOW_ARGS, "--out", out),
                               env=subprocess_env(**SLOW_ENV), stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    try:
        wait_for_records(journal, after, process)
        process.send_signal(how)
        _, stderr = process.communicate(timeout=60)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    assert process.returncode == {signal.SIGKILL: -9, signal.SIGTERM: 143, signal.SIGINT: 130,
                                  signal.SIGHUP: 129}[how]
    if how != signal.SIGKILL:
        reason = "interrupted" if how == signal.SIGINT else f"stopped by {how.name}"
        assert stderr.endswith(f"{reason}; run again with --resume to finish it\n")
    assert not out.exists()
    recorded = len(journal_records(journal))
    assert after <= recorded < TOTAL
    resumed = run_cli(data, *SLOW_ARGS, "--out", out, "--resume", env=subprocess_env(**SLOW_ENV))
    assert resumed.returncode == 0, resumed.stderr
    assert out.read_bytes() == reference
    assert len(journal_records(journal)) == TOTAL  # the finished tests did not run again


def test_a_second_batch_on_a_running_journal_is_refused(tmp_path, slow_batch):
    data, reference = slow_batch
    out = tmp_path / "results.csv"
    journal = str(out) + ".journal"
    first = subprocess.Popen(cli_command(data, *SLOW_ARGS, "--out", out, "--quiet"),
                             env=subprocess_env(**SLOW_ENV), stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        wait_for_records(journal, 2, first)
        first.send_signal(signal.SIGSTOP)  # still running, however fast the tests are
        for extra in ([], ["--resume"]):
            second = run_cli(data, *SLOW_ARGS, "--out", out, *extra,
                             env=subprocess_env(**SLOW_ENV))
            assert second.returncode == 1
            assert second.stderr == (f"python3 -m nlgc batch: error: {journal} is in use by "
                                     "another batch that is running now; wait for it to end, "
                                     "or give this batch another --journal\n")
        first.send_signal(signal.SIGCONT)
        _, stderr = first.communicate(timeout=120)
    finally:
        if first.poll() is None:
            first.kill()
            first.wait()
    assert first.returncode == 0, stderr
    assert out.read_bytes() == reference
    assert len(journal_records(journal)) == TOTAL  # every line whole, none from the second
