"""The pictures: each function draws the axes it should on small data and returns a Figure;
the command line writes the matrix of a batch's table; the docs' script draws every figure
from the example series."""

import pathlib
import subprocess
import sys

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
    assert [a.get_title() for a in panels] == ["T2, lags x=1, y=1", "HJ, lags x=1, y=1",
                                               "T2, lags x=2, y=2", "HJ, lags x=2, y=2"]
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
    for name in ("rolling", "pvalue_matrix", "surrogates"):
        assert (tmp_path / f"{name}.png").read_bytes().startswith(b"\x89PNG"), name
