"""nlgc.network: every ordered pair of a frame's series, each test the same as nlgc.test on
that pair bit for bit, the graph's p-values adjusted over the pairs, its matrix, its picture
and its command."""

import itertools
import math
import subprocess
import sys

import numpy as np
import pandas
import pytest

import nlgc

pytest.importorskip("statsmodels")

RESULT_FIELDS = ("n", "d", "bandwidth", "sharpening_bandwidth", "variance_lags",
                 "T2", "T2_z", "p_T2", "HJ", "HJ_z", "p_HJ")
PERMUTATION_FIELDS = ("p_T2", "p_HJ", "T2_mean", "T2_sd", "HJ_mean", "HJ_sd")


@pytest.fixture(scope="module")
def frame():
    """Four series of 150 values; a drives b through its square, c drives a."""
    rng = np.random.default_rng(7)
    e = rng.standard_normal((4, 150))
    a, b, c, d = np.zeros((4, 150))
    for t in range(1, 150):
        c[t] = 0.5 * c[t - 1] + e[2, t]
        a[t] = 0.3 * a[t - 1] + 0.6 * c[t - 1] + e[0, t]
        b[t] = 0.2 * b[t - 1] + 0.9 * (a[t - 1] ** 2 - 1) + 0.5 * e[1, t]
        d[t] = 0.5 * d[t - 1] + e[3, t]
    return pandas.DataFrame({"a": a, "b": b, "c": c, "d": d})


def expected_conditioning(conditioning, cause, effect, names):
    if conditioning == "all":
        return [n for n in names if n not in (cause, effect)]
    if conditioning == "none":
        return []
    return [n for n in conditioning if n not in (cause, effect)]


@pytest.mark.parametrize("conditioning, options", [
    ("all", dict(lags=1)),
    ("none", dict(lags={"cause": np.int64(2), "effect": 1}, transform="ranks")),
    (["d", "a"], dict(lags={"cause": 1, "effect": 2, "conditioning": 2}, bandwidth=0.9)),
])
def test_every_pair_is_nlgc_test_on_that_pair_bit_for_bit(frame, conditioning, options):
    result = nlgc.network(frame, conditioning=conditioning, cores=2, **options)
    names = list(frame.columns)
    assert list(zip(result.table["cause"], result.table["effect"])) == list(
        itertools.permutations(names, 2))
    for _, row in result.table.iterrows():
        given = expected_conditioning(conditioning, row["cause"], row["effect"], names)
        assert row["conditioning"] == ";".join(given)
        alone = nlgc.test(frame[row["cause"]], frame[row["effect"]], [frame[g] for g in given],
                          **options)
        for field in RESULT_FIELDS:
            assert row[field] == getattr(alone, field), (row["cause"], row["effect"], field)
        assert row["flags"] == ";".join(alone.flags)
    assert result.names == tuple(names)
    assert result.conditioning == (conditioning if isinstance(conditioning, str)
                                   else tuple(conditioning))


def test_permutation_p_values_are_those_of_nlgc_test(frame):
    settings = nlgc.Permutation(surrogates=9, neighbours=3, seed=11)
    small = frame[["a", "b", "c"]]
    result = nlgc.network(small, pvalue=settings, adjust=None)
    assert result.pvalue == "permutation"
    for _, row in result.table.iterrows():
        given = [n for n in small.columns if n not in (row["cause"], row["effect"])]
        alone = nlgc.test(small[row["cause"]], small[row["effect"]], [small[g] for g in given],
                          pvalue=settings)
        for field in PERMUTATION_FIELDS:
            assert row["perm_" + field] == getattr(alone.permutation, field)
        assert row["pvalue"] == alone.permutation.p_T2  # the graph's: permutation, unadjusted


def benjamini_hochberg(p):
    """The step-up adjustment, literally: min over j >= i of m p_(j) / j, capped at 1."""
    m = len(p)
    order = sorted(range(m), key=lambda i: p[i])
    adjusted = [0.0] * m
    for rank, i in enumerate(order, 1):
        adjusted[i] = min(1.0, min(m * p[j] / r for r, j in enumerate(order, 1) if r >= rank))
    return adjusted


