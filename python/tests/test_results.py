"""The result values (immutable, picklable, readable, flat as a dict or a DataFrame) and the
documentation of every public function."""

import dataclasses
import inspect
import pathlib
import pickle
import re
import site

import pandas as pd
import pytest

import nlgc
from package_support import random_series

# Ordinary data: any warning of the module is a fault.
pytestmark = pytest.mark.filterwarnings("error")

X, Y, Q = random_series(seed=9, count=3, N=100)


def test_results_are_immutable_and_survive_pickling():
    r = nlgc.test(X, Y, [Q])
    with pytest.raises(dataclasses.FrozenInstanceError):
        r.p_T2 = 0.5
    report = nlgc.both_directions(X, Y, [Q])
    assert pickle.loads(pickle.dumps(r)) == r
    assert pickle.loads(pickle.dumps(report)) == report
    assert hash(r) == hash(pickle.loads(pickle.dumps(r)))


def test_the_arrays_of_a_result_are_read_only_too():
    kept = nlgc.test(X, Y, [Q], pvalue=nlgc.Permutation(surrogates=3), keep_surrogates=True)
    for result in (kept, pickle.loads(pickle.dumps(kept))):
        for values in (result.permutation.T2_z, result.permutation.HJ_z):
            with pytest.raises(ValueError, match="read-only"):
                values[0] = 0.0
    # A result made of the caller's arrays freezes its own view of them, not theirs.
    mine = kept.permutation.T2_z.copy()
    made = dataclasses.replace(kept.permutation, T2_z=mine)
    assert not made.T2_z.flags.writeable and mine.flags.writeable
    assert made.T2_z.tobytes() == kept.permutation.T2_z.tobytes()


def test_repr_shows_the_labels_and_p_values():
    r = nlgc.test(pd.Series(X, name="oil"), Y, [Q], transform="ranks")
    text = repr(r)
    assert text.startswith("TestResult(oil -> y given q1, ranks, n=99: ")
    assert f"p_T2={r.p_T2:.6g}" in text and f"p_HJ={r.p_HJ:.6g}" in text
    assert repr(nlgc.both_directions(X, Y, [Q])).count("TestResult(") == 4


def test_the_former_lag_names_still_work_with_a_deprecation_warning():
    r = nlgc.test(X, Y, [Q], lags={"cause": 2, "effect": 3})
    with pytest.warns(DeprecationWarning, match=r"^lags\['x'\] is deprecated .*use lags\['cause'\]$"):
        old = nlgc.test(X, Y, [Q], lags={"x": 2, "effect": 3})
    assert old == r
    with pytest.warns(DeprecationWarning) as caught:
        assert (r.lags.x, r.lags.y) == (2, 3)
    assert [str(w.message) for w in caught] == [
        "Lags.x is deprecated and will be removed in the next release; use Lags.cause",
        "Lags.y is deprecated and will be removed in the next release; use Lags.effect"]
    # The warning points at the line that used the old name, not into the package.
    assert all(w.filename == __file__ for w in caught)
    with pytest.raises(ValueError, match=r"^lags has both 'y' and 'effect'; give only 'effect'$"):
        nlgc.test(X, Y, lags={"y": 2, "effect": 2})


def test_as_dict_is_flat_and_to_frame_has_one_row_per_run():
    r = nlgc.test(X, Y, [Q, Q[::-1]], lags={"cause": 2, "conditioning": [1, 3]})
    row = r.as_dict()
    assert list(row)[:7] == ["cause", "effect", "conditioning", "transform", "lag_cause", "lag_effect",
                             "lag_conditioning"]
    assert (row["lag_cause"], row["lag_effect"], row["lag_conditioning"]) == (2, 1, (1, 3))
    assert row["p_T2"] == r.p_T2 and row["perm_p_T2"] is None and row["flags"] == ()
    plain = (str, int, float, tuple, type(None))
    assert all(isinstance(value, plain) for value in row.values())

    frame = nlgc.both_directions(X, Y, [Q]).to_frame()
    assert list(frame.columns) == list(row)
    assert list(frame["transform"]) == ["standardise", "ranks", "standardise", "ranks"]
    assert list(frame["cause"]) == ["x", "x", "y", "y"]


def test_standardize_is_the_same_transform():
    r = nlgc.test(X, Y, [Q], transform="standardize")
    assert r == nlgc.test(X, Y, [Q]) and r.transform == "standardise"


def test_summary_shows_the_hypothesis_the_settings_and_both_statistics():
    plain = nlgc.test(pd.Series(X, name="oil"), Y, [Q], lags={"cause": 2}).summary()
    assert "Null hypothesis:      oil does not Granger-cause y given q1\n" in plain
    assert "Lags:                 oil 2, y 1, q1 1\n" in plain
    rows = [line.split() for line in plain.splitlines() if line[:2] in ("T2", "HJ")]
    r = nlgc.test(X, Y, [Q], lags={"cause": 2})
    assert rows == [["T2", f"{r.T2:.4g}", f"{r.T2_z:.4g}", f"{r.p_T2:.4g}"],
                    ["HJ", f"{r.HJ:.4g}", f"{r.HJ_z:.4g}", f"{r.p_HJ:.4g}"]]
    assert "permutation" not in plain.lower()
    assert max(len(line) for line in plain.splitlines()) <= 78

    permuted = nlgc.test(X, Y, [Q], pvalue=nlgc.Permutation(surrogates=9, seed=4))
    text = permuted.summary()
    assert f"{permuted.permutation.p_T2:.4g}" == [
        line.split() for line in text.splitlines() if line.startswith("T2")][0][-1]
    p = permuted.permutation
    assert (f"Permutation p-values of 9 surrogates, adaptive neighbourhood of 5 neighbours, "
            f"{p.neighbours_used} used (R² {p.r_squared:.3f}), seed 4.") in text


