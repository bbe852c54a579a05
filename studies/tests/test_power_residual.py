"""The residual statistics of studies.power.residual: HSIC against a literal double loop, the
residual operators against what they must remove, the kernel-residual shortcut against its
trace, and the permutation p-value against worked examples."""

import itertools

import numpy as np
import pytest

from studies.power import residual


def literal_hsic(a, b, width=1.0, window=1):
    n = len(a)

    def gram(v):
        pairs = itertools.combinations(range(n), 2)
        m = width * float(np.median([abs(v[i] - v[j]) for i, j in pairs]))
        return [[np.exp(-(v[i] - v[j]) ** 2 / (2 * m * m)) for j in range(n)] for i in range(n)]

    K, L = gram(a), gram(b)
    row = [sum(L[i]) / n for i in range(n)]
    everything = sum(row) / n
    total = 0.0
    for i in range(n):
        for j in range(n):
            if i == j or abs(i - j) >= window:
                total += K[i][j] * (L[i][j] - row[i] - row[j] + everything)
    return total / (n * n)


@pytest.mark.parametrize("width, window", [(1.0, 1), (2.0, 1), (1.0, 4)])
def test_hsic_equals_the_literal_double_loop(width, window):
    rng = np.random.default_rng(3)
    A = rng.normal(size=(3, 17))
    b = A[0] ** 2 + rng.normal(size=17)  # dependent on the first row only
    found = residual.hsic_windowed(A, b, width, window)
    expected = [literal_hsic(a, b, width, window) for a in A]
    assert found == pytest.approx(expected, rel=1e-12, abs=1e-15)
    if window == 1:
        assert found == pytest.approx(residual.hsic_all(A, b, width), rel=1e-12)


@pytest.mark.parametrize("smoother, removes", [
    ("nw", "constant"), ("ll", "linear"), ("ols", "linear"), ("lnw", "linear"),
    ("nw_apart", "constant"), ("lnw_apart", "linear"), ("none", "nothing"),
])
def test_residual_operators_remove_what_they_fit(smoother, removes):
    rng = np.random.default_rng(5)
    Z = rng.normal(size=(40, 2))
    A = residual.residual_operator(Z, 0.8, smoother)
    constant = np.full(40, 3.0)
    linear = 1.5 + 2.0 * Z[:, 0] - 0.5 * Z[:, 1]
    if removes == "nothing":
        assert np.array_equal(A @ linear, linear)
        return
    # 1e-6: the local linear fit's ridge of 1e-8 against the small weight sums of outlying
    # points.
    assert np.allclose(A @ constant, 0.0, atol=1e-6)
    if removes == "linear":
        assert np.allclose(A @ linear, 0.0, atol=1e-6)
    else:
        assert not np.allclose(A @ linear, 0.0, atol=1e-3)  # a local mean leaves a slope


def test_nadaraya_watson_leaves_out_the_point_and_its_window():
    Z = np.random.default_rng(1).normal(size=(30, 2))
    S = residual.nadaraya_watson(Z, 1.0)
    assert np.all(np.diag(S) == 0.0) and np.allclose(S.sum(axis=1), 1.0)
    apart = residual.nadaraya_watson_apart(Z, 1.0, 3)
    steps = np.abs(np.arange(30)[:, None] - np.arange(30)[None, :])
    assert np.all(apart[steps < 3] == 0.0) and np.allclose(apart.sum(axis=1), 1.0)


def test_kernel_residual_shortcut_equals_the_trace():
    # kcr sums K o (R R L R R) / n: equal to trace(R K R R L R) / n for a symmetric R.
    rng = np.random.default_rng(2)
    n = 25
    Z, X, Y = rng.normal(size=(n, 2)), rng.normal(size=n), rng.normal(size=n)
    R = residual.LAMBDA * np.linalg.inv(residual.gaussian_weights(Z, 0.9)
                                        + residual.LAMBDA * np.eye(n))
    K, L = residual.gaussian_gram(X), residual.gaussian_gram(Y)
    RR = R @ R
    assert float((K * (RR @ L @ RR)).sum()) / n == pytest.approx(
        float(np.trace(R @ K @ R @ R @ L @ R)) / n, rel=1e-10)


@pytest.mark.parametrize("statistics, expected", [
    ([5.0, 1.0, 2.0, 3.0], 0.25),  # the observed largest: 1 / (B + 1)
    ([2.0, 1.0, 2.0, 3.0], 0.75),  # a tie counts against rejection
    ([np.nan, 1.0, 2.0, 3.0], 1.0),  # an undefined observed value: never a rejection
    ([2.0, np.nan, 1.0, 3.0], 0.5),  # an undefined surrogate: the least extreme
], ids=["largest", "tie", "nan-observed", "nan-surrogate"])
def test_permutation_pvalue_worked_examples(statistics, expected):
    assert residual.pvalue(np.array(statistics)) == expected
