"""The grid of a plan: its pairs and its tests in plan order, each made when it is reached,
so that a plan of millions of tests takes no memory."""

from __future__ import annotations

import itertools
from typing import Any, Iterable, Iterator, Sequence, overload

from .plan import PlannedTest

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
                 transforms: Sequence[str], *, rules: Sequence[str] = ("refuse",),
                 windows: Sequence[tuple[int, int] | None] = (None,), **fixed: Any):
        """``fixed``: the fields that every test shares (variance_lags, surrogates,
        neighbours, seed), by name."""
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
        self.fixed = dict(fixed)
        self.variance_lags: int | None = fixed["variance_lags"]
        self.surrogates: int = fixed["surrogates"]
        self.neighbours: int = fixed["neighbours"]
        self.seed: int = fixed["seed"]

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
        return PlannedTest(cause=pair[0], effect=pair[1], conditioning=self.conditioning,
                           lag_cause=lag[0], lag_effect=lag[1], lag_conditioning=lag[2],
                           transform=transform, bandwidth=bandwidth,
                           sharpening_bandwidth=sharpening_bandwidth, sharpening=switch,
                           missing=rule, window=window, **self.fixed)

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

    def setting_values(self) -> dict[str, list[Any]]:
        """The values that each field of the tests takes (with repeats), lags as (cause,
        effect, conditioning) triples, read from the grids rather than from every test: each
        combination of grid values is a test."""
        bandwidths, sharpening_bandwidths, switches, transforms, rules, windows = self._inner
        values: dict[str, list[Any]] = {
            "cause": [pair[0] for pair in self.pairs], "effect": [pair[1] for pair in self.pairs],
            "conditioning": [self.conditioning], "lags": list(self.lags),
            "transform": transforms, "bandwidth": bandwidths,
            "sharpening_bandwidth": sharpening_bandwidths, "sharpening": switches,
            "missing": rules, "window": windows}
        values.update({name: [value] for name, value in self.fixed.items()})
        return values

    def columns_used(self) -> list[str]:
        """Every column that some test reads."""
        return list(dict.fromkeys(self.pairs.names() + list(self.conditioning)))
