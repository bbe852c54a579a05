"""What a batch runs: a plan, and the ordered list of tests it expands to."""

from __future__ import annotations

import dataclasses
import itertools
import json
from typing import Iterable, Mapping, Sequence

from .._windows import window_starts

TRANSFORMS = ("standardise", "ranks", "none")
TRANSFORM_SPELLINGS = {"standardize": "standardise"}  # the same transform
MISSING = ("refuse", "drop")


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
    window: tuple[int, int] | None = None  # (first position, length); None: the whole series

    def key(self) -> str:
        """A canonical text of the test, the same in every process; the journal's record key.
        A test keys as it did before sharpening could be turned off, before missing values
        could be dropped and before windows, so that older journals still resume."""
        fields = dataclasses.asdict(self)
        for name, default in (("sharpening", True), ("missing", "refuse"), ("window", None)):
            if fields[name] == default:
                del fields[name]
        return json.dumps(fields, sort_keys=True, separators=(",", ":"))

    def columns(self) -> tuple[str, ...]:
        return (self.cause, self.effect) + self.conditioning

    def slice(self) -> slice:
        """The observations of the test among the table's rows."""
        if self.window is None:
            return slice(None)
        start, length = self.window
        return slice(start, start + length)

    def options(self) -> dict:
        """The keyword arguments of ``nlgc.test`` besides the series and ``threads``."""
        lags: dict = {"x": self.lag_cause, "y": self.lag_effect}
        if self.conditioning:
            lags["conditioning"] = list(self.lag_conditioning)
        options = dict(
            lags=lags,
            transform=self.transform,
            bandwidth=self.bandwidth,
            sharpening_bandwidth=self.sharpening_bandwidth,
            variance_lags=self.variance_lags,
            pvalue="permutation" if self.surrogates > 0 else "asymptotic",
            neighbours=self.neighbours,
            seed=self.seed,
        )
        if not self.sharpening:
            options["sharpening"] = False
        if self.missing != "refuse":
            options["missing"] = self.missing
        if self.surrogates > 0:
            options["surrogates"] = self.surrogates
        return options


@dataclasses.dataclass(frozen=True)
class Plan:
    """A grid of tests over the columns of one table.

    columns: the series whose ordered pairs are tested (None: every column of the table that
        is not a conditioning series); ignored when ``pairs`` is given.
    pairs: explicit (cause, effect) pairs, in the order given.
    conditioning: the conditioning series of every test (empty: bivariate tests).
    lags: the lag grid; each entry is an int (every series), a (cause, effect, conditioning)
        triple, or a dict with keys "x", "y", "conditioning" as ``nlgc.test`` takes it.
    transforms, bandwidths, sharpening_bandwidths: further grids (None: the default rule).
    sharpening: the grid of True (sharpened, as the programs run) and False (the plain
        kernel test).
    variance_lags, surrogates, neighbours, seed: the same for every test (surrogates 0: no
        permutation p-values).
    missing: the grid of "refuse" (a NaN or an infinity is flagged, as the programs do) and
        "drop" (the observations that hold one are left out).
    window, step: every test on every window of ``window`` consecutive rows, ``step`` rows
        apart, the last window ending at the last row, as ``nlgc.rolling`` places them
        (window None: each test on the whole series). The windows are innermost in the plan
        order: each test's rows follow each other, from the earliest window to the latest.
    """

    columns: Sequence[str] | None = None
    pairs: Sequence[tuple[str, str]] | None = None
    conditioning: Sequence[str] = ()
    lags: Sequence[int | tuple | Mapping] = (1,)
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

    def tests(self, available: Iterable[str]) -> list[PlannedTest]:
        """The tests in plan order: pairs, then lags, bandwidths, sharpening bandwidths,
        sharpening on or off, transforms and, innermost, the missing-value rules, each test
        once (at its first place). ``available`` names the columns of the table. The tests
        are not yet placed in windows: ``in_windows`` does that, knowing the table's length."""
        available = list(available)
        conditioning = tuple(_names(self.conditioning, "conditioning"))
        _require_known(conditioning, available)
        if len(set(conditioning)) != len(conditioning):
            raise ValueError(f"conditioning names a column twice: {', '.join(conditioning)}")
        pairs = self._pairs(available, conditioning)
        lags = [_lag_triple(entry, len(conditioning)) for entry in _non_empty(self.lags, "lags")]
        transforms = [TRANSFORM_SPELLINGS.get(t, t) if isinstance(t, str) else t
                      for t in _non_empty(self.transforms, "transforms")]
        for transform in transforms:
            if transform not in TRANSFORMS:
                raise ValueError(
                    f"transform {transform!r} is not one of {', '.join(TRANSFORMS)}")
        bandwidths = [_bandwidth(b, "bandwidth") for b in _non_empty(self.bandwidths, "bandwidths")]
        sharpening = [_bandwidth(b, "sharpening bandwidth")
                      for b in _non_empty(self.sharpening_bandwidths, "sharpening_bandwidths")]
        switches = list(_non_empty(self.sharpening, "sharpening"))
        for switch in switches:
            if not isinstance(switch, bool):
                raise TypeError(f"sharpening holds True or False, not {switch!r}")
        rules = list(_non_empty(self.missing, "missing"))
        for rule in rules:
            if rule not in MISSING:
                raise ValueError(f"missing {rule!r} is not one of {', '.join(MISSING)}")
        self.windows(0)  # checks window and step
        _check_int(self.surrogates, "surrogates", 0)
        _check_int(self.neighbours, "neighbours", 1)
        _check_int(self.seed, "seed", 0)
        if self.variance_lags is not None:
            _check_int(self.variance_lags, "variance_lags", 1)
        tests = (
            PlannedTest(cause, effect, conditioning, lag[0], lag[1], lag[2], transform,
                        bandwidth, sharpening_bandwidth, self.variance_lags, self.surrogates,
                        self.neighbours, self.seed, switch, rule)
            for (cause, effect), lag, bandwidth, sharpening_bandwidth, switch, transform, rule
            in itertools.product(pairs, lags, bandwidths, sharpening, switches, transforms,
                                 rules))
        return list(dict.fromkeys(tests))  # a test that the grids give twice comes once

    def windows(self, rows: int) -> list[tuple[int, int]] | None:
        """The (first position, length) of each window over a table of ``rows`` rows, in
        time order; None without windows."""
        if self.window is None:
            return None
        _check_int(self.window, "window", 1)
        _check_int(self.step, "step", 1)
        return [(start, self.window) for start in window_starts(rows, self.window, self.step)]

    def in_windows(self, tests: list[PlannedTest], rows: int) -> list[PlannedTest]:
        """``tests`` (as ``tests`` returns them) each over every window of a table of ``rows``
        rows, windows innermost; ``tests`` itself without windows. Raises ValueError when the
        window is longer than the table."""
        windows = self.windows(rows)
        if windows is None:
            return tests
        if not windows:
            raise ValueError(f"window: {self.window} rows, but the table holds {rows}")
        return [dataclasses.replace(test, window=window) for test in tests for window in windows]

    def _pairs(self, available: list[str], conditioning: tuple[str, ...]) -> list[tuple[str, str]]:
        if self.pairs is not None:
            pairs = []
            for pair in self.pairs:
                if isinstance(pair, str) or len(pair) != 2:
                    raise ValueError(f"a pair is (cause, effect), not {pair!r}")
                cause, effect = pair
                _require_known((cause, effect), available)
                if cause == effect:
                    raise ValueError(f"pair {cause}:{effect} tests a series on itself")
                pairs.append((cause, effect))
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
            pairs = [(a, b) for a in columns for b in columns if a != b]
        for cause, effect in pairs:
            for name in (cause, effect):
                if name in conditioning:
                    raise ValueError(f"column {name} is both in a pair and a conditioning series")
        return pairs


