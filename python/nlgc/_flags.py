"""Degenerate-data flags: their names in a result, and the warnings that announce them."""

from __future__ import annotations

import warnings
from typing import Any, Iterable, Sequence

# The library's flags of one series, in the order of its tuple, with the programs' wording.
_SERIES_FLAGS = (
    ("not_finite", "holds an inf or nan value"),
    ("no_variance", "has no variance that double precision can resolve"),
    ("too_large", "has values too large for double precision to take their variance"),
)
_SERIES_WORDING = dict(_SERIES_FLAGS)
_UNRELIABLE = ("T2_variance_unreliable", "HJ_variance_unreliable")


def flags_of(native: dict[str, Any], labels: Sequence[str]) -> tuple[str, ...]:
    """The flags of one result from the extension's fields; labels: the cause's, the effect's,
    then the conditioning series'."""
    flags = []
    for label, series in zip(labels, native["series_flags"]):
        flags += [f"{name}:{label}" for (name, _), set_ in zip(_SERIES_FLAGS, series) if set_]
    flags += [f"identical:{labels[a]},{labels[b]}" for a, b in native["identical"]]
    flags += [name for name in _UNRELIABLE if native[name]]
    return tuple(flags)


def warning_text(flag: str) -> str:
    """The warning for one flag, worded as the programs word theirs."""
    name, _, subject = flag.partition(":")
    if name in _SERIES_WORDING:
        return (f"series {subject} {_SERIES_WORDING[name]}; results that involve it are not "
                "meaningful.")
    if name == "identical":
        a, _, b = subject.partition(",")
        return (f"series {a} and {b} hold the same values; a test of a series on itself is not "
                "meaningful.")
    statistic = name.partition("_")[0]
    return (f"the long-run variance of {statistic} is not positive or lost in rounding; "
            f"{statistic}_z and p_{statistic} are not meaningful.")


def warn(flag_sets: Iterable[tuple[str, ...]], stacklevel: int) -> None:
    """One RuntimeWarning per distinct flag, and for a series only its first flag (as the
    programs warn once per series). stacklevel as for warnings.warn, counted from the caller."""
    warned_series: set[str] = set()
    warned: set[str] = set()
    for flags in flag_sets:
        for flag in flags:
            name, _, subject = flag.partition(":")
            if name in _SERIES_WORDING:
                if subject in warned_series:
                    continue
                warned_series.add(subject)
            if flag in warned:
                continue
            warned.add(flag)
            warnings.warn(warning_text(flag), RuntimeWarning, stacklevel=stacklevel + 1)
