"""What a batch runs: a plan, and the tests it expands to (the grid, in grid.py). The
values of the plan's settings are the library's to judge (settings.py)."""

from __future__ import annotations

import dataclasses
from typing import TYPE_CHECKING, Any, Iterable, Mapping, Sequence, TypeVar, Union, cast

from .._windows import window_starts

if TYPE_CHECKING:
    from .grid import Pairs, PlannedTests

# A lag entry of a plan: N, a (cause, effect, conditioning) triple whose conditioning is N or
# one lag per series, or a dict as nlgc.test takes it.
LagEntry = Union[int, Sequence[Union[int, Sequence[int]]], Mapping[str, Union[int, Sequence[int]]]]
_T = TypeVar("_T")


@dataclasses.dataclass(frozen=True)
class PlannedTest:
    """One test of the batch: the keyword arguments of one ``nlgc.test`` call, by column name."""

    cause: str
    effect: str
    conditioning: tuple[str, ...]
    lag_cause: int
    lag_effect: int
    lag_conditioning: tuple[int, ...]
    transform: str
    bandwidth: float | None  # None: the default rule
    sharpening_bandwidth: float | None
    variance_lags: int | None
    surrogates: int  # 0: asymptotic p-values only
    neighbours: int
    seed: int
    sharpening: bool = True  # False: the plain kernel test
    missing: str = "refuse"  # "drop": observations with a NaN or an infinity are left out
    window: tuple[int, int] | None = None  # (first row, length); None: the whole series
    # Where the surrogates exchange the cause: "adaptive" or "nearest" (nlgc.Permutation)
    neighbourhood: str = "adaptive"

    def key(self) -> str:
        """A canonical text of the test, the same in every process; the journal's record key
        (journal.record_key)."""
        from .journal import record_key
        return record_key(self)

    def columns(self) -> tuple[str, ...]:
        return (self.cause, self.effect) + self.conditioning

    def rows(self) -> slice:
        """The observations of the test among the table's rows."""
        if self.window is None:
            return slice(None)
        start, length = self.window
        return slice(start, start + length)

    def options(self) -> dict[str, Any]:
        """The keyword arguments of ``nlgc.test`` besides the series and ``threads``."""
        lags: dict[str, int | list[int]] = {"cause": self.lag_cause, "effect": self.lag_effect}
        if self.conditioning:
            lags["conditioning"] = list(self.lag_conditioning)
        options = dict(
            lags=lags,
            transform=self.transform,
            bandwidth=self.bandwidth,
            sharpening_bandwidth=self.sharpening_bandwidth,
            variance_lags=self.variance_lags,
            pvalue=self.pvalue(),
        )
        if not self.sharpening:
            options["sharpening"] = False
        if self.missing != "refuse":
            options["missing"] = self.missing
        for field in dataclasses.fields(self):
            # Any further field is a keyword of nlgc.test, passed when it is not the default.
            if field.name not in _TEST_FIELDS and getattr(self, field.name) != field.default:
                options[field.name] = getattr(self, field.name)
        return options

    def pvalue(self) -> Any:
        """The pvalue= of ``nlgc.test``: the test's nlgc.Permutation, or "asymptotic" without
        surrogates."""
        if self.surrogates > 0:
            import nlgc  # the library of the process that runs the test
            return nlgc.Permutation(surrogates=self.surrogates, neighbours=self.neighbours,
                                    seed=self.seed, neighbourhood=self.neighbourhood)
        return "asymptotic"


# The fields of a test that options() turns into nlgc.test's keywords one by one.
_TEST_FIELDS = frozenset(("cause", "effect", "conditioning", "lag_cause", "lag_effect",
                          "lag_conditioning", "transform", "bandwidth", "sharpening_bandwidth",
                          "variance_lags", "surrogates", "neighbours", "seed", "sharpening",
                          "missing", "window", "neighbourhood"))