def _names(names, what: str) -> list[str]:
    if isinstance(names, str):
        raise TypeError(f"{what} is a list of column names, not the string {names!r}")
    return list(names)


def _non_empty(values, what: str) -> list:
    values = [values] if isinstance(values, (str, int, float, Mapping)) or values is None \
        else list(values)
    if not values:
        raise ValueError(f"{what} is empty")
    return values


def _require_known(names: Iterable[str], available: list[str]) -> None:
    for name in names:
        if name not in available:
            raise ValueError(f"no column named {name!r} (columns: {', '.join(available)})")


def _check_int(value, what: str, low: int) -> None:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{what} must be an int, not {value!r}")
    if value < low:
        raise ValueError(f"{what} must be at least {low}, not {value}")


def _lag_triple(entry, conditioning_count: int) -> tuple[int, int, tuple[int, ...]]:
    if isinstance(entry, Mapping):
        unknown = set(entry) - {"x", "y", "conditioning"}
        if unknown:
            raise ValueError(f"lags has unknown keys: {', '.join(sorted(unknown))}")
        cause, effect = entry.get("x", 1), entry.get("y", 1)
        conditioning = entry.get("conditioning", 1)
    elif isinstance(entry, int) and not isinstance(entry, bool):
        cause = effect = conditioning = entry
    elif isinstance(entry, (tuple, list)) and len(entry) == 3:
        cause, effect, conditioning = entry
    else:
        raise ValueError(f"a lag is an int, a (cause, effect, conditioning) triple or a dict, "
                         f"not {entry!r}")
    if isinstance(conditioning, (tuple, list)):
        conditioning = tuple(conditioning)
        if len(conditioning) != conditioning_count:
            raise ValueError(f"{len(conditioning)} conditioning lags for "
                             f"{conditioning_count} conditioning series")
    else:
        conditioning = (conditioning,) * conditioning_count
    for lag in (cause, effect) + conditioning:
        _check_int(lag, "a lag", 1)
    return cause, effect, conditioning


def _bandwidth(value, what: str) -> float | None:
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError(f"a {what} is a number or None, not {value!r}")
    value = float(value)
    if not value > 0 or value == float("inf"):
        raise ValueError(f"a {what} must be a positive finite number, not {value!r}")
    return value
