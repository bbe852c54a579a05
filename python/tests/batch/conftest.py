"""Fixtures and hooks of the batch tests; the shared code is in batch_support."""

import os
import pathlib
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from batch_support import PERMUTATION, USE_FAKE, generated_frame, write_csv  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent

# A warning that a test of this folder does not expect is a failure; but Debian's tornado and
# distributed disagree on an event-loop call, nothing of ours.
WARNING_RULES = pytest.mark.filterwarnings(
    "error", "ignore:make_current is deprecated:DeprecationWarning")


def pytest_collection_modifyitems(config, items):
    # The folder's rules go first, so that a test's own filterwarnings marks take precedence.
    for item in items:
        if HERE in item.path.resolve().parents:
            item.add_marker(WARNING_RULES, append=False)


def pytest_report_header(config):
    import nlgc
    where = os.path.dirname(nlgc.__path__[0])
    return f"nlgc library: {'the stand-in of fake_nlgc.py' if USE_FAKE else 'compiled'}, " \
           f"package from {where}; permutation surrogates: {'yes' if PERMUTATION else 'no'}"


@pytest.fixture
def frame():
    return generated_frame()


@pytest.fixture
def csv_path(tmp_path, frame) -> str:
    return write_csv(frame, tmp_path / "data.csv")