@dataclasses.dataclass(frozen=True)
class Plan:
    """A grid of tests over the columns of one table.

    Fields:
        columns: the series whose ordered pairs are tested (None: every column of the table
            that is not a conditioning series); ignored when ``pairs`` is given.
        pairs: explicit (cause, effect) pairs, in the order given.
        conditioning: the conditioning series of every test (empty: bivariate tests).
        lags: the lag grid; each entry is an int (every series), a (cause, effect,
            conditioning) triple, or a dict with keys "cause", "effect", "conditioning" as
            ``nlgc.test`` takes it.
        transforms, bandwidths, sharpening_bandwidths: further grids (None: the default
            rule).
        sharpening: the grid of True (sharpened, as the programs run) and False (the plain
            kernel test).
        variance_lags, surrogates, neighbours, seed, neighbourhood: the same for every test
            (surrogates 0: no permutation p-values; neighbourhood "adaptive" or "nearest", as
            nlgc.Permutation takes it).
        missing: the grid of "refuse" (a NaN or an infinity is flagged, as the programs do)
            and "drop" (the observations that hold one are left out).
        window, step: every test on every window of ``window`` consecutive rows, ``step``
            rows apart, the last window ending at the last row, as ``nlgc.rolling`` places
            them (window None: each test on the whole series).
    """

    columns: Sequence[str] | None = None
    pairs: Sequence[tuple[str, str]] | None = None
    conditioning: Sequence[str] = ()
    lags: Sequence[LagEntry] = (1,)
    transforms: Sequence[str] = ("standardise",)
    bandwidths: Sequence[float | None] = (None,)
    sharpening_bandwidths: Sequence[float | None] = (None,)
    sharpening: Sequence[bool] = (True,)
    variance_lags: int | None = None
    surrogates: int = 0
    neighbours: int = 5
    seed: int = 0
    missing: Sequence[str] = ("refuse",)
    window: int | None = None
    step: int = 1
    neighbourhood: str = "adaptive"

    # Further fields are settings that every test shares, a field of PlannedTest and a
    # keyword of nlgc.test of the same name.

    def tests(self, available: Iterable[str], rows: int | None = None) -> list[PlannedTest]:
        """The tests in plan order: pairs, then lags, bandwidths, sharpening bandwidths,
        sharpening on or off, transforms, the missing-value rules and, innermost, the windows
        (from the earliest to the latest), each test once (at its first place). ``available``
        names the columns of the table, ``rows`` counts its rows (needed for windows).

        Raises:
            SettingRefused: (a ValueError) for a value of a setting that the library refuses
                for every test, e.g. ``lags=[0]``; the message names the field.
            ValueError: for columns the table does not have, or pairs that cannot be formed.
            TypeError: for values of the wrong type."""
        return list(self.expand(available, rows))

    def expand(self, available: Iterable[str], rows: int | None = None) -> PlannedTests:
        """The same tests as ``tests`` as a sequence that makes each test when it is reached,
        checked as ``tests`` checks them: a plan of millions of tests takes no memory."""
        from .grid import PlannedTests
        from .settings import checked_settings
        available = list(available)
        conditioning = tuple(_names(self.conditioning, "conditioning"))
        _require_known(conditioning, available)
        if len(set(conditioning)) != len(conditioning):
            raise ValueError(f"conditioning names a column twice: {', '.join(conditioning)}")
        pairs = self._pairs(available, conditioning)
        more = {field.name: getattr(self, field.name) for field in dataclasses.fields(self)
                if field.name not in _PLAN_FIELDS}
        settings = checked_settings(
            len(conditioning), lags=_non_empty(self.lags, "lags"),
            transforms=_non_empty(self.transforms, "transforms"),
            bandwidths=_non_empty(self.bandwidths, "bandwidths"),
            sharpening_bandwidths=_non_empty(self.sharpening_bandwidths,
                                             "sharpening_bandwidths"),
            sharpening=_non_empty(self.sharpening, "sharpening"),
            missing=_non_empty(self.missing, "missing"), variance_lags=self.variance_lags,
            surrogates=self.surrogates, neighbours=self.neighbours, seed=self.seed,
            neighbourhood=self.neighbourhood, **more)
        windows = self._windows(rows)
        return PlannedTests(pairs, conditioning, settings.lags, settings.bandwidths,
                            settings.sharpening_bandwidths, settings.sharpening,
                            settings.transforms, rules=settings.missing, windows=windows,
                            **settings.fixed)

    def _windows(self, rows: int | None) -> list[tuple[int, int] | None]:
        """(first row, length) of each window in time order; [None] without windows."""
        if self.window is None:
            return [None]
        window, step = _window_size(self.window, "window"), _window_size(self.step, "step")
        if rows is None:
            raise ValueError("a plan with windows needs the number of rows of the table")
        if window > rows:
            raise ValueError(f"window: {window} rows, but the table holds {rows}")
        return [(start, window) for start in window_starts(rows, window, step)]

    def _pairs(self, available: list[str], conditioning: tuple[str, ...]) -> Pairs:
        from .grid import ExplicitPairs, OrderedPairs
        pairs: Pairs
        if self.pairs is not None:
            given: list[tuple[str, str]] = []
            for pair in self.pairs:
                if isinstance(pair, str) or len(pair) != 2:
                    raise ValueError(f"a pair is (cause, effect), not {pair!r}")
                cause, effect = pair
                _require_known((cause, effect), available)
                if cause == effect:
                    raise ValueError(f"pair {cause}:{effect} tests a series on itself")
                given.append((cause, effect))
            pairs = ExplicitPairs(given)
        else:
            if self.columns is None:
                columns = [c for c in available if c not in conditioning]
            else:
                columns = _names(self.columns, "columns")
                _require_known(columns, available)
            if len(set(columns)) != len(columns):
                raise ValueError(f"columns names a column twice: {', '.join(columns)}")
            if len(columns) < 2:
                raise ValueError("a batch needs at least two columns to form pairs")
            pairs = OrderedPairs(columns)
        for name in pairs.names():
            if name in conditioning:
                raise ValueError(f"column {name} is both in a pair and a conditioning series")
        return pairs


def _names(names: Iterable[str], what: str) -> list[str]:
    if isinstance(names, str):
        raise TypeError(f"{what} is a list of column names, not the string {names!r}")
    return list(names)


def _non_empty(values: Sequence[_T], what: str) -> list[_T]:
    # A single value given for a grid is a grid of one (a text is one value, not letters).
    listed = [cast(_T, values)] if isinstance(values, (str, int, float, Mapping)) \
        or values is None else list(values)
    if not listed:
        raise ValueError(f"{what} is empty")
    return listed


def _require_known(names: Iterable[str], available: list[str]) -> None:
    for name in names:
        if name not in available:
            raise ValueError(f"no column named {name!r} (columns: {', '.join(available)})")


def _window_size(value: object, what: str) -> int:
    # The windows are placed here, not by the compiled library: checked as nlgc.rolling checks
    # its window and step.
    from .._checks import integer
    size = integer(value, what)
    if size < 1:
        raise ValueError(f"{what} must be at least 1, not {size}")
    return size


# The fields of a Plan that expand() reads one by one.
_PLAN_FIELDS = frozenset(("columns", "pairs", "conditioning", "lags", "transforms", "bandwidths",
                          "sharpening_bandwidths", "sharpening", "variance_lags", "surrogates",
                          "neighbours", "seed", "missing", "window", "step", "neighbourhood"))
