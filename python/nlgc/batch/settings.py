"""The settings of a plan as the library judges them.

Each distinct value of a plan's grids, and each of its fixed settings, is checked once by the
code that checks the arguments of ``nlgc.test``: the package's checks (``nlgc._options``) and
the compiled library's, which ``nlgc.surrogate_statistics`` for no surrogates runs on a few
generated values without running a test. A value refused there is refused whatever the data
(a lag of 0, a bandwidth of -1): the plan is refused, naming its setting. A value that only
the length of the data rules out (a lag of 40 for series of 30 values) is judged on the data
by ``refuse_unrunnable``: the plan is refused when no test of it can run, and otherwise the
tests that cannot run fail in their rows.
"""

from __future__ import annotations

import dataclasses
import numbers
import re
from types import ModuleType
from typing import TYPE_CHECKING, Any, Sequence, cast

import numpy as np

if TYPE_CHECKING:
    from .grid import LagTriple, PlannedTests
    from .table import Table

# Observations of a probe beyond its largest lag: more than the default K of any probe.
_PROBE_EXTRA = 18
# The longest probe. A lag beyond it is refused for its coordinates, which the library checks
# before the length; a K or a number of neighbours beyond it is for the data to judge.
_LONGEST_PROBE = 2 ** 16

# The argument that begins one of the library's messages: "bandwidth: -1 is not ...",
# "lags['cause']: 0; ...", "transform must be ...", "x: 30 values leave ...".
_ARGUMENT = re.compile(
    r"(?P<name>lags(?:\['[a-z]+'\])?(?:\[\d+\])?|sharpening_bandwidth|bandwidth|variance_lags"
    r"|threads|surrogates|neighbours|seed|transform|missing|sharpening|x|y|conditioning\[\d+\])"
    r"(?::\s+|\s+(?=must |is ))")


class SettingRefused(ValueError):
    """A value of a plan's setting that no test of the plan can run with.

    Attributes:
        setting: the field of the Plan ("lags", "bandwidths", "variance_lags", ...).
        value: the value refused, as the plan gives it.
        reason: why, in the library's words.
        context: what the reason was found on, when it is the data (else empty).
    """

    def __init__(self, setting: str, value: Any, reason: str, context: str = "") -> None:
        self.setting, self.value, self.reason, self.context = setting, value, reason, context
        super().__init__(self.named(setting, repr(value)))

    def named(self, name: str, value_text: str) -> str:
        """The message, the setting called ``name`` and its value written ``value_text``
        (left out where the library's reason starts with it: "0; a lag must be at least 1",
        "-1 is not a positive finite number")."""
        repeated = self.reason.startswith((value_text + ";", value_text + " is not "))
        shown = "" if repeated else " " + value_text
        return f"{name}{shown}: {self.reason}{self.context}"


@dataclasses.dataclass(frozen=True)
class Settings:
    """The values of a plan's settings as the library accepted them, each grid in its order
    (repeats kept: the grid drops them)."""

    lags: list[LagTriple]
    transforms: list[str]
    bandwidths: list[float | None]
    sharpening_bandwidths: list[float | None]
    sharpening: list[bool]
    missing: list[str]
    # The settings that every test shares, by the field of the test: variance_lags,
    # surrogates, neighbours, seed and any other keyword of nlgc.test that a plan sets.
    fixed: dict[str, Any]


def checked_settings(conditioning: int, *, lags: Sequence[Any], transforms: Sequence[Any],
                     bandwidths: Sequence[Any], sharpening_bandwidths: Sequence[Any],
                     sharpening: Sequence[Any], missing: Sequence[Any], variance_lags: Any,
                     surrogates: Any, neighbours: Any, seed: Any, neighbourhood: Any = "adaptive",
                     **more: Any) -> Settings:
    """The settings of a plan with ``conditioning`` conditioning series, each value checked
    once by the library. ``more``: further keywords of nlgc.test that every test shares,
    checked as nlgc.surrogate_statistics takes them. Raises SettingRefused for a value the
    library refuses (TypeError for one of the wrong type), naming the plan's setting."""
    nlgc, options = _library()
    probe = _Probe(nlgc, conditioning)
    lag_triples = _each(lags, lambda entry: _lag_triple(probe, options, entry))
    names = _each(transforms, lambda value: _named(options.transform_of, "transforms", value))
    rules = _each(missing, lambda value: _named(options.missing_of, "missing", value))
    test_bandwidths = _each(bandwidths,
                            lambda value: probe.number("bandwidths", "bandwidth", value))
    sharpening_values = _each(sharpening_bandwidths, lambda value: probe.number(
        "sharpening_bandwidths", "sharpening_bandwidth", value))
    switches = _each(sharpening, lambda switch: probe.switch("sharpening", switch))
    if variance_lags is not None:
        length = _probe_length(variance_lags)
        probe.refuse("variance_lags", variance_lags,
                     probe.refusal(length, variance_lags=variance_lags), data_judges=length is None)
        variance_lags = int(variance_lags)
    permutation = _permutation(probe, surrogates, neighbours, seed, neighbourhood)
    for name, value in more.items():
        probe.refuse(name, value, probe.refusal(**{name: value}))
    fixed = dict(variance_lags=variance_lags,
                 surrogates=0 if _is_zero(surrogates) else permutation.surrogates,
                 neighbours=permutation.neighbours, seed=permutation.seed,
                 neighbourhood=permutation.neighbourhood, **more)
    return Settings(lag_triples, names, test_bandwidths, sharpening_values, switches, rules,
                    fixed)


