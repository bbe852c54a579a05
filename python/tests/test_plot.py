"""The pictures: each function draws the axes it should on small data and returns a Figure;
the command line writes the matrix of a batch's table; the docs' script draws every figure
from the example series."""

import os
import pathlib
import pty
import signal
import stat
import subprocess
import sys
import threading
import time

import numpy as np
import pandas
import pytest

matplotlib = pytest.importorskip("matplotlib")
from matplotlib.figure import Figure  # noqa: E402

import nlgc  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
X, Y, Q = np.random.default_rng(2).standard_normal((3, 120))


def visible_axes(figure):
    return [a for a in figure.axes if a.get_visible()]


def test_rolling_shows_both_statistics_the_level_and_the_permutation_floor():
    frame = nlgc.rolling(X, Y, [Q], window=60, step=20, pvalue=nlgc.Permutation(surrogates=4))
    figure = nlgc.plot.rolling(frame)
    assert isinstance(figure, Figure)
    (axes,) = figure.axes
    labels = [line.get_label() for line in axes.get_lines()]
    floor = "permutation floor\n1/(B + 1) = 0.2, B = 4"
    assert labels == ["T2, asymptotic", "T2, permutation", "HJ, asymptotic", "HJ, permutation",
                      "0.05 level", floor]
    assert list(axes.get_lines()[-1].get_ydata()) == [0.2, 0.2]
    assert axes.get_yscale() == "log"
    # A batch table written before the batch took the result's names: "surrogates".
    former = frame.reset_index().rename(columns={"perm_surrogates": "surrogates"})
    with pytest.warns(FutureWarning, match=r"former column names, .*\(surrogates as perm_surrogates\)"):
        assert nlgc.plot.rolling(former).axes[0].get_lines()[-1].get_label() == floor
    # Without surrogates, only the asymptotic p-values.
    plain = nlgc.plot.rolling(nlgc.rolling(X, Y, [Q], window=60, step=20))
    assert len(plain.axes[0].get_lines()) == 3


def batch_table(**extra):
    rows = []
    for lag in (1, 2):
        for cause, effect, p in (("a", "b", 0.001), ("b", "a", 0.5), ("a", "c", np.nan)):
            rows.append(dict(cause=cause, effect=effect, conditioning="", lag_cause=lag,
                             lag_effect=lag, lag_conditioning="", p_T2=p, p_HJ=p,
                             p_T2_bh=p, p_HJ_bh=p, **extra))
    return pandas.DataFrame(rows)


def test_pvalue_matrix_has_a_panel_per_statistic_and_lag_and_marks_significant_cells():
    figure = nlgc.plot.pvalue_matrix(batch_table())
    panels = [a for a in visible_axes(figure) if a.get_label() != "<colorbar>"]
    assert [a.get_title() for a in panels] == [
        "T2\nlags cause=1, effect=1", "HJ\nlags cause=1, effect=1",
        "T2\nlags cause=2, effect=2", "HJ\nlags cause=2, effect=2"]
    assert [t.get_text() for t in panels[0].get_xticklabels()] == ["a", "b", "c"]
    texts = sorted(t.get_text() for t in panels[0].texts)
    assert texts == ["0.001*", "0.5"]  # the failed test (NaN) has no number
    with pytest.raises(ValueError, match="several rows for a -> b"):
        nlgc.plot.pvalue_matrix(pandas.concat([batch_table(), batch_table()]))
    with pytest.raises(ValueError, match="no column 'p_T2_holm'"):
        nlgc.plot.pvalue_matrix(batch_table(), adjusted="holm")


def test_surrogates_needs_the_kept_statistics():
    r = nlgc.test(X, Y, [Q], pvalue=nlgc.Permutation(surrogates=19), keep_surrogates=True)
    figure = nlgc.plot.surrogates(r)
    assert [a.get_xlabel() for a in figure.axes] == ["standardised T2", "standardised HJ"]
    assert sum(p.get_height() for p in figure.axes[0].patches) == 19
    with pytest.raises(ValueError, match="keep_surrogates=True"):
        nlgc.plot.surrogates(nlgc.test(X, Y, [Q], pvalue=nlgc.Permutation(5)))


def test_the_command_writes_the_picture_or_one_line_of_error(tmp_path):
    table = tmp_path / "t.csv"
    batch_table().to_csv(table, index=False)
    run = [sys.executable, "-m", "nlgc", "plot", str(table), "--out"]
    done = subprocess.run(run + [str(tmp_path / "m.png")], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "m.png").read_bytes().startswith(b"\x89PNG")
    failed = subprocess.run(run + [str(tmp_path / "x.png"), "--adjusted", "holm"],
                            capture_output=True, text=True)
    assert failed.returncode == 1 and not (tmp_path / "x.png").exists()
    assert failed.stderr.count("\n") == 1 and "no column 'p_T2_holm'" in failed.stderr