def test_summary_notes_the_flags_in_the_warnings_words():
    with pytest.warns(RuntimeWarning):
        text = nlgc.test(X, Y, [X.copy()]).summary()
    assert ("series x and q1 hold identical values; results that involve both are not "
            "meaningful.") in text


PUBLIC_FUNCTIONS = [nlgc.test, nlgc.both_directions, nlgc.surrogate_statistics,
                    nlgc.summarise_surrogates, nlgc.default_bandwidths,
                    nlgc.default_variance_lags, nlgc.BothDirections.lines,
                    nlgc.BothDirections.to_frame, nlgc.TestResult.as_dict, nlgc.Permutation]


@pytest.mark.parametrize("function", PUBLIC_FUNCTIONS, ids=lambda f: f.__qualname__)
def test_docstrings_explain_every_argument(function):
    doc = inspect.getdoc(function)
    assert doc
    for name in inspect.signature(function).parameters:
        if name != "self":
            assert re.search(rf"\b{name}\b", doc), f"{function.__qualname__}: {name}"


def test_help_of_test_states_the_default_bandwidth_rule():
    doc = inspect.getdoc(nlgc.test)
    assert "2.4 * N**r with r = -2 / (d + 8)" in doc
    assert "4.0 * N**s with" in doc and "s = -1 / (d + 3)" in doc
    assert "floor(N ** (1/4))" in doc


def test_version_and_default_bandwidths():
    assert re.fullmatch(r"0\.\d+\.\d+", nlgc.__version__)
    # The programs' bandwidth for N = 1000 with one conditioning series (README: 0.758947).
    assert f"{nlgc.default_bandwidths(1000, 4).test:.6f}" == "0.758947"
    r = nlgc.test(X, Y, [Q], lags={"cause": 2})
    assert (r.d, r.bandwidth, r.sharpening_bandwidth) == (5, *nlgc.default_bandwidths(100, 5))
    assert r.variance_lags == nlgc.default_variance_lags(100) == 3


# Calls as a user's code writes them, and whether a type checker must let each through: the
# annotations of the package's .py files are what mypy reads.
TYPED_CALLS = [
    ("nlgc.test(x, [1.0, 2.0], frame)", True),
    ("nlgc.test(pd.Series(x), x, [x, pd.Series(x)], lags={'cause': 2, 'conditioning': [1]})", True),
    ("nlgc.rolling(x, x, frame, window=3, step=2, transform='ranks')", True),
    ("nlgc.both_directions(x, x, [x], bandwidth=1.0)", True),
    ("nlgc.surrogate_statistics(x, x, (), first=0, count=1, pvalue=nlgc.Permutation())", True),
    ("nlgc.summarise_surrogates(nlgc.test(x, x), x, x, nlgc.Permutation(9))", True),
    ("nlgc.example(as_frame=True).columns", True),
    ("nlgc.example()['x'].sum()", True),
    ("nlgc.test(x, x, lags='2')", False),
    ("nlgc.test(x, x, surogates=3)", False),
    ("nlgc.test(x, x, surrogates=99)", False),
    ("nlgc.test(x, x).p_T3", False),
    ("nlgc.both_directions(x, x, lags=2)", False),
    ("nlgc.surrogate_statistics(x, x, first=0)", False),
]


def test_type_checkers_see_the_signatures_of_the_public_functions(tmp_path, monkeypatch):
    api = pytest.importorskip("mypy.api")
    lines = ["import numpy as np", "import pandas as pd", "import nlgc",
             "x = np.zeros(10)", "frame = pd.DataFrame({'q': x})"]
    first = len(lines) + 1
    lines += [call for call, _ in TYPED_CALLS]
    script = tmp_path / "calls.py"
    script.write_text("\n".join(lines) + "\n")
    # The package under test: installed, mypy finds it beside the interpreter; else (the
    # build tree, through PYTHONPATH) it is pointed there.
    folder = pathlib.Path(nlgc.__file__).parent.parent
    if str(folder) not in site.getsitepackages():
        monkeypatch.setenv("MYPYPATH", str(folder))
    out, err, _ = api.run(["--strict", "--no-incremental", "--cache-dir", str(tmp_path / "c"),
                           "--no-error-summary", str(script)])
    flagged = {int(m.group(1)) for m in re.finditer(r"calls\.py:(\d+): error", out)}
    assert not err
    for number, (call, allowed) in enumerate(TYPED_CALLS, first):
        assert (number not in flagged) == allowed, (call, out)
    assert flagged <= set(range(first, first + len(TYPED_CALLS))), out
