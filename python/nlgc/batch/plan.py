"""What a batch runs: a plan, and the ordered list of tests it expands to."""

from __future__ import annotations

import dataclasses
import itertools
import json
from typing import Any, Iterable, Iterator, Mapping, Sequence, TypeVar, Union, cast, overload

from .._windows import window_starts

TRANSFORMS = ("standardise", "ranks", "none")
TRANSFORM_SPELLINGS = {"standardize": "standardise"}  # the same transform
MISSING = ("refuse", "drop")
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

    def key(self) -> str:
        """A canonical text of the test, the same in every process; the journal's record key.
        A test keys as it did before sharpening could be turned off, before missing values
        could be dropped and before windows, so that older journals still resume."""
        fields: dict[str, object] = {name: getattr(self, name) for name in _KEY_FIELDS}
        if not self.sharpening:
            fields["sharpening"] = False
        if self.missing != "refuse":
            fields["missing"] = self.missing
        if self.window is not None:
            fields["window"] = list(self.window)
        return json.dumps(fields, sort_keys=True, separators=(",", ":"))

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
        return options

    def pvalue(self) -> Any:
        """The pvalue= of ``nlgc.test``: the test's nlgc.Permutation, or "asymptotic" without
        surrogates."""
        if self.surrogates > 0:
            import nlgc  # the library of the process that runs the test
            return nlgc.Permutation(surrogates=self.surrogates, neighbours=self.neighbours,
                                    seed=self.seed)
        return "asymptotic"


_KEY_FIELDS = tuple(field.name for field in dataclasses.fields(PlannedTest)
                    if field.name not in ("sharpening", "missing", "window"))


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
        variance_lags, surrogates, neighbours, seed: the same for every test (surrogates 0:
            no permutation p-values).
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

    def tests(self, available: Iterable[str], rows: int | None = None) -> list[PlannedTest]:
        """The tests in plan order: pairs, then lags, bandwidths, sharpening bandwidths,
        sharpening on or off, transforms, the missing-value rules and, innermost, the windows
        (from the earliest to the latest), each test once (at its first place). ``available``
        names the columns of the table, ``rows`` counts its rows (needed for windows)."""
        return list(self.expand(available, rows))

    def expand(self, available: Iterable[str], rows: int | None = None) -> PlannedTests:
        """The same tests as ``tests`` as a sequence that makes each test when it is reached,
        checked as ``tests`` checks them: a plan of millions of tests takes no memory."""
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
        windows = self._windows(rows)
        _check_int(self.surrogates, "surrogates", 0)
        _check_int(self.neighbours, "neighbours", 1)
        _check_int(self.seed, "seed", 0)
        if self.variance_lags is not None:
            _check_int(self.variance_lags, "variance_lags", 1)
        return PlannedTests(pairs, conditioning, lags, bandwidths, sharpening, switches,
                            transforms, variance_lags=self.variance_lags,
                            surrogates=self.surrogates, neighbours=self.neighbours,
                            seed=self.seed, rules=rules, windows=windows)

    def _windows(self, rows: int | None) -> list[tuple[int, int] | None]:
        """(first row, length) of each window in time order; [None] without windows."""
        if self.window is None:
            return [None]
        _check_int(self.window, "window", 1)
        _check_int(self.step, "step", 1)
        if rows is None:
            raise ValueError("a plan with windows needs the number of rows of the table")
        if self.window > rows:
            raise ValueError(f"window: {self.window} rows, but the table holds {rows}")
        return [(start, self.window) for start in window_starts(rows, self.window, self.step)]

    def _pairs(self, available: list[str], conditioning: tuple[str, ...]) -> Pairs:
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


class Pairs(Sequence[tuple[str, str]]):
    """The (cause, effect) pairs of a plan, each once, in plan order."""

    def names(self) -> list[str]:
        """The columns of the pairs, each once, in the order they first appear."""
        raise NotImplementedError

    def cause_counts(self) -> dict[str, int]:
        """How many pairs each column is the cause of."""
        raise NotImplementedError


class ExplicitPairs(Pairs):
    """Pairs as given, a pair given twice kept at its first place."""

    def __init__(self, pairs: Iterable[tuple[str, str]]):
        self._pairs = list(dict.fromkeys(pairs))

    def __len__(self) -> int:
        return len(self._pairs)

    @overload
    def __getitem__(self, index: int) -> tuple[str, str]: ...

    @overload
    def __getitem__(self, index: slice) -> list[tuple[str, str]]: ...

    def __getitem__(self, index: int | slice) -> tuple[str, str] | list[tuple[str, str]]:
        return self._pairs[index]

    def __iter__(self) -> Iterator[tuple[str, str]]:
        return iter(self._pairs)

    def names(self) -> list[str]:
        return list(dict.fromkeys(name for pair in self._pairs for name in pair))

    def cause_counts(self) -> dict[str, int]:
        counts: dict[str, int] = {}
        for cause, _ in self._pairs:
            counts[cause] = counts.get(cause, 0) + 1
        return counts


class OrderedPairs(Pairs):
    """Every ordered pair of distinct columns, by cause then effect in the columns' order,
    without holding the k (k - 1) pairs."""

    def __init__(self, columns: Sequence[str]):
        self._columns = list(columns)

    def __len__(self) -> int:
        k = len(self._columns)
        return k * (k - 1)

    @overload
    def __getitem__(self, index: int) -> tuple[str, str]: ...

    @overload
    def __getitem__(self, index: slice) -> list[tuple[str, str]]: ...

    def __getitem__(self, index: int | slice) -> tuple[str, str] | list[tuple[str, str]]:
        if isinstance(index, slice):
            return [self[i] for i in range(*index.indices(len(self)))]
        if index < 0:
            index += len(self)
        if not 0 <= index < len(self):
            raise IndexError("pair index out of range")
        cause, effect = divmod(index, len(self._columns) - 1)
        return self._columns[cause], self._columns[effect + (effect >= cause)]

    def __iter__(self) -> Iterator[tuple[str, str]]:
        for a in self._columns:
            for b in self._columns:
                if a != b:
                    yield a, b

    def names(self) -> list[str]:
        return list(self._columns)

    def cause_counts(self) -> dict[str, int]:
        return dict.fromkeys(self._columns, len(self._columns) - 1)


