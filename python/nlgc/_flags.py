"""Degenerate-data flags: their names in a result, and the warnings that announce them."""

from __future__ import annotations

import warnings
from typing import Any, Iterable, Mapping, Optional, Sequence

# The library's flags of one series, with the programs' wording, in the order in which the
# programs pick the one flaw they warn of.
_SERIES_FLAGS = (
    ("not_finite", "holds an inf or nan value"),
    ("too_large", "has values too large for double precision to take their variance"),
    ("no_variance", "has no variance that double precision can resolve"),
)
_SERIES_WORDING = dict(_SERIES_FLAGS)
_UNRELIABLE = ("T2_variance_unreliable", "HJ_variance_unreliable")
# A series whose lag-1 autocorrelation is at least 0.95 (the library's threshold).
_PERSISTENT = "persistent"

# Of each series label: its lag-1 autocorrelation, effective sample size and n.
Persistence = Mapping[str, tuple[float, float, int]]


def flags_of(diagnostics: Any, labels: Sequence[str]) -> tuple[str, ...]:
    """The flags of one result from the library's diagnostics; labels: the cause's, the
    effect's, then the conditioning series'."""
    flags = []
    for label, series in zip(labels, diagnostics.series):
        flags += [f"{name}:{label}" for name, _ in _SERIES_FLAGS if getattr(series, name)]
        if series.persistent:
            flags.append(f"{_PERSISTENT}:{label}")
    flags += [f"identical:{labels[a]},{labels[b]}" for a, b in diagnostics.identical]
    flags += [name for name in _UNRELIABLE if getattr(diagnostics, name)]
    return tuple(flags)


def persistence_of(labels: Sequence[str], autocorrelation: Sequence[float],
                   effective_size: Sequence[float], n: int) -> dict[str, tuple[float, float, int]]:
    """The numbers that the warning of a persistent series quotes, by label."""
    return {label: (rho, size, n)
            for label, rho, size in zip(labels, autocorrelation, effective_size)}


def warning_text(flag: str, persistence: Optional[Persistence] = None) -> str:
    """The warning for one flag, worded as the programs word theirs; persistence: the numbers
    of a persistent series (the programs do not warn of it)."""
    name, _, subject = flag.partition(":")
    if name == _PERSISTENT:
        numbers = (persistence or {}).get(subject)
        quoted = "" if numbers is None else (
            f" (lag-1 autocorrelation {numbers[0]:.3f}, effective sample size "
            f"{numbers[1]:.0f} of {numbers[2]})")
        return (f"series {subject} is nearly integrated{quoted}: permutation p-values on its "
                "levels may reject too often or find nothing; consider testing its first "
                "differences (transform=\"differences\").")
    if name in _SERIES_WORDING:
        return (f"series {subject} {_SERIES_WORDING[name]}; results that involve it are not "
                "meaningful.")
    if name == "identical":
        a, _, b = subject.partition(",")
        return f"series {a} and {b} hold identical values; results that involve both are not meaningful."
    statistic = name.partition("_")[0]
    return (f"the long-run variance of {statistic} is not positive or lies within its rounding "
            f"error (too few observations?); {statistic}_z and p_{statistic} are not meaningful.")


def warn(flag_sets: Iterable[tuple[str, ...]], stacklevel: int,
         persistence: Iterable[Persistence] = ()) -> None:
    """RuntimeWarnings for the flags of one or more results, each condition once, as the
    programs warn: a series once (for its first flag), a pair of identical series once in
    either order, a statistic's variance once; a persistent series once more, quoting the
    numbers of its first result (persistence: of each result in turn). stacklevel as for
    warnings.warn, counted from the caller."""
    warned: set[Any] = set()
    numbers = iter(persistence)
    for flags in flag_sets:
        of_result = next(numbers, None)
        for flag in flags:
            name, _, subject = flag.partition(":")
            if name == _PERSISTENT:
                key: Any = (_PERSISTENT, subject)
            elif name in _SERIES_WORDING:
                key = ("series", subject)
            elif name == "identical":
                key = frozenset(subject.split(","))
            else:
                key = name
            if key not in warned:
                warned.add(key)
                warnings.warn(warning_text(flag, of_result), RuntimeWarning,
                              stacklevel=stacklevel + 1)
