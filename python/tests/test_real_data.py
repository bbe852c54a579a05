"""Gaps, dates and rolling windows: the drop rule through the module, pandas indexes kept or
refused, and a rolling run equal to the single tests on the same slices."""

import math
import subprocess
import sys
import warnings

import numpy as np
import pandas
import pytest

import nlgc

RNG = np.random.default_rng(5)
X, Y, Q = RNG.standard_normal((3, 160))
DAYS = pandas.bdate_range("2020-01-01", periods=160, name="date")


def test_drop_leaves_out_what_holds_a_gap_and_counts_it():
    x = X.copy()
    x[[10, 11, 50]] = [np.nan, np.inf, -np.inf]
    with pytest.warns(RuntimeWarning) as caught:  # the variances' warnings come too
        refused = nlgc.test(x, Y, [Q])
    assert "series x holds an inf or nan value" in str(caught[0].message)
    assert "not_finite:x" in refused.flags and refused.dropped == 0
    dropped = nlgc.test(x, Y, [Q], missing="drop")
    assert (dropped.n, dropped.dropped, dropped.flags) == (156, 3, ())
    assert math.isfinite(dropped.T2_z) and dropped.as_dict()["dropped"] == 3
    # The defaults follow N' = n' + L.
    assert dropped.bandwidth == nlgc.default_bandwidths(157, 4).test


@pytest.mark.parametrize("arguments, error, message", [
    ({"missing": "skip"}, ValueError, "missing must be 'refuse' or 'drop', not 'skip'"),
    ({"missing": "drop", "y": np.full(160, np.nan)}, ValueError,
     r"^missing: 0 complete observations left of 159 \(159 hold a NaN or an infinity\)"),
    ({"keep_surrogates": 1}, TypeError, "keep_surrogates must be True or False"),
])
def test_missing_and_keep_surrogates_are_checked(arguments, error, message):
    y = arguments.pop("y", Y)
    with pytest.raises(error, match=message):
        nlgc.test(X, y, [Q], **arguments)


def test_kept_surrogates_are_those_of_the_pieces():
    r = nlgc.test(X, Y, [Q], pvalue=nlgc.Permutation(surrogates=9, seed=3), keep_surrogates=True)
    T2_z, HJ_z = nlgc.surrogate_statistics(X, Y, [Q], first=0, count=9,
                                           pvalue=nlgc.Permutation(seed=3))
    assert r.permutation.T2_z.tobytes() == T2_z.tobytes()
    assert r.permutation.HJ_z.tobytes() == HJ_z.tobytes()
    plain = nlgc.test(X, Y, [Q], pvalue=nlgc.Permutation(surrogates=9, seed=3))
    assert plain.permutation.T2_z is None and plain.permutation == r.permutation
    assert "perm_T2_z" not in r.as_dict()


def test_indexes_that_differ_are_refused_with_the_way_to_align_them():
    x, y = pandas.Series(X, DAYS), pandas.Series(Y, DAYS)
    q = pandas.DataFrame({"q": Q}, index=DAYS)
    shifted = pandas.Series(Y, DAYS + pandas.offsets.BDay(1))
    missing_first_day = y.iloc[1:]  # of another length, but the index is the fault to name
    for call in (lambda: nlgc.test(x, shifted, q), lambda: nlgc.test(x, y, [shifted]),
                 lambda: nlgc.rolling(shifted, y, q, window=50),
                 lambda: nlgc.both_directions(x, missing_first_day, q),
                 lambda: nlgc.surrogate_statistics(x, y, q.drop(DAYS[80]), first=0, count=1)):
        with pytest.raises(ValueError, match=r"different indexes .* Align them first.*"
                                             r"dropna\(\).*align"):
            call()
    with pytest.raises(ValueError) as refused:
        nlgc.test(x, missing_first_day, q)
    assert str(refused.value).startswith(
        "x and y have different indexes (160 labels from 2020-01-01 00:00:00 to 2020-08-11 "
        "00:00:00; 159 labels from 2020-01-02 00:00:00 to 2020-08-11 00:00:00); ")
    # A series that ends early has the right labels as far as it goes: its length is the fault.
    with pytest.raises(ValueError, match=r"^y: 159 values, but x has 160$"):
        nlgc.test(x, y.iloc[:-1], q)
    # The same index, or plain arrays beside a Series, are paired as given.
    nlgc.test(x, y, q)
    nlgc.test(x, Y, [Q])


def bits(result):
    return {k: np.float64(v).tobytes() if isinstance(v, float) else v
            for k, v in result.as_dict().items() if k not in ("cause", "effect", "conditioning")}