def holm(p):
    """The step-down adjustment, literally: max over j <= i of (m - j + 1) p_(j), capped."""
    m = len(p)
    order = sorted(range(m), key=lambda i: p[i])
    adjusted = [0.0] * m
    for rank, i in enumerate(order, 1):
        adjusted[i] = min(1.0, max((m - r + 1) * p[j] for r, j in enumerate(order, 1)
                                   if r <= rank))
    return adjusted


@pytest.mark.parametrize("adjust, statistic, reference", [
    ("fdr_bh", "T2", benjamini_hochberg),
    ("holm", "HJ", holm),
    (None, "T2", lambda p: p),
])
def test_graph_p_values_are_adjusted_over_every_pair_and_fill_the_matrix(
        frame, adjust, statistic, reference):
    result = nlgc.network(frame, adjust=adjust, statistic=statistic)
    raw = list(result.table[f"p_{statistic}"])
    assert list(result.table["pvalue"]) == pytest.approx(reference(raw), rel=1e-12, abs=0)
    assert result.adjust == adjust and result.statistic == statistic
    matrix = result.pvalues
    assert list(matrix.index) == list(matrix.columns) == list(frame.columns)
    assert (matrix.index.name, matrix.columns.name) == ("cause", "effect")
    assert np.isnan(np.diag(matrix.to_numpy())).all()
    for _, row in result.table.iterrows():
        assert matrix.loc[row["cause"], row["effect"]] == row["pvalue"]
    assert result.matrix("T2_z").loc["a", "b"] == result.table["T2_z"].iloc[0]
    below = result.edges(0.05)
    assert list(below["pvalue"]) == sorted(p for p in result.table["pvalue"] if p < 0.05)
    assert repr(result) == (f"NetworkResult(4 series: a, b, c, d; 12 pairs, {len(below)} below "
                            f"0.05 in asymptotic p-values of {statistic}, "
                            f"{adjust or 'unadjusted'})")


def test_the_strong_links_are_found(frame):
    links = nlgc.network(frame).edges(0.01)
    assert {("a", "b"), ("c", "a")} <= set(zip(links["cause"], links["effect"]))
    assert not any("d" in pair for pair in zip(links["cause"], links["effect"]))


def test_a_failed_pair_is_nan_in_the_matrix_and_listed():
    rng = np.random.default_rng(0)
    frame = pandas.DataFrame(rng.standard_normal((60, 3)), columns=list("abc"))
    frame.loc[2:58, "c"] = np.nan  # one complete observation with a and c together
    result = nlgc.network(frame, missing="drop", conditioning="none")
    assert set(zip(result.failed["cause"], result.failed["effect"])) == {("a", "c"), ("b", "c")}
    assert result.failed["error"].str.contains("complete observation").all()
    assert math.isnan(result.pvalues.loc["a", "c"])
    # The family of the adjustment is the tests that gave a p-value.
    ran = result.table[result.table["error"].isna()]
    assert list(ran["pvalue"]) == pytest.approx(benjamini_hochberg(list(ran["p_T2"])))


