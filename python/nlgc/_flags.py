"""Degenerate-data flags: their names in a result, and the warnings that announce them."""

from __future__ import annotations

import warnings
from typing import Any, Iterable, Sequence

# The library's flags of one series, with the programs' wording, in the order in which the
# programs pick the one flaw they warn of.
_SERIES_FLAGS = (
    ("not_finite", "holds an inf or nan value"),
    ("too_large", "has values too large for double precision to take their variance"),
    ("no_variance", "has no variance that double precision can resolve"),
)
_SERIES_WORDING = dict(_SERIES_FLAGS)
_UNRELIABLE = ("T2_variance_unreliable", "HJ_variance_unreliable")


def flags_of(diagnostics: Any, labels: Sequence[str]) -> tuple[str, ...]:
    """The flags of one result from the library's diagnostics; labels: the cause's, the
    effect's, then the conditioning series'."""
    flags = []
    for label, series in zip(labels, diagnostics.series):
        flags += [f"{name}:{label}" for name, _ in _SERIES_FLAGS if getattr(series, name)]
    flags += [f"identical:{labels[a]},{labels[b]}" for a, b in diagnostics.identical]
    flags += [name for name in _UNRELIABLE if getattr(diagnostics, name)]
    return tuple(flags)


def warning_text(flag: str) -> str:
    """The warning for one flag, worded as the programs word theirs."""
    name, _, subject = flag.partition(":")
    if name in _SERIES_WORDING:
        return (f"series {subject} {_SERIES_WORDING[name]}; results that involve it are not "
                "meaningful.")
    if name == "identical":
        a, _, b = subject.partition(",")
        return f"series {a} and {b} hold identical values; results that involve both are not meaningful."
    statistic = name.partition("_")[0]
    return (f"the long-run variance of {statistic} is not positive or lies within its rounding "
            f"error (too few observations?); {statistic}_z and p_{statistic} are not meaningful.")


def warn(flag_sets: Iterable[tuple[str, ...]], stacklevel: int) -> None:
    """RuntimeWarnings for the flags of one or more results, each condition once, as the
    programs warn: a series once (for its first flag), a pair of identical series once in
    either order, a statistic's variance once. stacklevel as for warnings.warn, counted from
    the caller."""
    warned: set[Any] = set()
    for flags in flag_sets:
        for flag in flags:
            name, _, subject = flag.partition(":")
            if name in _SERIES_WORDING:
                key: Any = ("series", subject)
            elif name == "identical":
                key = frozenset(subject.split(","))
            else:
                key = name
            if key not in warned:
                warned.add(key)
                warnings.warn(warning_text(flag), RuntimeWarning, stacklevel=stacklevel + 1)
