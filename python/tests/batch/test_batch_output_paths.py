"""Where the table goes: a regular file replaced whole, a symlink's target replaced with the
link kept, devices, FIFOs and standard output written into, and paths that would destroy an
input or cannot take the table refused before any test runs."""

import os
import pathlib
import stat
import threading

import pytest

from batch_support import run_cli

ARGS = ["--pairs", "a:b", "--quiet"]


@pytest.fixture
def reference(csv_path):
    done = run_cli(csv_path, *ARGS)
    assert done.returncode == 0, done.stderr
    return done.stdout


def _refusal(tmp_path, csv_path, case):
    """(arguments, expected message, the file that must keep its bytes) of each case."""
    out = tmp_path / "r.csv"
    x, y = tmp_path / "x.txt", tmp_path / "y.txt"
    if case == "directory":
        os.mkdir(out)
        return [csv_path, "--out", out], f"--out {out} is a directory; give a file name", None
    if case == "read-only":
        out.write_text("kept\n")
        out.chmod(0o444)
        return [csv_path, "--out", out], f"--out {out} is read-only; it is not replaced", out
    if case == "the input":
        return [csv_path, "--out", csv_path], \
            f"--out {csv_path} is the same file as the input {csv_path}", csv_path
    if case == "a hard link to the input":
        os.link(csv_path, out)
        return [csv_path, "--out", out], \
            f"--out {out} is the same file as the input {csv_path}", csv_path
    if case == "a series file":
        x.write_text("1 2 3 4 5 6 7 8 9 10\n")
        y.write_text("3 1 4 1 5 9 2 6 5 3\n")
        return [x, y, "--out", x], f"--out {x} is the same file as the input {x}", x
    if case == "journal is the input":
        return [csv_path, "--out", out, "--journal", csv_path], \
            f"--journal {csv_path} is the same file as the input {csv_path}", csv_path
    if case == "journal is the output":
        return [csv_path, "--out", out, "--journal", out], \
            f"--out {out} is the same file as the journal {out}", None
    assert case == "missing folder"
    missing = tmp_path / "no" / "r.csv"
    return [csv_path, "--out", missing], \
        f"--out {missing}: the folder {tmp_path / 'no'} does not exist", None


@pytest.mark.parametrize("case", [
    "directory", "read-only", "the input", "a hard link to the input", "a series file",
    "journal is the input", "journal is the output", "missing folder"])
def test_paths_refused_before_any_test_runs(tmp_path, csv_path, case):
    args, message, kept = _refusal(tmp_path, pathlib.Path(csv_path), case)
    before = kept.read_bytes() if kept is not None else None
    done = run_cli(*args, *ARGS)
    assert (done.returncode, done.stdout) == (2, "")
    assert done.stderr == f"python3 -m nlgc batch: error: {message}\n"
    if kept is not None:
        assert kept.read_bytes() == before
    assert not any(name.endswith(".journal") for name in os.listdir(tmp_path))


def test_a_symlink_keeps_its_place_and_its_target_gets_the_table(tmp_path, csv_path, reference):
    target = tmp_path / "kept" / "target.csv"
    target.parent.mkdir()
    target.write_text("old\n")
    link = tmp_path / "link.csv"
    link.symlink_to(target)
    done = run_cli(csv_path, *ARGS, "--out", link)
    assert done.returncode == 0, done.stderr
    assert link.is_symlink() and os.readlink(link) == str(target)
    assert target.read_text() == reference


@pytest.mark.parametrize("where", ["-", "/dev/stdout"])
def test_standard_output_is_written_into(tmp_path, csv_path, reference, where):
    done = run_cli(csv_path, *ARGS, "--out", where, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout == reference and os.listdir(tmp_path) == ["data.csv"]


def test_a_fifo_stays_a_fifo_and_its_reader_gets_the_table(tmp_path, csv_path, reference):
    fifo = tmp_path / "table.csv"
    os.mkfifo(fifo)
    received = []
    reader = threading.Thread(target=lambda: received.append(fifo.read_text()), daemon=True)
    reader.start()
    done = run_cli(csv_path, *ARGS, "--out", fifo, timeout=60)
    reader.join(timeout=30)
    assert done.returncode == 0, done.stderr
    assert stat.S_ISFIFO(os.stat(fifo).st_mode) and received == [reference]
    assert sorted(os.listdir(tmp_path)) == ["data.csv", "table.csv"]  # no journal beside it


def test_a_character_device_stays_a_device(tmp_path, csv_path):
    device = tmp_path / "null"
    try:  # a device of our own with the numbers of /dev/null: the machine's is never at risk
        os.mknod(device, stat.S_IFCHR | 0o666, os.makedev(1, 3))
    except PermissionError:
        pytest.skip("creating a device needs CAP_MKNOD")
    done = run_cli(csv_path, *ARGS, "--out", device)
    assert done.returncode == 0, done.stderr
    assert stat.S_ISCHR(os.stat(device).st_mode)
    assert sorted(os.listdir(tmp_path)) == ["data.csv", "null"]


def test_a_full_device_is_an_error_after_the_work(tmp_path, csv_path):
    done = run_cli(csv_path, *ARGS, "--out", "/dev/full")
    assert done.returncode == 1
    assert done.stderr.startswith("python3 -m nlgc batch: error: ") and "No space" in done.stderr


def test_a_new_table_takes_the_umask_and_a_replaced_one_keeps_its_permissions(tmp_path, csv_path):
    mask = os.umask(0o022)
    os.umask(mask)
    new, old = tmp_path / "new.csv", tmp_path / "old.csv"
    old.write_text("old\n")
    old.chmod(0o640)
    for out in (new, old):
        done = run_cli(csv_path, *ARGS, "--out", out)
        assert done.returncode == 0, done.stderr
    assert stat.S_IMODE(new.stat().st_mode) == 0o666 & ~mask
    assert stat.S_IMODE(old.stat().st_mode) == 0o640
    assert not [name for name in os.listdir(tmp_path) if name.endswith(".tmp")]
