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


def literal_autocorrelation(values) -> float:
    """sum_{t>=1} (s_t - m)(s_{t-1} - m) / sum_t (s_t - m)^2, one rounding per operation."""
    s = [float(v) for v in values]
    mean = 0.0
    for v in s:
        mean += v
    mean /= len(s)
    numerator = denominator = 0.0
    for t in range(1, len(s)):
        numerator += (s[t] - mean) * (s[t - 1] - mean)
    for v in s:
        denominator += (v - mean) * (v - mean)
    return numerator / denominator


NEARLY_INTEGRATED = (": permutation p-values on its levels may reject too often or find nothing; "
                     "consider testing its first differences (transform=\"differences\").")


def test_a_nearly_integrated_series_warns_with_its_numbers():
    x, y, steps = np.random.default_rng(12).standard_normal((3, 400))
    walk = np.cumsum(steps)
    with pytest.warns(RuntimeWarning) as caught:
        r = nlgc.test(x, y, [walk])
    # The test uses the present values of observations 0 .. N-2.
    rho = literal_autocorrelation(walk[:-1])
    size = 399 * (1 - rho) / (1 + rho)
    assert rho > 0.95
    message = (f"series q1 is nearly integrated (lag-1 autocorrelation {rho:.3f}, effective "
               f"sample size {size:.0f} of 399)" + NEARLY_INTEGRATED)
    assert [str(w.message) for w in caught] == [message]
    assert caught[0].filename == __file__
    assert r.flags == ("persistent:q1",)
    assert r.autocorrelation[2] == rho and r.effective_size[2] == pytest.approx(size, rel=1e-15)
    assert message in r.summary()
    # Four runs, one warning; the numbers stay meaningful.
    with pytest.warns(RuntimeWarning) as caught:
        report = nlgc.both_directions(x, y, [walk])
    assert [str(w.message) for w in caught] == [message]
    assert all(run.flags == ("persistent:q1",) and np.isfinite(run.p_T2) for run in report)


@pytest.mark.parametrize("h, persistent", [(29, False), (30, True), (31, True)])
def test_persistent_from_an_autocorrelation_of_0_95(h, persistent):
    # h zeros then h ones (and a last value no observation's present holds): the sums are
    # exact, rho = 1 - 3 / (2h), 0.95 at h = 30.
    step = np.r_[np.zeros(h), np.ones(h), 7.0]
    x, y = np.random.default_rng(h).standard_normal((2, 2 * h + 1))
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        r = nlgc.test(x, y, [step])
    assert r.autocorrelation[2] == (2 * h - 3) / (2 * h)
    assert ("persistent:q1" in r.flags) == persistent
    assert any("nearly integrated" in str(w.message) for w in caught) == persistent


def test_a_constant_series_has_no_autocorrelation():
    with pytest.warns(RuntimeWarning):
        r = nlgc.test(X, Y, [np.full(N, 2.5)])
    assert np.isnan(r.autocorrelation[2]) and np.isnan(r.effective_size[2])
    assert r.autocorrelation[0] == literal_autocorrelation(X[:-1])
