"""nlgc.example(): the programs' example series, inside the installed package, bit for bit."""

import fractions
import sys

import numpy as np
import pandas
import pytest

import nlgc
from package_support import EXAMPLES


def exact_doubles(name):
    # Each decimal as an exact fraction, then rounded once to the nearest double.
    words = (EXAMPLES / f"{name}.txt").read_text().split()
    return np.array([float(fractions.Fraction(word)) for word in words])


def test_the_series_are_the_files_to_the_bit_as_arrays_and_as_a_frame():
    arrays = nlgc.example()
    frame = nlgc.example(as_frame=True)
    assert list(arrays) == list(frame.columns) == ["x", "y", "q", "u"]
    assert frame.index.equals(pandas.RangeIndex(1000))
    for name in "xyqu":
        expected = exact_doubles(name)
        assert len(expected) == 1000
        assert arrays[name].dtype == np.float64 and arrays[name].tobytes() == expected.tobytes()
        assert frame[name].to_numpy().tobytes() == expected.tobytes()
    # Every call hands out its own arrays.
    arrays["x"][:] = 0.0
    assert nlgc.example()["x"].tobytes() == exact_doubles("x").tobytes()


def test_the_frame_without_pandas_and_a_wrong_switch_are_one_line_errors(monkeypatch):
    with pytest.raises(TypeError, match="^as_frame must be True or False, not str$"):
        nlgc.example(as_frame="yes")
    monkeypatch.setitem(sys.modules, "pandas", None)
    with pytest.raises(ImportError, match=r"^nlgc.example\(as_frame=True\) needs pandas"):
        nlgc.example(as_frame=True)
    assert len(nlgc.example()["u"]) == 1000