# Indexes of times that do not run forward, and what the refusal names (the message's middle).
REPEATED = DAYS[:5].append(DAYS[4:159])
DISORDERED = [
    ("newest first", DAYS[::-1],
     "2020-08-10 00:00:00 after 2020-08-11 00:00:00 (newest first) at position 1"),
    ("a repeated day", REPEATED, "2020-01-07 00:00:00 a second time at position 5"),
    ("a missing time", DAYS.insert(7, pandas.NaT)[:160], "a missing time (NaT) at position 7"),
    ("months newest first", pandas.period_range("2000-01", periods=160, freq="M")[::-1],
     "2013-03 after 2013-04 (newest first) at position 1"),
]


@pytest.mark.parametrize("index, what", [case[1:] for case in DISORDERED],
                         ids=[case[0] for case in DISORDERED])
def test_an_index_of_times_that_does_not_run_forward_is_refused(index, what):
    x, y = pandas.Series(X, index), pandas.Series(Y, index)
    calls = [lambda: nlgc.test(x, y, [Q]), lambda: nlgc.rolling(x, y, window=50, step=50),
             lambda: nlgc.both_directions(x, y, [Q]),
             lambda: nlgc.surrogate_statistics(x, y, first=0, count=1)]
    for call in calls:
        with pytest.raises(ValueError) as refused:
            call()
        assert str(refused.value) == (
            f"x has a time index that does not run forward: {what}; the test reads the values "
            "in the order given, as consecutive observations. Sort the series by time first, "
            "e.g. x = x.sort_index() (a DataFrame: frame.sort_index()), with one value per time")
    # The series that carries the index is named, a conditioning frame as a whole.
    with pytest.raises(ValueError, match=r"^y has a time index .* e\.g\. y = y\.sort_index\(\)"):
        nlgc.test(X, y)
    with pytest.raises(ValueError, match=r"^conditioning has a time index .* e\.g\. "
                                         r"conditioning = conditioning\.sort_index\(\)"):
        nlgc.test(X, Y, pandas.DataFrame({"q": Q}, index=index))
    with pytest.raises(ValueError, match=r"^conditioning\[1\] has a time index .* e\.g\. "
                                         r"series = series\.sort_index\(\)"):
        nlgc.test(X, Y, [Q, pandas.Series(Q, index)])


def test_sorted_by_time_the_test_reads_the_values_forward():
    # Listed newest first, as many downloads are: sorted, they are the arrays in time order.
    x, y = pandas.Series(X[::-1], DAYS[::-1]), pandas.Series(Y[::-1], DAYS[::-1])
    q = pandas.DataFrame({"q": Q[::-1]}, index=DAYS[::-1])
    forward = nlgc.test(x.sort_index(), y.sort_index(), q.sort_index())
    assert bits(forward) == bits(nlgc.test(X, Y, [Q]))
    frame = nlgc.rolling(x.sort_index(), y.sort_index(), window=50, step=30)
    assert (frame["start"] < frame.index).all() and frame.index.is_monotonic_increasing
    # Labels that are not times may come in any order: they pair the series, nothing more.
    shuffled = RNG.permutation(160)
    assert bits(nlgc.test(pandas.Series(X, shuffled), pandas.Series(Y, shuffled), [Q])) == \
        bits(nlgc.test(X, Y, [Q]))


MASK = np.isin(np.arange(160), [10, 11, 50])


@pytest.mark.parametrize("place", ["x", "y", "conditioning"])
def test_masked_entries_are_missing_values(place):
    def series(values):
        return np.ma.masked_array(values, MASK)
    x, y, q = (series(v) if place == name else v
               for v, name in ((X, "x"), (Y, "y"), (Q, "conditioning")))
    label = "conditioning[0]" if place == "conditioning" else place
    with pytest.raises(ValueError) as refused:
        nlgc.test(x, y, [q])
    assert str(refused.value) == (
        f"{label} holds 3 masked values, the first at position 10; masked entries are missing "
        'values: fill them, or pass missing="drop" to leave out the observations that hold one')
    with pytest.raises(ValueError, match="masked values"):
        nlgc.both_directions(x, y, [q])
    # Dropped as the NaNs in their place would be; the caller's data stay as they were.
    holes = [np.where(MASK, np.nan, v) if place == name else v
             for v, name in ((X, "x"), (Y, "y"), (Q, "conditioning"))]
    dropped = nlgc.test(x, y, [q], missing="drop")
    assert dropped.dropped > 0 and bits(dropped) == bits(
        nlgc.test(holes[0], holes[1], [holes[2]], missing="drop"))
    assert all(np.isfinite(np.ma.getdata(v)).all() for v in (x, y, q))
    rolled = nlgc.rolling(x, y, [q], window=80, step=80, missing="drop")
    assert list(rolled["dropped"]) == [dropped.dropped, 0]  # the masks lie in the first window
    pieces = nlgc.surrogate_statistics(x, y, [q], first=0, count=2, missing="drop")
    assert pieces[0].tobytes() == nlgc.surrogate_statistics(
        holes[0], holes[1], [holes[2]], first=0, count=2, missing="drop")[0].tobytes()


