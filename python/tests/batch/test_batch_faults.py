"""The batch under faults of its machine: a full or read-only disk under the journal or the
table (a real tmpfs mounted for the test, so root only), errors and interrupts while tests
are in flight, each ending with one line, the journal whole, and nothing left running in the
library while the interpreter shuts down."""

import contextlib
import os
import signal
import subprocess
import textwrap
import threading

import pytest

from batch_support import (HERE, PYTHON, USE_FAKE, generated_frame, run_cli, subprocess_env,
                           write_csv)
from nlgc.batch import Plan, Table
from nlgc.batch.local_engine import run_local

PROG = "python3 -m nlgc batch"
# 12 ordered pairs x 3 lags x 4 bandwidths x 3 transforms: 432 tests, about 300 KB of journal.
ARGS = ["--lags", "1,2,3", "--bandwidth", "0.6,0.8,1.0,1.2",
        "--transform", "standardise,ranks,none", "--quiet"]
TOTAL = 432


@contextlib.contextmanager
def small_disk(folder, size):
    """A tmpfs of ``size`` bytes mounted on ``folder`` for the test; skips where mounting is
    not allowed."""
    if os.geteuid() != 0:
        pytest.skip("mounting a small disk needs root")
    folder.mkdir()
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", str(folder)],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        pytest.skip(f"cannot mount a tmpfs here: {mounted.stderr.strip()}")
    try:
        yield folder
    finally:
        subprocess.run(["umount", "-l", str(folder)], check=False)


def remount(folder, options):
    subprocess.run(["mount", "-o", f"remount,{options}", str(folder)], check=True)


@pytest.fixture(scope="module")
def reference(tmp_path_factory):
    folder = tmp_path_factory.mktemp("reference")
    data = write_csv(generated_frame(), folder / "data.csv")
    done = run_cli(data, *ARGS, "--out", folder / "out.csv")
    assert done.returncode == 0, done.stderr
    return data, (folder / "out.csv").read_bytes()


def _whole_lines(path):
    content = path.read_bytes()
    assert content.endswith(b"\n"), "a torn last line"
    return content.count(b"\n") - 1  # the records after the header


# Where the disk fails: the tmpfs holds the journal (beside the table, or alone), or the table
# only; full once part of the batch is written, or read-only from the start.
CASES = {
    "journal, disk full, one core": dict(
        out="disk/out.csv", journal=None, size="64k", jobs=1,
        message="cannot write the journal {disk}/out.csv.journal: No space left on device "
                "(errno 28 ENOSPC); it keeps the tests finished before: run again with "
                "--resume"),
    "journal, disk full, three cores": dict(
        out="disk/out.csv", journal=None, size="64k", jobs=3,
        message="cannot write the journal {disk}/out.csv.journal: No space left on device "
                "(errno 28 ENOSPC); it keeps the tests finished before: run again with "
                "--resume"),
    "table, disk full": dict(
        out="disk/out.csv", journal="journal", size="48k", jobs=2,
        message="cannot write the table {disk}/out.csv: No space left on device (errno 28 "
                "ENOSPC); the journal keeps the finished tests: run again with --resume"),
    "journal, read-only disk": dict(
        out="out.csv", journal="disk/journal", size="64k", jobs=2, read_only=True,
        message="{disk}/journal: Read-only file system (errno 30 EROFS)"),
}


@pytest.mark.parametrize("case", CASES.values(), ids=list(CASES))
def test_a_failing_disk_ends_the_batch_with_one_line_and_it_resumes(tmp_path, reference, case):
    data, expected = reference
    with small_disk(tmp_path / "disk", case["size"]) as disk:
        if case.get("read_only"):
            remount(disk, "ro")
        out = tmp_path / case["out"]
        journal = ["--journal", tmp_path / case["journal"]] if case["journal"] else []
        args = [data, *ARGS, "--out", out, *journal, "--jobs", case["jobs"]]
        failed = run_cli(*args)
        assert (failed.returncode, failed.stderr) == (
            1, f"{PROG}: error: {case['message'].format(disk=disk)}\n")
        assert not out.exists()
        journal_path = tmp_path / (case["journal"] or case["out"] + ".journal")
        kept = _whole_lines(journal_path) if journal_path.exists() else 0
        assert kept == TOTAL if case["journal"] == "journal" else kept < TOTAL
        if case["out"].startswith("disk/"):
            assert sorted(os.listdir(disk)) == sorted(
                [journal_path.name] if journal_path.parent == disk else [])  # no temporary left
        remount(disk, "rw,size=4m")
        resumed = run_cli(*args, "--resume")
        assert resumed.returncode == 0, resumed.stderr
        assert out.read_bytes() == expected
        assert _whole_lines(journal_path) == TOTAL  # the kept tests did not run again


