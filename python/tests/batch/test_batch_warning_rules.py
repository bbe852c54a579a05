"""The folder's warning rules, which conftest.py adds to every test here, whichever folder
pytest starts from."""

import warnings

import pytest


def test_an_unexpected_warning_fails_and_tornados_event_loop_notice_does_not():
    with pytest.raises(UserWarning):
        warnings.warn("unexpected", UserWarning)
    warnings.warn("make_current is deprecated", DeprecationWarning)  # ignored, not raised


@pytest.mark.filterwarnings("ignore:expected")
def test_a_tests_own_mark_takes_precedence():
    warnings.warn("expected", UserWarning)
