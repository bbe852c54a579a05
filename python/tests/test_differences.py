"""transform="differences": the test on the first differences of every series, through pandas
inputs with an index of dates, rolling windows and permutation surrogates."""

import warnings

import numpy as np
import pandas
import pytest

import nlgc

DAYS = pandas.date_range("2021-03-01", periods=200, freq="D")


@pytest.fixture(scope="module")
def walks():
    """Random walks over 200 days: y's steps follow x's a day later, q drifts on its own."""
    steps = np.random.default_rng(41).standard_normal((3, 200))
    steps[1, 1:] += 0.6 * steps[0, :-1]
    x, y, q = (pandas.Series(np.cumsum(s), index=DAYS, name=name)
               for s, name in zip(steps, "xyq"))
    return x, y, q


def numbers(result):
    """Every field of the result as exact bits (the labels and transform left out)."""
    row = {k: np.float64(v).tobytes() if isinstance(v, float) else v
           for k, v in result.as_dict().items() if k != "transform"}
    row["autocorrelation"] = np.asarray(result.autocorrelation).tobytes()
    row["effective_size"] = np.asarray(result.effective_size).tobytes()
    return row


def test_the_differences_of_dated_series_are_the_test_on_pandas_diff(walks):
    x, y, q = walks
    with pytest.warns(RuntimeWarning, match="series x is nearly integrated"):
        nlgc.test(x, y, [q])
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # the increments are not persistent: no warning
        got = nlgc.test(x, y, [q], transform="differences",
                        pvalue=nlgc.Permutation(surrogates=19, neighbours=5, seed=3))
    # pandas' diff is x[t] - x[t-1] at the later date: the first date has none.
    dx, dy, dq = (s.diff().iloc[1:] for s in walks)
    assert dx.index[0] == DAYS[1]
    expected = nlgc.test(dx, dy, [dq],
                         pvalue=nlgc.Permutation(surrogates=19, neighbours=5, seed=3))
    assert numbers(got) == numbers(expected)
    assert (got.transform, got.n, got.flags) == ("differences", 198, ())
    assert (got.cause, got.effect, got.conditioning) == ("x", "y", ("q",))
    assert got.permutation is not None and got.permutation.p_T2 < 0.2  # y follows x


def test_a_missing_day_makes_two_differences_missing(walks):
    x, y, q = walks
    gap = x.copy()
    gap.iloc[60] = np.nan
    got = nlgc.test(gap, y, [q], transform="differences", missing="drop")
    assert got.dropped == 2
    expected = nlgc.test(gap.diff().iloc[1:], y.diff().iloc[1:], [q.diff().iloc[1:]],
                         missing="drop")
    assert numbers(got) == numbers(expected)
    with pytest.warns(RuntimeWarning, match="series x holds an inf or nan value"):
        refused = nlgc.test(gap, y, [q], transform="differences")
    assert "not_finite:x" in refused.flags


def test_rolling_windows_are_differenced_each_on_its_own(walks):
    x, y, q = walks
    frame = nlgc.rolling(x, y, [q], window=80, step=60, transform="differences")
    assert list(frame.index) == [DAYS[79], DAYS[139], DAYS[199]]
    assert list(frame["start"]) == [DAYS[0], DAYS[60], DAYS[120]]
    for start, (end, row) in zip(frame["start"], frame.iterrows()):
        alone = nlgc.test(x[start:end], y[start:end], [q[start:end]], transform="differences")
        assert row["n"] == 78
        assert np.float64(row["T2_z"]).tobytes() == np.float64(alone.T2_z).tobytes()
        assert np.float64(row["bandwidth"]).tobytes() == np.float64(alone.bandwidth).tobytes()


@pytest.mark.parametrize("call, message", [
    (lambda x: nlgc.test(x[:1], x[:1], transform="differences"),
     "x: 1 value has no first difference; a test needs at least 2 observations"),
    (lambda x: nlgc.test(x[:3], x[:3], transform="differences"),
     "2 first differences leave 1 observation for a largest lag of 1"),
    (lambda x: nlgc.test_on_samples([x.to_numpy()[:-1]], x.to_numpy()[1:],
                                    transform="differences"),
     "transform: differences are taken of the series before they are lagged"),
])
def test_too_short_or_lagged_already_is_refused(walks, call, message):
    with pytest.raises(ValueError, match=message):
        call(walks[0])


def test_a_framework_test_refuses_differences_when_made():
    pytest.importorskip("tigramite")
    import nlgc.tigramite

    with pytest.raises(ValueError, match="difference the data before the framework lags it"):
        nlgc.tigramite.KernelGranger(transform="differences")
