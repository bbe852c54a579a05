"""The folder's warning rule, which conftest.py adds to every test here, whichever folder
pytest starts from."""

import warnings

import pytest


def test_an_unexpected_warning_fails():
    with pytest.raises(DeprecationWarning):
        warnings.warn("make_current is deprecated", DeprecationWarning)


@pytest.mark.filterwarnings("ignore:expected")
def test_a_tests_own_mark_takes_precedence():
    warnings.warn("expected", UserWarning)