LagTriple = tuple[int, int, tuple[int, ...]]


class PlannedTests(Sequence[PlannedTest]):
    """The tests of a plan in plan order, each made when it is reached. A test that the grids
    give twice comes once: the grids' values are taken once each (at their first place), which
    drops exactly the repeated tests, as every test is one combination of grid values."""

    def __init__(self, pairs: Pairs, conditioning: tuple[str, ...], lags: Sequence[LagTriple],
                 bandwidths: Sequence[float | None],
                 sharpening_bandwidths: Sequence[float | None], switches: Sequence[bool],
                 transforms: Sequence[str], *, variance_lags: int | None, surrogates: int,
                 neighbours: int, seed: int, rules: Sequence[str] = ("refuse",),
                 windows: Sequence[tuple[int, int] | None] = (None,)):
        self.pairs = pairs
        self.conditioning = conditioning
        self.grid_size = (len(pairs) * len(lags) * len(bandwidths) * len(sharpening_bandwidths)
                          * len(switches) * len(transforms) * len(rules)
                          * len(windows))  # with the repeated values
        self.lags = list(dict.fromkeys(lags))
        self.windows = list(windows)
        self.rules = list(dict.fromkeys(rules))
        # The length of every window (None: the whole series), which sets each test's n.
        self.window_length = None if windows[0] is None else windows[0][1]
        self._inner: tuple[list[float | None], list[float | None], list[bool], list[str],
                           list[str], list[tuple[int, int] | None]] = (
            list(dict.fromkeys(bandwidths)), list(dict.fromkeys(sharpening_bandwidths)),
            list(dict.fromkeys(switches)), list(dict.fromkeys(transforms)),
            self.rules, self.windows)
        self._fixed = (variance_lags, surrogates, neighbours, seed)
        self.surrogates = surrogates

    def __len__(self) -> int:
        return len(self.pairs) * len(self.lags) * self.per_lag()

    def per_lag(self) -> int:
        """Tests per pair and lag: the product of the other grids."""
        count = 1
        for values in self._inner:
            count *= len(values)
        return count

    def _make(self, pair: tuple[str, str], lag: LagTriple, bandwidth: float | None,
              sharpening_bandwidth: float | None, switch: bool, transform: str, rule: str,
              window: tuple[int, int] | None) -> PlannedTest:
        variance_lags, surrogates, neighbours, seed = self._fixed
        return PlannedTest(pair[0], pair[1], self.conditioning, lag[0], lag[1], lag[2],
                           transform, bandwidth, sharpening_bandwidth, variance_lags, surrogates,
                           neighbours, seed, switch, rule, window)

    def __iter__(self) -> Iterator[PlannedTest]:
        inner = list(itertools.product(*self._inner))
        for pair in self.pairs:
            for lag in self.lags:
                for bandwidth, sharpening_bandwidth, switch, transform, rule, window in inner:
                    yield self._make(pair, lag, bandwidth, sharpening_bandwidth, switch,
                                     transform, rule, window)

    @overload
    def __getitem__(self, index: int) -> PlannedTest: ...

    @overload
    def __getitem__(self, index: slice) -> list[PlannedTest]: ...

    def __getitem__(self, index: int | slice) -> PlannedTest | list[PlannedTest]:
        if isinstance(index, slice):
            return [self[i] for i in range(*index.indices(len(self)))]
        if index < 0:
            index += len(self)
        if not 0 <= index < len(self):
            raise IndexError("test index out of range")
        digits: list[object] = []
        for values in reversed(self._inner):
            index, digit = divmod(index, len(values))
            digits.append(values[digit])
        bandwidth, sharpening_bandwidth, switch, transform, rule, window = reversed(digits)
        pair, lag = divmod(index, len(self.lags))
        return self._make(self.pairs[pair], self.lags[lag], bandwidth,  # type: ignore[arg-type]
                          sharpening_bandwidth, switch, transform, rule,  # type: ignore[arg-type]
                          window)  # type: ignore[arg-type]

    def columns_used(self) -> list[str]:
        """Every column that some test reads."""
        return list(dict.fromkeys(self.pairs.names() + list(self.conditioning)))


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


def _check_int(value: object, what: str, low: int) -> None:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{what} must be an int, not {value!r}")
    if value < low:
        raise ValueError(f"{what} must be at least {low}, not {value}")


def _lag_triple(entry: object, conditioning_count: int) -> tuple[int, int, tuple[int, ...]]:
    if isinstance(entry, Mapping):
        from .._renamed import renamed_lag_keys
        entry = renamed_lag_keys(entry)
        unknown = set(entry) - {"cause", "effect", "conditioning"}
        if unknown:
            raise ValueError(f"lags has unknown keys: {', '.join(sorted(unknown))}")
        cause, effect = entry.get("cause", 1), entry.get("effect", 1)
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


def _bandwidth(value: object, what: str) -> float | None:
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError(f"a {what} is a number or None, not {value!r}")
    value = float(value)
    if not value > 0 or value == float("inf"):
        raise ValueError(f"a {what} must be a positive finite number, not {value!r}")
    return value
