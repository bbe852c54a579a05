"""Fixtures of the package's tests; the code they share is in package_support."""

import pathlib

import pytest

import nlgc
from package_support import random_series


def pytest_report_header(config):
    return f"nlgc {nlgc.__version__} from {pathlib.Path(nlgc.__file__).parent}"


@pytest.fixture(scope="session")
def small_series():
    """Five series of 120 values: x, y, and three to condition on."""
    return random_series(seed=20240611, count=5, N=120)
