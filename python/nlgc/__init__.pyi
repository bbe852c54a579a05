# Type stubs of the public API of nlgc.
from dataclasses import dataclass
from typing import Any, Iterator, Literal, Mapping, NamedTuple, Optional, Sequence, Union, overload

import numpy as np
import numpy.typing as npt
import pandas

__version__: str

SeriesLike = Union[npt.ArrayLike, "pandas.Series[Any]"]
LagsArgument = Union[int, Mapping[str, Union[int, Sequence[int]]]]

@dataclass(frozen=True)
class Lags:
    cause: int
    effect: int
    conditioning: tuple[int, ...]
    @property
    def x(self) -> int: ...
    @property
    def y(self) -> int: ...

@dataclass(frozen=True)
class Permutation:
    surrogates: int = 199
    neighbours: int = 5
    seed: int = 0

PValueArgument = Union[str, Permutation]

@dataclass(frozen=True)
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
    T2_z: Optional[npt.NDArray[np.float64]] = None
    HJ_z: Optional[npt.NDArray[np.float64]] = None

@dataclass(frozen=True)
class TestResult:
    cause: str
    effect: str
    conditioning: tuple[str, ...]
    transform: str
    lags: Lags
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
    flags: tuple[str, ...]
    dropped: int = 0
    @property
    def statistic(self) -> float: ...
    @property
    def pvalue(self) -> float: ...
    def as_dict(self) -> dict[str, Any]: ...
    def summary(self) -> str: ...

@dataclass(frozen=True)
class BothDirections(Sequence[TestResult]):
    runs: tuple[TestResult, ...]
    @overload
    def __getitem__(self, index: int) -> TestResult: ...
    @overload
    def __getitem__(self, index: slice) -> Sequence[TestResult]: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[TestResult]: ...
    def lines(self, names: Optional[Sequence[str]] = None) -> list[str]: ...
    def to_frame(self) -> pandas.DataFrame: ...

class Bandwidths(NamedTuple):
    test: float
    sharpening: float

def test(
    x: SeriesLike,
    y: SeriesLike,
    conditioning: Union[Sequence[SeriesLike], pandas.DataFrame] = (),
    *,
    lags: LagsArgument = 1,
    transform: str = "standardise",
    bandwidth: Optional[float] = None,
    sharpening_bandwidth: Optional[float] = None,
    variance_lags: Optional[int] = None,
    threads: Optional[int] = None,
    pvalue: PValueArgument = "asymptotic",
    sharpening: bool = True,
    missing: str = "refuse",
    keep_surrogates: bool = False,
) -> TestResult: ...
def rolling(
    x: SeriesLike,
    y: SeriesLike,
    conditioning: Union[Sequence[SeriesLike], pandas.DataFrame] = (),
    *,
    window: int,
    step: int = 1,
    **test_options: Any,
) -> pandas.DataFrame: ...
def both_directions(
    x: SeriesLike,
    y: SeriesLike,
    conditioning: Union[Sequence[SeriesLike], pandas.DataFrame] = (),
    *,
    bandwidth: Optional[float] = None,
    sharpening_bandwidth: Optional[float] = None,
    variance_lags: Optional[int] = None,
    threads: Optional[int] = None,
    sharpening: bool = True,
) -> BothDirections: ...
def surrogate_statistics(
    x: SeriesLike,
    y: SeriesLike,
    conditioning: Union[Sequence[SeriesLike], pandas.DataFrame] = (),
    *,
    first: int,
    count: int,
    lags: LagsArgument = 1,
    transform: str = "standardise",
    bandwidth: Optional[float] = None,
    sharpening_bandwidth: Optional[float] = None,
    variance_lags: Optional[int] = None,
    threads: Optional[int] = None,
    pvalue: PValueArgument = "asymptotic",
    sharpening: bool = True,
    missing: str = "refuse",
) -> tuple[npt.NDArray[np.float64], npt.NDArray[np.float64]]: ...
def summarise_surrogates(
    result: TestResult,
    T2_z: npt.ArrayLike,
    HJ_z: npt.ArrayLike,
    permutation: Optional[Permutation] = None,
) -> PermutationResult: ...
@dataclass(frozen=True)
class SamplesResult:
    n: int
    d: int
    effect_past: int
    largest_lag: int
    transform: str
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
    flags: tuple[str, ...]
    dropped: int = 0
    @property
    def statistic(self) -> float: ...
    @property
    def pvalue(self) -> float: ...

ColumnsLike = Union[npt.ArrayLike, "pandas.Series[Any]", pandas.DataFrame, Sequence[SeriesLike]]

def test_on_samples(
    x: ColumnsLike,
    y: SeriesLike,
    z: Optional[ColumnsLike] = None,
    *,
    effect_past: int = 0,
    largest_lag: int = 1,
    transform: str = "standardise",
    bandwidth: Optional[float] = None,
    sharpening_bandwidth: Optional[float] = None,
    variance_lags: Optional[int] = None,
    threads: Optional[int] = None,
    pvalue: PValueArgument = "asymptotic",
    sharpening: bool = True,
    missing: str = "refuse",
    keep_surrogates: bool = False,
) -> SamplesResult: ...
def default_bandwidths(N: int, d: int) -> Bandwidths: ...
def default_variance_lags(N: int) -> int: ...
@overload
def example(as_frame: Literal[False] = ...) -> dict[str, npt.NDArray[np.float64]]: ...
@overload
def example(as_frame: Literal[True]) -> pandas.DataFrame: ...
@overload
def example(as_frame: bool) -> Union[dict[str, npt.NDArray[np.float64]], pandas.DataFrame]: ...
