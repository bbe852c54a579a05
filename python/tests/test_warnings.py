"""Degenerate data: a RuntimeWarning in the programs' words, the flag in the result, and the
result still returned."""

import warnings

import numpy as np
import pytest

import nlgc

N = 80
X, Y, Q = np.random.default_rng(11).standard_normal((3, N))
MEANINGLESS = "; results that involve it are not meaningful."

CASES = [
    ("constant", np.full(N, 2.5), "no_variance:q1",
     "series q1 has no variance that double precision can resolve" + MEANINGLESS),
    ("offset beside a small spread", 1e8 + np.arange(N) % 10 / 10, "no_variance:q1",
     "series q1 has no variance that double precision can resolve" + MEANINGLESS),
    ("nan", np.where(np.arange(N) == 5, np.nan, Q), "not_finite:q1",
     "series q1 holds an inf or nan value" + MEANINGLESS),
    ("huge", Q * 1e200, "too_large:q1",
     "series q1 has values too large for double precision to take their variance" + MEANINGLESS),
    ("a copy of x", X.copy(), "identical:x,q1",
     "series x and q1 hold identical values; results that involve both are not meaningful."),
]


@pytest.mark.parametrize("q, flag, message", [case[1:] for case in CASES],
                         ids=[case[0] for case in CASES])
def test_degenerate_series_warn_and_the_result_comes_back(q, flag, message):
    with pytest.warns(RuntimeWarning) as caught:
        r = nlgc.test(X, Y, [q])
    assert message in [str(w.message) for w in caught]
    assert flag in r.flags and r.n == N - 1
    assert caught[0].filename == __file__  # the warning points at the caller's line


def test_both_directions_warns_of_each_condition_once():
    with pytest.warns(RuntimeWarning) as caught:
        report = nlgc.both_directions(X, Y, [np.zeros(N), Y.copy()])
    assert [str(w.message) for w in caught if str(w.message).startswith("series")] == [
        "series q1 has no variance that double precision can resolve" + MEANINGLESS,
        "series y and q2 hold identical values; results that involve both are not meaningful.",
    ]
    assert all("no_variance:q1" in r.flags for r in report)


def test_too_few_observations_warn_of_the_variances():
    with pytest.warns(RuntimeWarning) as caught:
        r = nlgc.test([1.0, 3.0, 2.0, 5.0], [2.0, 1.0, 4.0, 3.0])
    assert "T2_variance_unreliable" in r.flags
    assert ("the long-run variance of T2 is not positive or lies within its rounding error "
            "(too few observations?); T2_z and p_T2 are not meaningful.") in [
        str(w.message) for w in caught]


def test_ordinary_data_give_no_warning_and_no_flags():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert nlgc.test(X, Y, [Q]).flags == ()