def refuse_unrunnable(tests: PlannedTests, table: Table) -> None:
    """Raises SettingRefused when no test of ``tests`` can run on ``table`` for its lags, K
    or neighbours: when the library refuses each lag of the grid, with the other settings,
    for the longest series that the tests read (or for the length of their windows). A plan
    of which some tests can run is left to its rows."""
    usable = [name for name in tests.columns_used() if name in table.series]
    if not usable:
        return  # every test fails on its columns' errors, in its row
    if tests.window_length is not None:
        length = tests.window_length
        subject = f"its windows have {length} rows"
    else:
        longest = max(usable, key=lambda name: table.series[name].size)
        length = table.series[longest].size
        subject = f"the longest series, {longest}, has {length} values"
    if length == 0:
        return  # the tests fail on their empty series, in their rows
    nlgc, _ = _library()
    probe = _Probe(nlgc, len(tests.conditioning))
    neighbours = tests.neighbours if tests.surrogates > 0 else 1
    refusals = []
    for lag in tests.lags:
        refusal = probe.refusal(length, lags=_lags_argument(lag),
                                variance_lags=tests.variance_lags, neighbours=neighbours)
        if refusal is None:
            return
        refusals.append((lag, refusal))
    lag, refusal = refusals[0]
    argument, reason = _split(str(refusal))
    setting, value = "lags", cast(object, lag)
    if argument == "neighbours":
        setting, value = "neighbours", tests.neighbours
    elif argument == "variance_lags" and tests.variance_lags is not None:
        setting, value = "variance_lags", tests.variance_lags
    raise SettingRefused(setting, value, reason, f" (no test of the batch can run: {subject})")


def threads_refusal(threads: int) -> str | None:
    """Why the library refuses ``threads`` threads for a call, or None."""
    nlgc, _ = _library()
    refusal = _Probe(nlgc, 0).refusal(threads=threads)
    return None if refusal is None else _split(str(refusal))[1]


def _library() -> tuple[ModuleType, ModuleType]:
    import nlgc  # the library of the process that plans
    from nlgc import _options  # the checks of nlgc.test's arguments
    return nlgc, _options


class _Probe:
    """Calls of the library's checks on generated series: ``nlgc.surrogate_statistics`` for
    no surrogates, which checks every argument as ``nlgc.test`` does and runs nothing."""

    def __init__(self, nlgc: ModuleType, conditioning: int) -> None:
        self._nlgc = nlgc
        self._conditioning = conditioning
        self._values: dict[int, np.ndarray[Any, np.dtype[np.float64]]] = {}

    def refusal(self, length: int | None = None, *, neighbours: Any = 1, seed: Any = 0,
                threads: Any = 1, **arguments: Any) -> Exception | None:
        """The library's error for the arguments on series of ``length`` values (default: a
        few more than a lag of 1 needs), or None when it accepts them."""
        length = length or 1 + _PROBE_EXTRA
        values = self._values.get(length)
        if values is None:
            values = self._values[length] = np.arange(length, dtype=np.float64)
        try:
            pvalue = self._nlgc.Permutation(surrogates=1, neighbours=neighbours, seed=seed)
            self._nlgc.surrogate_statistics(values, values, [values] * self._conditioning,
                                            first=0, count=0, transform="none",
                                            threads=threads, pvalue=pvalue, **arguments)
        except (ValueError, TypeError) as e:
            return e
        return None

    def refuse(self, setting: str, value: Any, refusal: Exception | None,
               data_judges: bool = False) -> None:
        """Raises the refusal of ``value`` as the plan's ``setting``, unless there is none or
        only the data can judge it."""
        if refusal is None or data_judges:
            return
        raise _refused(setting, value, refusal)

    def switch(self, setting: str, value: Any) -> bool:
        self.refuse(setting, value, self.refusal(**{setting: value}))
        return bool(value)

    def number(self, setting: str, argument: str, value: Any) -> float | None:
        if value is None:
            return None  # the default rule
        self.refuse(setting, value, self.refusal(**{argument: value}))
        return float(value)