def test_the_docs_figures_are_drawn_from_the_examples(tmp_path):
    subprocess.run([sys.executable, str(ROOT / "docs" / "figures" / "make_figures.py"),
                    str(tmp_path)], check=True, capture_output=True)
    for name in ("rolling", "pvalue_matrix", "surrogates", "network"):
        assert (tmp_path / f"{name}.png").read_bytes().startswith(b"\x89PNG"), name


def test_a_conditioning_lag_is_named_in_the_panel_title():
    table = batch_table().assign(conditioning="q", lag_conditioning=2)
    panels = [a for a in visible_axes(nlgc.plot.pvalue_matrix(table)) if a.get_title()]
    assert panels[0].get_title() == "T2\nlags cause=1, effect=1, conditioning=2"


@pytest.mark.parametrize("alpha, error, message", [
    (float("nan"), ValueError, "alpha must lie between 0 and 1 (both excluded), not nan"),
    (-1, ValueError, "not -1"), (5, ValueError, "not 5"), (0, ValueError, "not 0"),
    (1.0, ValueError, "not 1"), ("x", TypeError, "alpha must be a number between 0 and 1, not str"),
    (None, TypeError, "not NoneType"), (True, TypeError, "not bool")])
def test_alpha_outside_the_unit_interval_is_refused(alpha, error, message):
    frame = nlgc.rolling(X, Y, [Q], window=60, step=30)
    for draw, data in ((nlgc.plot.rolling, frame), (nlgc.plot.pvalue_matrix, batch_table())):
        with pytest.raises(error) as caught:
            draw(data, alpha=alpha)
        assert message in str(caught.value), draw


def test_rolling_refuses_what_is_not_one_test_over_windows():
    with pytest.raises(TypeError, match=r"^frame must be a pandas DataFrame .*, not NoneType$"):
        nlgc.plot.rolling(None)
    with pytest.raises(TypeError, match=r"^table must be a pandas DataFrame .*, not list$"):
        nlgc.plot.pvalue_matrix([])
    # A batch table without --window: twelve different tests, not twelve windows of one.
    with pytest.raises(ValueError, match=r"^the frame has no windows \(no start and end\)"):
        nlgc.plot.rolling(batch_table())
    windows = nlgc.rolling(X, Y, [Q], window=60, step=30).reset_index()
    with pytest.raises(ValueError, match="more than one test"):
        nlgc.plot.rolling(pandas.concat([windows, windows.assign(cause="z")]))


# --out of the command: the rules of every output file the user names (those of the batch).

PNG = b"\x89PNG"


def plot_command(tmp_path, *args):
    table = tmp_path / "t.csv"
    if not table.exists():
        batch_table().to_csv(table, index=False)
    return subprocess.run([sys.executable, "-m", "nlgc", "plot", str(table), *map(str, args)],
                          capture_output=True, cwd=tmp_path, timeout=120)


def test_plot_writes_into_devices_and_fifos_and_never_replaces_them(tmp_path):
    null, full = tmp_path / "null", tmp_path / "full"
    try:  # devices of our own with the numbers of /dev/null and /dev/full: never the machine's
        os.mknod(null, stat.S_IFCHR | 0o666, os.makedev(1, 3))
        os.mknod(full, stat.S_IFCHR | 0o666, os.makedev(1, 7))
    except PermissionError:
        pytest.skip("creating a device needs CAP_MKNOD")
    done = plot_command(tmp_path, "--out", null)
    assert (done.returncode, done.stderr) == (0, b"")
    failed = plot_command(tmp_path, "--out", full)
    assert failed.returncode == 1
    assert failed.stderr.decode() == (f"python3 -m nlgc plot: error: --out {full}: "
                                      "No space left on device\n")
    assert all(stat.S_ISCHR(os.stat(device).st_mode) for device in (null, full))
    fifo = tmp_path / "picture"
    os.mkfifo(fifo)
    received = []
    reader = threading.Thread(target=lambda: received.append(fifo.read_bytes()), daemon=True)
    reader.start()
    done = plot_command(tmp_path, "--out", fifo)
    reader.join(timeout=60)
    assert done.returncode == 0, done.stderr
    assert stat.S_ISFIFO(os.stat(fifo).st_mode) and received[0].startswith(PNG)
    assert sorted(os.listdir(tmp_path)) == ["full", "null", "picture", "t.csv"]


def test_plot_replaces_a_symlinks_target_and_keeps_the_link(tmp_path):
    target = tmp_path / "pictures" / "m.svg"
    target.parent.mkdir()
    target.write_text("old")
    target.chmod(0o640)
    link = tmp_path / "m.svg"
    link.symlink_to(target)
    done = plot_command(tmp_path, "--out", link)
    assert done.returncode == 0, done.stderr
    assert link.is_symlink() and os.readlink(link) == str(target)
    assert target.read_bytes().startswith(b"<?xml")
    assert stat.S_IMODE(target.stat().st_mode) == 0o640
    assert os.listdir(target.parent) == ["m.svg"]


