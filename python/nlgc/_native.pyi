# Type stubs of the compiled part: the library's types under the package's names, and its
# entry points. The package checks every argument's type before it calls these.
import enum
from typing import Optional

import numpy as np

class Transform(enum.Enum):
    none: int
    standardise: int
    ranks: int

class Lags:
    x: int
    y: int
    conditioning: list[int]
    def __init__(self, *, x: int = 1, y: int = 1, conditioning: list[int] = ...) -> None: ...

class Permutation:
    surrogates: int
    neighbours: int
    seed: int
    def __init__(self, *, surrogates: int, neighbours: int, seed: int) -> None: ...

class Options:
    transform: Transform
    lags: Lags
    bandwidth: float
    sharpening_bandwidth: float
    variance_lags: int
    threads: int
    permutation: Permutation
    sharpening: bool
    def __init__(self, *, transform: Transform = ..., lags: Lags = ..., bandwidth: float = 0.0,
                 sharpening_bandwidth: float = 0.0, variance_lags: int = 0, threads: int = 0,
                 permutation: Permutation = ..., sharpening: bool = True) -> None: ...

class SeriesFlags:
    not_finite: bool
    no_variance: bool
    too_large: bool

class Diagnostics:
    series: list[SeriesFlags]
    identical: list[tuple[int, int]]
    T2_variance_unreliable: bool
    HJ_variance_unreliable: bool

class PermutationResult:
    surrogates: int
    neighbours: int
    seed: int
    p_T2: float
    p_HJ: float
    T2_mean: float
    T2_sd: float
    HJ_mean: float
    HJ_sd: float

class Result:
    n: int
    d: int
    bandwidth: float
    sharpening_bandwidth: float
    variance_lags: int
    T2: float
    T2_z: float
    p_T2: float
    HJ: float
    HJ_z: float
    p_HJ: float
    permutation: Optional[PermutationResult]
    diagnostics: Diagnostics
    def __init__(self) -> None: ...

def run_test(cause: np.ndarray, effect: np.ndarray, conditioning: list[np.ndarray],
             options: Options) -> Result: ...
def run_both_directions(x: np.ndarray, y: np.ndarray, conditioning: list[np.ndarray],
                        options: Options) -> list[Result]: ...
def surrogate_statistics(cause: np.ndarray, effect: np.ndarray, conditioning: list[np.ndarray],
                         options: Options, first: int,
                         count: int) -> tuple[np.ndarray, np.ndarray]: ...
def summarise_surrogates(observed: Result, T2_z: np.ndarray, HJ_z: np.ndarray,
                         permutation: Permutation) -> PermutationResult: ...
def default_bandwidths(N: int, d: int) -> tuple[float, float]: ...
def default_variance_lags(N: int) -> int: ...
def series_addresses(cause: np.ndarray, effect: np.ndarray,
                     conditioning: list[np.ndarray]) -> list[int]: ...
