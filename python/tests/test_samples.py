"""nlgc.test_on_samples: the Granger test is the test on its own embedding, bit for bit, on
generated inputs (lags above 1, every transform, dropped observations, surrogates); the forms
of the column blocks; the refusals; the flags by column."""

import dataclasses
import math
import warnings

import numpy as np
import pytest

import nlgc
from package_support import random_series

_COMPUTED = ("n", "d", "bandwidth", "sharpening_bandwidth", "variance_lags", "T2", "T2_z",
             "p_T2", "HJ", "HJ_z", "p_HJ", "dropped")


def same_bits(a, b):
    return (math.isnan(a) and math.isnan(b)) or np.float64(a).tobytes() == np.float64(b).tobytes()


def window(series, L, n, m):
    """Lag m (m = -1: the lead) of observations 0 .. n-1, observation i at time L - 1 + i."""
    return np.array([series[L - 1 + i - m] for i in range(n)])


def embedding(x, y, conditioning, lags):
    """The columns of the Granger test as its docs describe them, written out apart from the
    library: the cause's lags, the lead, then the effect's lags and each conditioning series'."""
    L = max([lags["cause"], lags["effect"], *lags["conditioning"]])
    n = len(x) - L
    X = [window(x, L, n, m) for m in range(lags["cause"])]
    Y = window(y, L, n, -1)
    Z = [window(y, L, n, m) for m in range(lags["effect"])]
    for series, lag in zip(conditioning, lags["conditioning"]):
        Z += [window(series, L, n, m) for m in range(lag)]
    return X, Y, Z, L


def generated_cases(count):
    rng = np.random.default_rng(7)
    for case in range(count):
        k = case % 3
        N = int(rng.integers(20, 90))
        series = random_series(seed=int(rng.integers(1 << 30)), count=2 + k, N=N)
        x, y, conditioning = series[0], series[1], series[2:]
        lags = {"cause": int(rng.integers(1, 4)), "effect": int(rng.integers(1, 4)),
                "conditioning": [int(rng.integers(1, 4)) for _ in range(k)]}
        options = {"transform": ["standardise", "ranks", "none"][case % 3],
                   "sharpening": case % 5 != 4}
        if case % 4 == 1:
            x[int(rng.integers(N))] = np.nan
            y[int(rng.integers(N))] = np.inf
            options["missing"] = "drop"
        if case % 6 == 2:
            options["pvalue"] = nlgc.Permutation(surrogates=7, neighbours=3, seed=case)
            options["keep_surrogates"] = True
        if case % 7 == 3:
            options["bandwidth"] = float(rng.uniform(0.5, 2.0))
            options["variance_lags"] = 2
        yield x, y, conditioning, lags, options


@pytest.mark.parametrize("case", list(generated_cases(30)), ids=lambda c: None)
def test_the_granger_test_is_the_test_on_its_own_embedding(case):
    x, y, conditioning, lags, options = case
    expected = nlgc.test(x, y, conditioning, lags=lags, **options)
    X, Y, Z, L = embedding(x, y, conditioning, lags)
    result = nlgc.test_on_samples(X, Y, Z, effect_past=lags["effect"], largest_lag=L, **options)
    for name in _COMPUTED:
        assert same_bits(getattr(expected, name), getattr(result, name)), name
    assert (expected.permutation is None) == (result.permutation is None)
    if expected.permutation is not None:
        for name in ("p_T2", "p_HJ", "T2_mean", "T2_sd", "HJ_mean", "HJ_sd"):
            assert same_bits(getattr(expected.permutation, name),
                             getattr(result.permutation, name)), name
        assert expected.permutation.T2_z.tobytes() == result.permutation.T2_z.tobytes()
    assert result.effect_past == lags["effect"] and result.largest_lag == L


def test_the_forms_of_a_block_give_the_same_columns(small_series):
    pandas = pytest.importorskip("pandas")
    x, y, q1, q2, _ = small_series
    base = nlgc.test_on_samples([x], y, [q1, q2])
    frame = pandas.DataFrame({"a": q1, "b": q2})
    for block_x, block_y, block_z in [
            (x, y, np.column_stack([q1, q2])),
            (x.reshape(-1, 1), y.reshape(-1, 1), frame),
            (list(x), pandas.Series(y), [list(q1), q2])]:
        assert nlgc.test_on_samples(block_x, block_y, block_z) == base
    # Several cause columns, and no conditioning at all.
    two = nlgc.test_on_samples(np.column_stack([x, q2]), y)
    assert (two.d, two.n) == (3, 120)


@pytest.mark.parametrize("call, error, words", [
    (lambda x, y, z: nlgc.test_on_samples(x, np.column_stack([y, y])), ValueError,
     "y must be one column, not 2"),
    (lambda x, y, z: nlgc.test_on_samples(x, y, [z, z[:-1]]), ValueError,
     "z[1]: 119 values, but x[0] has 120"),
    (lambda x, y, z: nlgc.test_on_samples([x, x[1:]], y), ValueError,
     "x[1]: 119 values, but x[0] has 120"),
    (lambda x, y, z: nlgc.test_on_samples(x, y, [z], effect_past=2), ValueError,
     "effect_past: 2; it must be from 0 to the 1 conditioning column"),
    (lambda x, y, z: nlgc.test_on_samples(x, y, largest_lag=-1), ValueError,
     "largest_lag: -1; it must be at least 0"),
    (lambda x, y, z: nlgc.test_on_samples(x, y, effect_past=0.5), TypeError,
     "effect_past must be an int"),
    (lambda x, y, z: nlgc.test_on_samples(x[:1], y[:1]), ValueError,
     "x: 1 observation; a test needs at least 2"),
    (lambda x, y, z: nlgc.test_on_samples(np.zeros((4, 3, 2)), y), ValueError,
     "x must be one column or a 2-D array"),
    (lambda x, y, z: nlgc.test_on_samples(x, y, lags=2), TypeError, "lags"),
])
def test_refusals_name_the_argument(small_series, call, error, words):
    x, y, z, _, _ = small_series
    with pytest.raises(error) as caught:
        call(x, y, z)
    assert words in str(caught.value)
    assert "\n" not in str(caught.value)


def test_flags_name_the_columns(small_series):
    x, y, q, _, _ = small_series
    with pytest.warns(RuntimeWarning) as caught:
        result = nlgc.test_on_samples(x, y, [np.full(120, 2.0), q, x])
    # The constant column also leaves the long-run variances without meaning.
    assert result.flags[:2] == ("no_variance:z[0]", "identical:x[0],z[2]")
    assert len(caught) == len(result.flags)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        clean = nlgc.test_on_samples(x, y, [q])
    assert clean.flags == () and clean.pvalue == clean.p_T2 and clean.statistic == clean.T2_z
    with_surrogates = nlgc.test_on_samples(x, y, [q], pvalue=nlgc.Permutation(surrogates=9))
    assert with_surrogates.pvalue == with_surrogates.permutation.p_T2
    assert dataclasses.replace(with_surrogates, permutation=None).p_T2 == clean.p_T2