def test_plot_to_standard_output_needs_a_format(tmp_path):
    done = plot_command(tmp_path, "--out", "-", "--format", "png")
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith(PNG) and os.listdir(tmp_path) == ["t.csv"]
    refused = plot_command(tmp_path, "--out", "-")
    assert (refused.returncode, refused.stdout) == (2, b"")
    assert refused.stderr.decode() == (
        "python3 -m nlgc plot: error: --out - (standard output) has no extension to take the "
        "format from: give --format (png, pdf, svg, ...)\n")
    terminal, other = pty.openpty()
    try:
        done = subprocess.run([sys.executable, "-m", "nlgc", "plot", "t.csv", "--out", "-",
                               "--format", "png"], stdout=other, stderr=subprocess.PIPE,
                              cwd=tmp_path, timeout=120)
    finally:
        os.close(other)
        os.close(terminal)
    assert done.returncode == 2 and done.stderr.decode() == (
        "python3 -m nlgc plot: error: --out - is a terminal: redirect standard output to a "
        "file or a pipe\n")


def _plot_refusal(tmp_path, case):
    """(arguments, the message after "error: ", the file that must keep its bytes)."""
    if case == "the table itself":
        table = tmp_path / "t.svg"
        batch_table().to_csv(table, index=False)
        return [table, "--out", table], f"--out {table} is the same file as the input {table}", \
            table
    table, out = tmp_path / "t.csv", tmp_path / "m.png"
    if case == "directory":
        out.mkdir()
        return [table, "--out", out], f"--out {out} is a directory; give a file name", None
    if case == "read-only":
        out.write_bytes(b"kept")
        out.chmod(0o444)
        return [table, "--out", out], f"--out {out} is read-only; it is not replaced", out
    if case == "missing folder":
        missing = tmp_path / "no" / "m.png"
        return [table, "--out", missing], \
            f"--out {missing}: the folder {tmp_path / 'no'} does not exist", None
    assert case == "unknown format"
    return [table, "--out", tmp_path / "m.txt"], \
        f"--out {tmp_path / 'm.txt'}: txt is not a picture format matplotlib writes", None


@pytest.mark.parametrize("case", ["the table itself", "directory", "read-only",
                                  "missing folder", "unknown format"])
def test_plot_refuses_an_output_before_any_work(tmp_path, case):
    batch_table().to_csv(tmp_path / "t.csv", index=False)
    args, message, kept = _plot_refusal(tmp_path, case)
    before = sorted(os.listdir(tmp_path)), kept.read_bytes() if kept else None
    done = subprocess.run([sys.executable, "-m", "nlgc", "plot", *map(str, args)],
                          capture_output=True, text=True, cwd=tmp_path, timeout=120)
    assert done.returncode == 2 and done.stderr.count("\n") == 1
    assert done.stderr.startswith(f"python3 -m nlgc plot: error: {message}")
    assert (sorted(os.listdir(tmp_path)), kept.read_bytes() if kept else None) == before


@pytest.mark.parametrize("alpha", ["nan", "-1", "5"])
def test_the_command_refuses_alpha_outside_the_unit_interval(tmp_path, alpha):
    done = plot_command(tmp_path, "--out", tmp_path / "m.png", "--alpha", alpha)
    assert done.returncode == 2 and not (tmp_path / "m.png").exists()
    assert done.stderr.decode().splitlines()[-1] == (
        "python3 -m nlgc plot: error: argument --alpha: alpha must lie between 0 and 1 (both "
        f"excluded), not {float(alpha):g}")


@pytest.mark.parametrize("stop", ["ctrl-c", "sigterm"])
def test_a_stop_while_saving_leaves_the_old_picture_and_no_temporary_file(tmp_path, monkeypatch,
                                                                          capsys, stop):
    from nlgc import _plot_command
    batch_table().to_csv(tmp_path / "t.csv", index=False)
    out = tmp_path / "m.png"
    out.write_bytes(b"the old picture")

    def stopped_halfway(figure, f, **options):
        f.write(PNG + b" half")
        if stop == "ctrl-c":
            raise KeyboardInterrupt
        os.kill(os.getpid(), signal.SIGTERM)
        time.sleep(30)  # the handler raises before this ends

    monkeypatch.setattr(Figure, "savefig", stopped_halfway)
    handler = signal.getsignal(signal.SIGTERM)
    status = _plot_command.main([str(tmp_path / "t.csv"), "--out", str(out)])
    assert status == (130 if stop == "ctrl-c" else 128 + signal.SIGTERM)
    assert capsys.readouterr().err == ("python3 -m nlgc plot: interrupted\n" if stop == "ctrl-c"
                                       else "python3 -m nlgc plot: stopped by SIGTERM\n")
    assert out.read_bytes() == b"the old picture"
    assert sorted(os.listdir(tmp_path)) == ["m.png", "t.csv"]
    assert signal.getsignal(signal.SIGTERM) is handler
