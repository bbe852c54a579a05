"""nlgc.test_many: each entry as nlgc.test gives it for the same test, to the bit, or the
exception nlgc.test raises for it, in its place."""

import warnings

import numpy as np
import pandas as pd
import pytest

import nlgc

N = 120
_values = np.random.default_rng(7).standard_normal((4, N))
_values[1, 1:] += 0.6 * _values[0, :-1]  # a causes b
DATA = {"a": _values[0], "b": _values[1], "c": _values[2], "d": _values[3].copy()}
DATA["d"][[10, 50]] = np.nan
FRAME = pd.DataFrame(DATA)

# Settings that take different paths of the library: lags per series, ranks, no sharpening,
# given bandwidths, dropped observations, surrogates.
TESTS = [
    {"x": "a", "y": "b"},
    {"x": "b", "y": "a", "conditioning": ["c"]},
    {"x": "a", "y": "b", "conditioning": ["c", "b"], "lags": {"cause": 2, "conditioning": [1, 3]}},
    {"x": "c", "y": "b", "transform": "ranks", "sharpening": False, "variance_lags": 3},
    {"x": "a", "y": "c", "bandwidth": 0.8, "sharpening_bandwidth": 1.1, "transform": "none"},
    {"x": "d", "y": "b", "missing": "drop"},
    {"x": "a", "y": "b", "conditioning": ["c"], "pvalue": nlgc.Permutation(surrogates=9, seed=3),
     "keep_surrogates": True},
]


def one_by_one(data, test):
    """nlgc.test on the same test, its series labelled by their names."""
    keywords = {k: v for k, v in test.items() if k not in ("x", "y", "conditioning")}
    named = {name: pd.Series(np.asarray(data[name], dtype=float), name=name)
             for name in (test["x"], test["y"], *test.get("conditioning", ()))}
    try:
        return nlgc.test(named[test["x"]], named[test["y"]],
                         [named[name] for name in test.get("conditioning", ())], **keywords)
    except Exception as e:
        return e


def bits(outcome):
    if isinstance(outcome, Exception):
        return type(outcome), str(outcome)
    permutation = outcome.permutation
    arrays = () if permutation is None or permutation.T2_z is None else (
        permutation.T2_z.tobytes(), permutation.HJ_z.tobytes())
    return repr(outcome.as_dict()), arrays  # repr of a float gives its every bit


@pytest.mark.parametrize("data", [DATA, FRAME], ids=["dict of arrays", "DataFrame"])
@pytest.mark.parametrize("threads", [1, 3, None])
def test_every_result_is_that_of_nlgc_test_to_the_bit(data, threads):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        many = nlgc.test_many(data, TESTS, threads=threads)
        expected = [one_by_one(data, test) for test in TESTS]
    assert all(isinstance(outcome, nlgc.TestResult) for outcome in many)
    assert [bits(outcome) for outcome in many] == [bits(outcome) for outcome in expected]


# Tests that nlgc.test refuses, each with the good test before it.
REFUSED = [
    {"x": "a", "y": "b", "lags": 0},
    {"x": "a", "y": "b", "variance_lags": N},
    {"x": "a", "y": "b", "transform": "logs"},
    {"x": "a", "y": "b", "pvalue": nlgc.Permutation(surrogates=5, neighbours=N)},
    {"x": "a", "y": "b", "surogates": 3},
    {"x": "a", "y": "b", "neighbours": 3},
    {"x": "a", "y": "short"},  # a length the library refuses
    {"x": "a", "y": "masked"},  # masked entries without missing="drop"
]


def test_a_refused_test_holds_the_exception_of_nlgc_test_in_its_place():
    data = dict(DATA, short=_values[2][:-5],
                masked=np.ma.masked_array(_values[2], mask=np.arange(N) == 4))
    given = [test for refused in REFUSED for test in ({"x": "b", "y": "a"}, refused)]
    many = nlgc.test_many(data, given)
    for good, refused, test in zip(many[::2], many[1::2], REFUSED):
        assert isinstance(good, nlgc.TestResult)
        expected = one_by_one(data, test) if test["y"] != "masked" else None
        if expected is None:  # nlgc.test sees the masked array itself
            try:
                nlgc.test(data["a"], data["masked"])
            except ValueError as e:
                expected = e
        assert isinstance(expected, Exception), test
        assert bits(refused) == bits(expected), test


@pytest.mark.parametrize("test, kind, message", [
    ({"x": "a", "y": "oil"}, ValueError, "no series named 'oil' in data (a, b, c, d)"),
    ({"x": "a"}, TypeError, "a test names its cause and its effect: keys x and y"),
    ({"x": "a", "y": "b", "threads": 2}, TypeError, "threads is the call's"),
    ({"x": "a", "y": "b", "conditioning": "c"}, TypeError, "conditioning is a list of names"),
    ({"x": ["a"], "y": "b"}, TypeError, "a series is named by a key of data, not ['a']"),
    (("a", "b"), TypeError, "a test is a mapping"),
])
def test_a_test_that_names_no_series_of_data_fails_alone(test, kind, message):
    bad, good = nlgc.test_many(DATA, [test, {"x": "a", "y": "b"}])
    assert type(bad) is kind and str(bad).startswith(message)
    assert isinstance(good, nlgc.TestResult)


@pytest.mark.parametrize("call, kind, message", [
    (lambda: nlgc.test_many([DATA["a"], DATA["b"]], []), TypeError, "data must be"),
    (lambda: nlgc.test_many(DATA, {"x": "a", "y": "b"}), TypeError, "tests must be"),
    (lambda: nlgc.test_many(DATA, [], threads=-1), ValueError, "threads must be at least 0"),
])
def test_a_call_that_cannot_be_read_is_refused_as_a_whole(call, kind, message):
    with pytest.raises(kind, match=message):
        call()


def test_the_columns_of_a_frame_of_numbered_columns_are_named_by_their_numbers():
    numbered = pd.DataFrame(_values.T)
    (result,) = nlgc.test_many(numbered, [{"x": 0, "y": 1, "conditioning": [2]}])
    expected = nlgc.test(numbered[0], numbered[1], numbered[[2]])
    assert (result.cause, result.effect, result.conditioning) == ("0", "1", ("2",))
    assert bits(result) == bits(expected)


def test_no_tests_give_no_results_and_flags_warn_once_for_the_call():
    assert nlgc.test_many(DATA, []) == []
    flat = dict(DATA, flat=np.ones(N))
    with pytest.warns(RuntimeWarning) as caught:
        many = nlgc.test_many(flat, [{"x": "flat", "y": "a"}, {"x": "flat", "y": "b"}])
    assert all("no_variance:flat" in outcome.flags for outcome in many)
    messages = [str(w.message) for w in caught]
    assert len(messages) == len(set(messages)) and any("series flat" in m for m in messages)
