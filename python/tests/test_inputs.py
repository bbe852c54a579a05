"""Input conversion: any numeric 1-D input gives the bits of its contiguous float64 copy, a
contiguous float64 array is read in place, and pandas names label the result."""

import struct
from fractions import Fraction

import numpy as np
import pandas as pd
import pytest

import nlgc
from nlgc import _native, _series

# Ordinary data: any warning of the module is a fault.
pytestmark = pytest.mark.filterwarnings("error")

N = 60
# Small integers: exact in every dtype below, so each conversion must give the same doubles.
BASE = np.random.default_rng(5).integers(0, 100, size=(3, N))
X, Y, Q = (row.astype(np.float64) for row in BASE)


def numbers_of(r):
    """Everything of a result but the labels."""
    d = r.as_dict()
    for key in ("cause", "effect", "conditioning", "flags"):
        d.pop(key)
    return d


def same_bits(a, b):
    """Equal fields, floats to the bit (NaNs included)."""
    as_bits = lambda d: {k: struct.pack("<d", v) if isinstance(v, float) else v
                         for k, v in d.items()}
    return as_bits(a) == as_bits(b)


def strided(values):
    doubled = np.repeat(values, 2)
    doubled[1::2] = -1.0e300  # what the step skips must not leak in
    return doubled[::2]


CONVERSIONS = {
    "float32": lambda v: v.astype(np.float32),
    "float16": lambda v: v.astype(np.float16),
    "longdouble": lambda v: v.astype(np.longdouble),
    "int8": lambda v: v.astype(np.int8),
    "int64": lambda v: v.astype(np.int64),
    "uint8": lambda v: v.astype(np.uint8),
    "big-endian float64": lambda v: v.astype(">f8"),
    "list of floats": lambda v: [float(a) for a in v],
    "list of ints": lambda v: [int(a) for a in v],
    "tuple of numpy scalars": lambda v: tuple(np.float32(a) for a in v),
    "object array of Fractions": lambda v: np.array([Fraction(int(a)) for a in v], dtype=object),
    "pandas Series with an index": lambda v: pd.Series(v, index=np.arange(N) * 7 + 3),
    "pandas Series of ints": lambda v: pd.Series(v.astype(np.int32)),
    "strided slice": strided,
    "reversed twice": lambda v: v[::-1].copy()[::-1],
    "column of a 2-D array": lambda v: np.column_stack([v, v * 0.0])[:, 0],
    "read-only array": lambda v: np.frombuffer(v.tobytes(), dtype=np.float64),
}


@pytest.fixture(scope="module")
def reference():
    return {
        "test": numbers_of(nlgc.test(X, Y, [Q], lags={"cause": 2}, threads=1)),
        "both": [numbers_of(r) for r in nlgc.both_directions(X, Y, [Q], threads=1)],
    }


@pytest.mark.parametrize("conversion", CONVERSIONS, ids=list(CONVERSIONS))
def test_every_input_gives_the_bits_of_its_float64_copy(conversion, reference):
    convert = CONVERSIONS[conversion]
    x, y, q = convert(X), convert(Y), convert(Q)
    assert same_bits(numbers_of(nlgc.test(x, y, [q], lags={"cause": 2}, threads=1)),
                     reference["test"])
    for got, want in zip(nlgc.both_directions(x, y, (q,), threads=1), reference["both"]):
        assert same_bits(numbers_of(got), want)


def addresses_handed_to_the_library(x, y, conditioning):
    inputs = _series.collect(x, y, conditioning)
    return _native.series_addresses(inputs.cause, inputs.effect, inputs.conditioning)


def test_contiguous_float64_arrays_are_read_in_place():
    x, y, q = X.copy(), Y.copy(), pd.Series(Q.copy())
    assert addresses_handed_to_the_library(x, y, [q]) == [
        x.ctypes.data, y.ctypes.data, q.to_numpy().ctypes.data]
    # A strided view is copied, so the library sees contiguous values.
    view = strided(X)
    assert addresses_handed_to_the_library(view, y, [])[0] != view.ctypes.data


def test_labels_come_from_pandas_names():
    r = nlgc.test(pd.Series(X, name="oil"), Y, [pd.Series(Q, name="rate"), Q[::-1]])
    assert (r.cause, r.effect, r.conditioning) == ("oil", "y", ("rate", "q2"))
    frame = pd.DataFrame({"q": Q, 7: Q[::-1]})
    r = nlgc.test(X, pd.Series(Y, name=None), frame)
    assert (r.cause, r.effect, r.conditioning) == ("x", "y", ("q", "7"))
    assert nlgc.test(X, Y).conditioning == ()
    directions = nlgc.both_directions(pd.Series(X, name="a"), pd.Series(Y, name="b"), [Q])
    assert [(r.cause, r.effect, r.transform) for r in directions] == [
        ("a", "b", "standardise"), ("a", "b", "ranks"), ("b", "a", "standardise"),
        ("b", "a", "ranks")]
