"""What the package's tests share: where the repository and the built programs are, and small
generated series.

The tests run against the nlgc package that the interpreter imports (installed, or the build
tree's copy with PYTHONPATH=<build>/python). The C++ executables they compare with come from
the build tree: NLGC_BUILD_DIR, by default build/ at the top of the repository.
"""

import os
import pathlib

import numpy as np
import pytest

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = REPOSITORY / "examples"


def build_dir() -> pathlib.Path:
    return pathlib.Path(os.environ.get("NLGC_BUILD_DIR", REPOSITORY / "build"))


def built(relative: str) -> pathlib.Path:
    """A program of the build tree; fails (not skips) when it is missing."""
    path = build_dir() / relative
    if not path.is_file():
        pytest.fail(f"{path} is missing: build the tree first or set NLGC_BUILD_DIR")
    return path


def random_series(seed: int, count: int, N: int) -> list[np.ndarray]:
    """count independent series of N values: AR(1) noise, with a nonlinear link from the first
    to the second, so that the statistics are of ordinary size."""
    rng = np.random.default_rng(seed)
    series = []
    for _ in range(count):
        e = rng.standard_normal(N)
        s = np.empty(N)
        s[0] = e[0]
        for t in range(1, N):
            s[t] = 0.4 * s[t - 1] + e[t]
        series.append(s)
    if count >= 2:
        series[1][1:] += 0.5 * series[0][:-1] ** 2
    return series