# The number of observations that ends some of the library's messages: a probe's, not the
# data's, where the value is refused whatever the data.
_PROBE_OBSERVATIONS = re.compile(r"(?<=number of observations), \d+$")


def _refused(setting: str, value: Any, error: BaseException | str) -> Exception:
    reason = _PROBE_OBSERVATIONS.sub("", _split(str(error))[1])
    if isinstance(error, TypeError):
        return TypeError(f"{setting} {value!r}: {reason}")
    return SettingRefused(setting, value, reason)


def _split(message: str) -> tuple[str | None, str]:
    """(the argument that the library's message names, what it says about it)."""
    match = _ARGUMENT.match(message)
    if match is None:
        return None, message
    name = match["name"]
    return ("lags" if name.startswith("lags") else name), message[match.end():]


def _named(check: Any, setting: str, value: Any) -> str:
    try:
        return str(check(value))
    except (ValueError, TypeError) as e:
        raise _refused(setting, value, e) from None


def _each(values: Sequence[Any], check: Any) -> list[Any]:
    """check(value) of every value, each distinct value checked once (by its text: 1, 1.0
    and True apart)."""
    checked: dict[str, Any] = {}
    results = []
    for value in values:
        key = f"{type(value).__name__}:{value!r}"
        if key not in checked:
            checked[key] = check(value)
        results.append(checked[key])
    return results


def _lag_triple(probe: _Probe, options: ModuleType, entry: Any) -> LagTriple:
    """A lag entry of the plan (N, a (cause, effect, conditioning) triple or a dict) as the
    library's lags, checked."""
    if isinstance(entry, (tuple, list)):
        if len(entry) != 3:
            raise SettingRefused("lags", entry, "a lag is an int, a (cause, effect, "
                                 "conditioning) triple or a dict")
        argument: Any = {"cause": entry[0], "effect": entry[1], "conditioning": entry[2]}
    else:
        argument = entry
    try:
        lags = options.lags_of(argument, probe._conditioning)
    except (ValueError, TypeError) as e:
        raise _refused("lags", entry, e) from None
    triple = (int(lags.cause), int(lags.effect), tuple(int(lag) for lag in lags.conditioning))
    largest = max((triple[0], triple[1]) + triple[2])
    length = min(max(largest, 1), _LONGEST_PROBE) + _PROBE_EXTRA
    probe.refuse("lags", entry, probe.refusal(length, lags=_lags_argument(triple)))
    return triple


def _lags_argument(triple: LagTriple) -> dict[str, Any]:
    return {"cause": triple[0], "effect": triple[1], "conditioning": list(triple[2])}


def _probe_length(count: Any) -> int | None:
    """The length of a probe whose observations outnumber ``count`` (K, or neighbours); None
    when that is beyond the longest probe."""
    if isinstance(count, numbers.Integral) and not isinstance(count, bool):
        if int(count) > _LONGEST_PROBE:
            return None
        return max(int(count), 1) + _PROBE_EXTRA
    return 1 + _PROBE_EXTRA  # for the type check


def _is_zero(value: Any) -> bool:
    return isinstance(value, numbers.Integral) and not isinstance(value, bool) and value == 0


def _permutation(probe: _Probe, surrogates: Any, neighbours: Any, seed: Any,
                 neighbourhood: Any = "adaptive") -> Any:
    """The Permutation of the plan's surrogates (one surrogate where the plan has none: its
    neighbours and seed are checked all the same), as the library accepts it."""
    nlgc = probe._nlgc
    try:
        permutation = nlgc.Permutation(surrogates=1 if _is_zero(surrogates) else surrogates,
                                       neighbours=neighbours, seed=seed,
                                       neighbourhood=neighbourhood)
    except (ValueError, TypeError) as e:
        argument = _split(str(e))[0]
        setting = argument if argument in ("neighbours", "seed", "neighbourhood") else "surrogates"
        value = {"neighbours": neighbours, "seed": seed,
                 "neighbourhood": neighbourhood}.get(setting, surrogates)
        raise _refused(setting, value, e) from None
    length = _probe_length(permutation.neighbours)
    probe.refuse("neighbours", neighbours,
                 probe.refusal(length, neighbours=permutation.neighbours, seed=permutation.seed),
                 data_judges=length is None)
    return permutation