def test_an_error_of_the_caller_ends_the_local_workers_before_it_is_raised():
    table = Table.from_frame(generated_frame())
    jobs = [(test.key(), test) for test in Plan(lags=[1, 2, 3]).tests(table.names)]
    seen = []

    def on_row(key, row):
        seen.append(key)
        if len(seen) == 5:
            raise OSError(28, "No space left on device", "journal")

    with pytest.raises(OSError, match="No space left"):
        run_local(jobs, table, on_row, cores=4)
    assert [t.name for t in threading.enumerate() if t.name.startswith("nlgc-batch")] == []


# A script whose batch is interrupted while its workers are in the library, and that ends
# with the KeyboardInterrupt: the interpreter shuts down once the tests in flight are done.
INTERRUPTED = textwrap.dedent("""
    import os, signal, sys
    signal.signal(signal.SIGINT, signal.default_int_handler)  # even if started with SIGINT ignored
    sys.path.insert(0, {here!r})
    import batch_support
    from nlgc.batch import Plan, Table
    from nlgc.batch.progress import Progress
    from nlgc.batch.runner import batch_rows
    table = Table.from_frame(batch_support.generated_frame(N={N}))
    tests = Plan(lags=[1, 2, 3, 4], transforms=["standardise", "ranks"]).tests(table.names)
    class Interrupting(Progress):
        def update(self):
            super().update()
            if self._done == 3:
                os.kill(os.getpid(), signal.SIGINT)
    batch_rows(tests, table, cores=4, progress=Interrupting(len(tests), 0, enabled=False))
""")


def test_a_script_interrupted_in_a_batch_ends_without_an_abort():
    script = INTERRUPTED.format(here=HERE, N=150 if USE_FAKE else 3000)
    ended = subprocess.run([PYTHON, "-c", script], capture_output=True, text=True, timeout=120,
                           env=subprocess_env(NLGC_FAKE_DELAY=0.05))
    assert ended.returncode == -signal.SIGINT, ended.stderr
    assert ended.stderr.rstrip().endswith("KeyboardInterrupt"), ended.stderr
    assert "terminate" not in ended.stderr and "FATAL" not in ended.stderr


def _peak_bytes(data, lags, out, *extra):
    """The most memory (traced allocations) that the command holds at once for a batch."""
    import tracemalloc
    from nlgc.batch.cli import main
    tracemalloc.start()
    try:
        assert main([data, "--lags", lags, "--out", str(out), "--quiet", "--jobs", "2",
                     *extra]) == 0
        return tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()


def test_the_memory_of_a_batch_grows_by_a_few_numbers_per_test(tmp_path):
    # 20 short series: 380 ordered pairs, 1520 and 7600 tests. A row is 3 to 4 KB in memory;
    # what is kept of a test while the batch runs is about 0.1 KB (0.4 KB traced here, at
    # times: the allocator's peaks are not all the batch's).
    frame = generated_frame(N=30)
    frame = frame.join(frame.rename(columns=lambda name: name + "2") * 0.5 + 0.1)
    frame = frame.join(frame.rename(columns=lambda name: name + "3") ** 2)
    frame = frame.join(frame.iloc[:, :4].rename(columns=lambda name: name + "4") - 1)
    data = write_csv(frame, tmp_path / "data.csv")
    small, large = ",".join(map(str, range(1, 5))), ",".join(map(str, range(1, 21)))
    for extra in ([], ["--journal", str(tmp_path / "journal")]):
        out = tmp_path / "out.csv"
        _peak_bytes(data, small, out, *extra)  # modules imported, caches filled
        growth = (_peak_bytes(data, large, out, *extra) - _peak_bytes(data, small, out, *extra)
                  ) / (7600 - 1520)
        assert growth < 1000, f"{growth:.0f} bytes per test ({extra})"