@pytest.mark.parametrize("frame_of, options, error, message", [
    (lambda f: f.to_numpy(), {}, TypeError, "frame must be a pandas DataFrame"),
    (lambda f: f[["a"]], {}, ValueError, "at least two columns, not 1"),
    (lambda f: f, dict(columns=["a"]), ValueError, "at least two columns, not 1"),
    (lambda f: f, dict(columns="ab"), TypeError, "columns is a list of column names"),
    (lambda f: f, dict(columns=["a", "z"]), ValueError, r"columns: no column named 'z'"),
    (lambda f: f, dict(conditioning=["q"]), ValueError,
     r"conditioning: no column named 'q' \(columns: a, b, c, d\)"),
    (lambda f: f, dict(conditioning="others"), ValueError,
     "conditioning must be 'all', 'none' or a list"),
    (lambda f: f, dict(conditioning=["c", "c"]), ValueError, "names column c twice"),
    (lambda f: f, dict(conditioning=3), TypeError, "conditioning must be 'all', 'none'"),
    (lambda f: f, dict(lags={"conditioning": [1, 2]}), ValueError,
     "must be one int in a network"),
    (lambda f: f, dict(lags=1.5), TypeError, "lags must be an int or a dict"),
    (lambda f: f, dict(statistic="T3"), ValueError, "statistic must be 'T2' or 'HJ'"),
    (lambda f: f, dict(adjust="bonferroni"), ValueError, "adjust must be 'fdr_bh', 'holm'"),
    (lambda f: f, dict(pvalue="exact"), ValueError, "pvalue must be 'asymptotic'"),
    (lambda f: f, dict(transform="logs"), ValueError,
     "transform must be 'standardise', 'ranks', 'none' or 'differences', not 'logs'"),
    (lambda f: f.assign(c=["w"] * len(f)), {}, ValueError, "column c, row 0: 'w' is not a number"),
])
def test_bad_input_is_refused_in_one_line(frame, frame_of, options, error, message):
    with pytest.raises(error, match=message) as caught:
        nlgc.network(frame_of(frame), **options)
    assert "\n" not in str(caught.value)


def test_a_text_column_outside_the_tests_is_left_alone(frame):
    words = frame.assign(note=["w"] * len(frame))
    result = nlgc.network(words, columns=["a", "b"], conditioning=["c"])
    assert list(result.table["conditioning"]) == ["c", "c"]


# The picture and the command.

matplotlib = pytest.importorskip("matplotlib")


def arrows(figure):
    from matplotlib.patches import FancyArrowPatch
    return [p for p in figure.axes[0].patches if isinstance(p, FancyArrowPatch)]


def test_the_graph_draws_an_arrow_per_link_below_alpha_wider_for_larger_statistics(frame):
    result = nlgc.network(frame)
    links = result.edges(0.05)
    assert len(links) >= 2
    figure = nlgc.plot.network(result)
    drawn = arrows(figure)
    assert len(drawn) == len(links)
    widths = [a.get_linewidth() for a in drawn]
    order = np.argsort(links["T2_z"].to_numpy())
    assert widths[order[0]] < widths[order[-1]]
    texts = [t.get_text() for t in figure.axes[0].texts]
    assert texts[:4] == list(frame.columns)
    assert figure.axes[0].get_title().startswith(f"{len(links)} of 12 links below 0.05, each given")
    nothing = nlgc.plot.network(nlgc.network(frame[["a", "d"]]), alpha=1e-9)
    assert arrows(nothing) == []
    assert "no link below 1e-09" in [t.get_text() for t in nothing.axes[0].texts]


@pytest.mark.parametrize("result, alpha, error", [
    (pandas.DataFrame(), 0.05, TypeError),
    (None, 0.05, TypeError),
])
def test_the_graph_refuses_what_is_not_a_network(result, alpha, error):
    with pytest.raises(error, match="must be an nlgc.NetworkResult"):
        nlgc.plot.network(result, alpha=alpha)


def test_the_graph_checks_alpha_as_the_other_pictures(frame):
    result = nlgc.network(frame[["a", "b"]])
    with pytest.raises(ValueError, match="alpha must lie between 0 and 1"):
        nlgc.plot.network(result, alpha=1.0)


def network_command(*args, cwd):
    return subprocess.run([sys.executable, "-m", "nlgc", "network", *map(str, args)],
                          capture_output=True, text=True, cwd=cwd, timeout=300)