def test_masked_integers_and_masks_that_hide_nothing():
    counts = np.ma.masked_array(np.arange(160) % 7, MASK)
    assert bits(nlgc.test(X, counts, missing="drop")) == bits(
        nlgc.test(X, np.where(MASK, np.nan, np.arange(160) % 7), missing="drop"))
    # Nothing masked: the values as they are, also where missing="refuse".
    assert bits(nlgc.test(np.ma.masked_array(X, False), Y)) == bits(nlgc.test(X, Y))


def test_keep_surrogates_without_surrogates_warns_at_the_callers_line():
    for call in (lambda: nlgc.test(X, Y, [Q], keep_surrogates=True),
                 lambda: nlgc.rolling(X, Y, [Q], window=80, step=80, keep_surrogates=True)):
        with pytest.warns(UserWarning, match=r"^keep_surrogates=True keeps nothing without "
                                             r"surrogates: it is ignored") as caught:
            call()
        assert [w.filename for w in caught] == [__file__]
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        nlgc.test(X, Y, [Q], pvalue=nlgc.Permutation(surrogates=2), keep_surrogates=True)
        nlgc.rolling(X, Y, window=80, step=80, pvalue="permutation", keep_surrogates=False)


@pytest.mark.parametrize("options", [
    {},
    {"lags": 2, "transform": "ranks", "missing": "drop"},
    {"pvalue": nlgc.Permutation(surrogates=5, seed=2), "threads": 3},
])
def test_a_rolling_run_is_the_single_tests_on_the_same_slices(options):
    x = pandas.Series(X.copy(), DAYS, name="oil")
    x.iloc[[30, 31, 90]] = np.nan
    y, q = pandas.Series(Y, DAYS, name="gdp"), pandas.DataFrame({"rate": Q}, index=DAYS)
    if options.get("missing") != "drop":
        x = x.fillna(0.5)
    frame = nlgc.rolling(x, y, q, window=60, step=17, **options)
    starts = [15, 32, 49, 66, 83, 100]  # the last window ends at the last value
    assert list(frame.index) == [DAYS[s + 59] for s in starts] and frame.index.name == "end"
    assert list(frame["start"]) == [DAYS[s] for s in starts]
    one = {k: v for k, v in options.items() if k != "threads"}
    for (end, row), s in zip(frame.iterrows(), starts):
        single = nlgc.test(x.iloc[s:s + 60], y.iloc[s:s + 60], q.iloc[s:s + 60], **one).as_dict()
        assert list(row.index) == ["start", *single]
        for name, value in single.items():
            assert (np.float64(row[name]).tobytes() == np.float64(value).tobytes()
                    if isinstance(value, float) else row[name] == value), (end, name)


def test_rolling_refuses_what_it_cannot_run():
    with pytest.raises(ValueError, match="window: 200 values, but the series hold 160"):
        nlgc.rolling(X, Y, [Q], window=200)
    with pytest.raises(ValueError, match="step must be at least 1, not 0"):
        nlgc.rolling(X, Y, [Q], window=20, step=0)
    with pytest.raises(TypeError, match="unexpected keyword argument 'lag'"):
        nlgc.rolling(X, Y, [Q], window=20, lag=2)
    y = Y.copy()
    y[100:130] = np.nan
    with pytest.raises(ValueError, match=r"^the window from 100 to 129: missing: 0 complete"):
        nlgc.rolling(X, y, [Q], window=30, step=10, missing="drop")


def test_ctrl_c_stops_a_rolling_run():
    child = subprocess.Popen([sys.executable, "-c", r"""
import signal, time, numpy as np, nlgc
signal.signal(signal.SIGINT, signal.default_int_handler)  # even if started with SIGINT ignored
x, y, q = np.random.default_rng(1).standard_normal((3, 40000))
print("started", flush=True)
start = time.perf_counter()
try:
    nlgc.rolling(x, y, [q], window=4000, step=50, threads=2)
    print("finished")
except KeyboardInterrupt:
    print(f"stopped after {time.perf_counter() - start:.1f} s")
"""], stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "started\n"
        import signal
        import time
        time.sleep(1.0)
        child.send_signal(signal.SIGINT)
        out, _ = child.communicate(timeout=20)
    finally:
        child.kill()
        child.wait()
        child.stdout.close()
    assert out.startswith("stopped after "), out
