"""The linear F-test: the bivariate case against statsmodels' own Granger test, the
conditional case against the F statistic written out from the two residual sums of squares,
and the inputs it refuses."""

import numpy as np
import pytest
from scipy import stats

from studies.size_power import processes
from studies.size_power.linear_test import linear_granger_f


@pytest.fixture(scope="module")
def series():
    s = processes.simulate(processes.process("common_driver_0.4"), 300, [5])
    return {name: values[0] for name, values in s.items()}


def test_bivariate_case_equals_statsmodels_granger_test(series):
    from statsmodels.tsa.stattools import grangercausalitytests
    F, p = linear_granger_f(series["x"], series["y"])
    data = np.column_stack([series["y"], series["x"]])  # the second column causing the first
    # No verbose=: statsmodels 0.15 has none (before 0.14 it prints, into pytest's capture).
    F_sm, p_sm, _, _ = grangercausalitytests(data, maxlag=[1])[1][0]["ssr_ftest"]
    assert F == pytest.approx(F_sm, rel=1e-10) and p == pytest.approx(p_sm, rel=1e-10)


@pytest.mark.parametrize("conditioning", [["q"], ["q", "y_again"]], ids=["q", "q and more"])
def test_conditional_case_equals_the_residual_sums_of_squares(series, conditioning):
    rng = np.random.default_rng(3)
    extra = {"q": series["q"], "y_again": rng.standard_normal(300)}
    cond = [extra[name] for name in conditioning]
    n = 299
    small = np.column_stack([np.ones(n), series["y"][:-1]] + [c[:-1] for c in cond])
    large = np.column_stack([small, series["x"][:-1]])
    lead = series["y"][1:]

    def rss(X):
        beta = np.linalg.lstsq(X, lead, rcond=None)[0]
        return float(np.sum((lead - X @ beta) ** 2))

    df = n - large.shape[1]
    F_expected = (rss(small) - rss(large)) / (rss(large) / df)
    F, p = linear_granger_f(series["x"], series["y"], cond)
    assert F == pytest.approx(F_expected, rel=1e-9)
    assert p == pytest.approx(stats.f.sf(F_expected, 1, df), rel=1e-9)


@pytest.mark.parametrize("args, message", [
    ((np.zeros(10), np.zeros(9)), r"effect: shape \(9,\), but the cause has \(10,\)"),
    ((np.zeros(10), np.zeros(10), [np.zeros(11)]), "conditioning: shape"),
    ((np.zeros((2, 5)), np.zeros((2, 5))), "one-dimensional"),
    ((np.zeros(5), np.zeros(5), [np.zeros(5)]), "5 values are too few for an F-test with 4"),
])
def test_refused_inputs(args, message):
    with pytest.raises(ValueError, match=message):
        linear_granger_f(*args)
