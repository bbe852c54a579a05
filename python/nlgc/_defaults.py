"""The library's default bandwidths and variance lags."""

from __future__ import annotations

from typing import NamedTuple

from . import _native
from ._checks import integer


class Bandwidths(NamedTuple):
    """The default bandwidths of one test, as default_bandwidths gives them.

    Fields:
        test: epsilon, the bandwidth of the test kernel.
        sharpening: the bandwidth of the data sharpening.
    """

    test: float
    sharpening: float


def default_bandwidths(N: int, d: int) -> Bandwidths:
    """The default bandwidths for series of N values and observations of d coordinates:
    ``test = 2.4 * N**r`` with ``r = -2 / (d + 8)``, ``sharpening = 4.0 * N**s`` with
    ``s = -1 / (d + 3)``. These rates balance the squared bias of order ``epsilon**8`` left after
    the sharpening against the variance of order ``1 / (n**2 * epsilon**d)``. For d = 4 and
    d = 5 the rates are the programs' own decimals (r = -0.16666667 and -0.153846,
    s = -0.14285714 and -0.125), so that the defaults reproduce the programs.

    Args:
        N: the number of values of each series, at least 1.
        d: the coordinates of an observation, at least 1: lags x + lags y + 1 + the
            conditioning lags.

    Returns:
        Bandwidths: test and sharpening.

    Raises:
        ValueError: for N or d below 1.
    """
    N, d = integer(N, "N"), integer(d, "d")
    if N < 1 or d < 1:
        raise ValueError(f"N and d must be at least 1, not {N} and {d}")
    return Bandwidths(*_native.default_bandwidths(N, d))


def default_variance_lags(N: int) -> int:
    """``floor(N ** (1/4))``, the default number of lags K of the long-run variances.

    Args:
        N: the number of values of each series, at least 1.

    Returns:
        int: K, at least 1.

    Raises:
        ValueError: for N below 1.
    """
    N = integer(N, "N")
    if N < 1:
        raise ValueError(f"N must be at least 1, not {N}")
    return _native.default_variance_lags(N)