def test_the_command_writes_the_table_and_the_picture_of_the_function(frame, tmp_path):
    frame.to_csv(tmp_path / "data.csv", index=False)
    done = network_command("data.csv", "--out", "net.csv", "--plot", "net.png", "--quiet",
                           "--condition", "none", "--jobs", "2", cwd=tmp_path)
    assert (done.returncode, done.stdout, done.stderr) == (0, "", "")
    written = pandas.read_csv(tmp_path / "net.csv", **nlgc.batch.exact_read_csv_arguments())
    reference = nlgc.network(frame, conditioning="none")  # the CSV holds the same doubles
    assert list(written.columns) == list(reference.table.columns)
    for column in ("T2_z", "p_T2", "p_HJ", "pvalue"):
        assert list(written[column]) == list(reference.table[column])
    assert (tmp_path / "net.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_the_command_exits_as_the_batch(tmp_path):
    rng = np.random.default_rng(0)
    frame = pandas.DataFrame(rng.standard_normal((60, 3)), columns=list("abc"))
    frame.loc[2:58, "c"] = np.nan
    frame.to_csv(tmp_path / "data.csv", index=False)
    cases = [
        # Tests that failed: the table is written, with their errors.
        (["--missing", "drop", "--condition", "none", "--out", "t.csv", "--quiet"], 3,
         "2 failed (see the error column)"),
        # Refused before any work, as the batch's --out.
        (["--plot", "data.csv"], 2, "--plot data.csv is the same file as the input data.csv"),
        (["--out", "same.png", "--plot", "same.png"], 2,
         "--plot same.png is the same file as --out same.png"),
        (["--out", "t.csv", "--plot", "graph.xyz"], 2, "xyz is not a picture format"),
        (["--out", "t.csv", "--plot", "-"], 2, "give --plot-format"),
        (["--out", str(tmp_path)], 2, "is a directory"),
        (["--out", "t.csv", "--plot", "t.csv.journal"], 2,
         "--plot t.csv.journal is the same file as the journal t.csv.journal"),
        (["--resume"], 2, "--resume needs --out (or --journal)"),
        (["--lags", "0"], 2, "lags '0' is not N or CAUSE/EFFECT/CONDITIONING"),
        # Errors of the data or the plan.
        (["--columns", "a,z"], 1, "columns: no column named 'z'"),
        (["--missing", "refuse"], 1, None),  # blank cells without drop: column c is refused
    ]
    for args, status, message in cases:
        done = network_command("data.csv", *args, cwd=tmp_path)
        assert done.returncode == status, (args, done.stderr)
        last = done.stderr.splitlines()[-1]
        assert last.startswith("python3 -m nlgc network: error: ") or status == 3, last
        if message:
            assert message in last, (args, done.stderr)
    table = pandas.read_csv(tmp_path / "t.csv")
    assert table["error"].notna().sum() == 2


def test_the_command_resumes_from_its_journal_to_the_same_bytes(frame, tmp_path):
    frame[["a", "b", "c"]].to_csv(tmp_path / "data.csv", index=False)
    whole = network_command("data.csv", "--out", "whole.csv", "--quiet", cwd=tmp_path)
    assert whole.returncode == 0
    journal = (tmp_path / "whole.csv.journal").read_text().splitlines(keepends=True)
    assert len(journal) == 1 + 6  # its header, then a line per test
    (tmp_path / "cut.csv.journal").write_text("".join(journal[:3]))  # two tests finished
    resumed = network_command("data.csv", "--out", "cut.csv", "--resume", cwd=tmp_path)
    assert resumed.returncode == 0, resumed.stderr
    assert "(3 of 6 tests)" in resumed.stderr  # the progress of the four that ran
    assert (tmp_path / "cut.csv").read_bytes() == (tmp_path / "whole.csv").read_bytes()
    assert len((tmp_path / "cut.csv.journal").read_text().splitlines()) == 7


def test_the_module_lists_the_command():
    done = subprocess.run([sys.executable, "-m", "nlgc", "network", "--help"],
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0 and "--plot PICTURE" in done.stdout
    listed = subprocess.run([sys.executable, "-m", "nlgc", "--help"], capture_output=True,
                            text=True, timeout=60)
    assert "python3 -m nlgc network" in listed.stdout
