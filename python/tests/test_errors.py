"""Bad arguments: the exception type and message of each, in one table."""

import re

import numpy as np
import pytest

import nlgc

N = 60
X, Y, Q = np.random.default_rng(3).standard_normal((3, N))
ANY = object()  # a message checked only by its beginning (the rest is numpy's)

CASES = [
    # the series
    ("2-D x", lambda: nlgc.test(np.ones((10, 2)), Y), ValueError,
     "x must be one-dimensional, not an array of shape (10, 2)"),
    ("scalar y", lambda: nlgc.test(X, 3.0), ValueError,
     "y must be one-dimensional, not a single number"),
    ("ragged x", lambda: nlgc.test([[1.0, 2.0], [3.0]], Y), ValueError,
     ("x must be a one-dimensional sequence of numbers (", ANY)),
    ("strings", lambda: nlgc.test(["1", "2", "3"], Y), TypeError,
     "x must hold real numbers, not values of dtype <U1"),
    ("a str", lambda: nlgc.test("123", Y), TypeError,
     "x must be a sequence of numbers, not a str"),
    ("None", lambda: nlgc.test(X, None), TypeError,
     "y must be a sequence of numbers, not a NoneType"),
    ("None among numbers", lambda: nlgc.test(X, [1.0, 2.0, None]), TypeError,
     "y must hold numbers, but holds None (NoneType) at position 2"),
    ("complex", lambda: nlgc.test(X + 1j, Y), TypeError,
     "x must hold real numbers, not values of dtype complex128"),
    ("dates", lambda: nlgc.test(np.arange(N).astype("datetime64[D]"), Y), TypeError,
     "x must hold real numbers, not values of dtype datetime64[D]"),
    ("one series as conditioning", lambda: nlgc.test(X, Y, Q), TypeError,
     "conditioning must be a sequence of series, e.g. [q] or [q, u], not a single array"),
    ("numbers as conditioning", lambda: nlgc.test(X, Y, list(Q)), TypeError,
     "conditioning must be a sequence of series, e.g. [q] or [q, u], but conditioning[0] is a "
     "single number"),
    ("2-D array as conditioning", lambda: nlgc.test(X, Y, np.vstack([Q, Q])), TypeError,
     "conditioning must be a sequence of series, e.g. [q] or [q, u], not an array of shape "
     "(2, 60): pass its series as a list (list(array) for its rows, list(array.T) for its "
     "columns), or () for none"),
    ("empty 2-D array as conditioning", lambda: nlgc.rolling(X, Y, np.empty((0, N)), window=9),
     TypeError, ("conditioning must be a sequence of series, e.g. [q] or [q, u], not an array "
                 "of shape (0, 60): ", ANY)),
    ("masked value", lambda: nlgc.test(np.ma.masked_array(X, np.arange(N) == 4), Y), ValueError,
     'x holds a masked value at position 4; masked entries are missing values: fill them, or '
     'pass missing="drop" to leave out the observations that hold one'),
    ("2-D conditioning series", lambda: nlgc.test(X, Y, [np.ones((N, 2))]), ValueError,
     "conditioning[0] must be one-dimensional, not an array of shape (60, 2)"),
    ("lengths differ", lambda: nlgc.test(X, Y[:-1]), ValueError, "y: 59 values, but x has 60"),
    ("conditioning length", lambda: nlgc.test(X, Y, [Q, Q[:30]]), ValueError,
     "conditioning[1]: 30 values, but x has 60"),
    ("lengths differ, both directions", lambda: nlgc.both_directions(X, Y, [Q[1:]]), ValueError,
     "conditioning[0]: 59 values, but x has 60"),
    ("empty series", lambda: nlgc.test([], []), ValueError, "x: the series is empty"),
    ("empty conditioning series", lambda: nlgc.test(X, Y, [Q, []]), ValueError,
     "conditioning[1]: the series is empty"),
    ("too few values", lambda: nlgc.test([1.0, 2.0], [2.0, 1.0]), ValueError,
     "x: 2 values leave 1 observation for a largest lag of 1; a test needs at least 2"),
    ("too few for the lags", lambda: nlgc.test(X, Y, [Q], lags={"conditioning": 59}),
     ValueError, "x: 60 values leave 1 observation for a largest lag of 59; a test needs at least 2"),
    # the options
    ("lag 0", lambda: nlgc.test(X, Y, lags=0), ValueError, "lags['cause']: 0; a lag must be at least 1"),
    ("lag of y", lambda: nlgc.test(X, Y, lags={"effect": -2}), ValueError,
     "lags['effect']: -2; a lag must be at least 1"),
    ("conditioning lag", lambda: nlgc.test(X, Y, [Q, Q], lags={"conditioning": [1, 0]}),
     ValueError, "lags['conditioning'][1]: 0; a lag must be at least 1"),
    ("lag list of another size", lambda: nlgc.test(X, Y, [Q, Q], lags={"conditioning": [2]}),
     ValueError, "lags['conditioning'] holds 1 lag for 2 conditioning series"),
    ("too many coordinates", lambda: nlgc.test(X, Y, lags=40), ValueError,
     "lags: 81 coordinates in all; at most 64 are supported"),
    ("unknown lag key", lambda: nlgc.test(X, Y, lags={"q": 2}), ValueError,
     "lags has an unknown key 'q'; its keys are 'cause', 'effect' and 'conditioning'"),
    ("float lag", lambda: nlgc.test(X, Y, lags=1.0), TypeError,
     "lags must be an int or a dict with keys 'cause', 'effect', 'conditioning', not float"),
    ("huge lag", lambda: nlgc.test(X, Y, lags=2**40), ValueError,
     "lags is out of range: 1099511627776"),
    ("bandwidth 0", lambda: nlgc.test(X, Y, bandwidth=0), ValueError,
     "bandwidth: 0 is not a positive finite number"),
    ("negative bandwidth", lambda: nlgc.test(X, Y, bandwidth=-1.5), ValueError,
     "bandwidth: -1.5 is not a positive finite number"),
    ("nan sharpening bandwidth", lambda: nlgc.both_directions(X, Y, sharpening_bandwidth=np.nan),
     ValueError, "sharpening_bandwidth: nan is not a positive finite number"),
    ("bandwidth as text", lambda: nlgc.test(X, Y, bandwidth="1"), TypeError,
     "bandwidth must be a number or None, not str"),
    ("sharpening as text", lambda: nlgc.test(X, Y, sharpening="off"), TypeError,
     "sharpening must be True or False, not str"),
    ("variance lags 0", lambda: nlgc.test(X, Y, variance_lags=0), ValueError,
     "variance_lags: 0; it must be at least 1 and below the number of observations"),
    ("variance lags n", lambda: nlgc.test(X, Y, variance_lags=59), ValueError,
     "variance_lags: 59; it must be at least 1 and below the number of observations, 59"),
    ("negative threads", lambda: nlgc.test(X, Y, threads=-1), ValueError,
     "threads: -1; it must be 0 (every thread the process may use) or from 1 to 4096"),
    ("threads as float", lambda: nlgc.test(X, Y, threads=2.0), TypeError,
     "threads must be an int, not float"),
    ("transform", lambda: nlgc.test(X, Y, transform="uniform"), ValueError,
     "transform must be 'standardise', 'ranks', 'none' or 'differences', not 'uniform'"),
    ("transform not a str", lambda: nlgc.test(X, Y, transform=["ranks"]), ValueError,
     "transform must be 'standardise', 'ranks', 'none' or 'differences', not ['ranks']"),
    ("pvalue", lambda: nlgc.test(X, Y, pvalue="exact"), ValueError,
     "pvalue must be 'asymptotic', 'permutation' or an nlgc.Permutation, not 'exact'"),
    ("no surrogates", lambda: nlgc.test(X, Y, pvalue=nlgc.Permutation(0)), ValueError,
     "surrogates: 0; at least 1 surrogate is needed"),
    ("negative surrogates", lambda: nlgc.test(X, Y, pvalue=nlgc.Permutation(-3)),
     ValueError, "surrogates: -3; at least 1 surrogate is needed"),
    ("no neighbours", lambda: nlgc.test(X, Y, pvalue=nlgc.Permutation(neighbours=0)), ValueError,
     "neighbours: 0; it must be at least 1 and at most the number of observations, 59"),
    ("too many neighbours", lambda: nlgc.test(X, Y, pvalue=nlgc.Permutation(neighbours=60)),
     ValueError, "neighbours: 60; it must be at least 1 and at most the number of observations, 59"),
    ("negative seed", lambda: nlgc.Permutation(seed=-1), ValueError,
     "seed must be an int from 0 to 2**64 - 1, not -1"),
    ("seed beyond 64 bits", lambda: nlgc.Permutation(seed=2**64), ValueError,
     "seed must be an int from 0 to 2**64 - 1, not 18446744073709551616"),
    ("Permutation without surrogates", lambda: nlgc.Permutation(surrogates=0), ValueError,
     "surrogates: 0; at least 1 surrogate is needed"),
    ("Permutation's neighbours as float", lambda: nlgc.Permutation(neighbours=2.5), TypeError,
     "neighbours must be an int, not float"),
    ("Permutation's neighbours beyond n",
     lambda: nlgc.test(X, Y, pvalue=nlgc.Permutation(neighbours=60)), ValueError,
     "neighbours: 60; it must be at least 1 and at most the number of observations, 59"),
    ("former surrogates keyword",
     lambda: nlgc.test(X, Y, pvalue="permutation", surrogates=999, seed=1), TypeError,
     "surrogates=, seed= are gone: write pvalue=nlgc.Permutation(surrogates=999, seed=1)"),
    ("former seed beside a Permutation", lambda: nlgc.test(X, Y, pvalue=nlgc.Permutation(), seed=1),
     TypeError, "seed= is gone: write pvalue=nlgc.Permutation(seed=1)"),
    ("former neighbours of rolling", lambda: nlgc.rolling(X, Y, window=30, neighbours=3),
     TypeError, "neighbours= is gone: write pvalue=nlgc.Permutation(neighbours=3)"),
    ("unknown keyword of rolling", lambda: nlgc.rolling(X, Y, window=30, surogates=3),
     TypeError, "rolling() got an unexpected keyword argument 'surogates'"),
    ("former seed of surrogate pieces",
     lambda: nlgc.surrogate_statistics(X, Y, first=0, count=2, neighbours=4, seed=99), TypeError,
     "neighbours=, seed= are gone: write pvalue=nlgc.Permutation(neighbours=4, seed=99)"),
    ("former keywords of the summary",
     lambda: nlgc.summarise_surrogates(nlgc.test(X, Y), [1.0], [1.0], surrogates=1), TypeError,
     "surrogates= is gone: write permutation=nlgc.Permutation(surrogates=1)"),
    ("surrogate range", lambda: nlgc.surrogate_statistics(X, Y, first=-1, count=2), ValueError,
     "first: -1; it must be at least 0"),
    ("surrogate range past the last index",
     lambda: nlgc.surrogate_statistics(X, Y, first=2**31 - 3, count=5), ValueError,
     "count: 5 from first = 2147483645 runs past the last surrogate index; first + count must "
     "be at most 2147483647"),
    ("surrogate statistics of another number",
     lambda: nlgc.summarise_surrogates(nlgc.test(X, Y), [1.0, 2.0], [1.0, 2.0],
                                       nlgc.Permutation(3, 5, 0)), ValueError,
     "T2_z and HJ_z must hold one value per surrogate (3), not 2 and 2"),
    ("summary of no result", lambda: nlgc.summarise_surrogates(None, [1.0], [1.0]), TypeError,
     'result must be the nlgc.TestResult of the test, test(..., pvalue="asymptotic"), not '
     'NoneType'),
    ("summary of a pvalue string",
     lambda: nlgc.summarise_surrogates(nlgc.test(X, Y), [1.0], [1.0], "permutation"), TypeError,
     "permutation must be an nlgc.Permutation or None, not str"),
    ("default bandwidths", lambda: nlgc.default_bandwidths(0, 4), ValueError,
     "N and d must be at least 1, not 0 and 4"),
    ("report names", lambda: nlgc.both_directions(X, Y, [Q]).lines(["x", "y"]), ValueError,
     "names must hold 3 names (x, y and each conditioning series), not 2"),
]


@pytest.mark.parametrize("call, kind, message", [case[1:] for case in CASES],
                         ids=[case[0] for case in CASES])
def test_bad_arguments_raise_with_a_message_naming_them(call, kind, message):
    with pytest.raises(kind) as raised:
        call()
    if isinstance(message, tuple):
        assert str(raised.value).startswith(message[0])
    else:
        assert str(raised.value) == message
