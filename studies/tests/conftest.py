"""Fixtures and hooks of the study's tests; the code they share is in study_support."""

from __future__ import annotations

import pathlib

import pytest

from study_support import SMALL_STUDY, run_study

HERE = pathlib.Path(__file__).resolve().parent


def pytest_collection_modifyitems(config, items):
    # A warning that a test of this folder does not expect is a failure. The mark goes first,
    # so that a test's own filterwarnings marks take precedence over it.
    for item in items:
        if HERE in item.path.resolve().parents:
            item.add_marker(pytest.mark.filterwarnings("error"), append=False)


@pytest.fixture(scope="session")
def small_study(tmp_path_factory) -> pathlib.Path:
    """The folder of the CI study, run once."""
    out = tmp_path_factory.mktemp("study") / "out"
    done = run_study("run", "--out", str(out), "--quiet", *SMALL_STUDY)
    assert done.returncode == 0, done.stderr
    return out
