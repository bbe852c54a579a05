"""The optional dependencies, by the extra of pyproject.toml that installs them: a part that
needs one checks for it before it starts, and names the extra to install in one line."""

from __future__ import annotations

import importlib.util
from typing import Iterable

# module -> the extra that brings it (pyproject.toml's [project.optional-dependencies])
EXTRA_OF = {"pandas": "pandas", "statsmodels": "batch", "distributed": "batch",
            "tqdm": "batch", "matplotlib": "plot", "tigramite": "discovery",
            "causallearn": "discovery"}


def missing(modules: Iterable[str]) -> list[str]:
    """Those of ``modules`` that cannot be imported here (also when hidden from import)."""
    absent = []
    for name in modules:
        try:
            found = importlib.util.find_spec(name) is not None
        except (ImportError, ValueError):
            found = False
        if not found:
            absent.append(name)
    return absent


def require(what: str, modules: Iterable[str], extra: str | None = None) -> None:
    """Raises ModuleNotFoundError, one line naming the modules and the extra to install, when
    any of ``modules`` is missing; ``extra`` names the extra of them all (default: each
    module's own)."""
    absent = missing(modules)
    if not absent:
        return
    extras = [extra] if extra else list(dict.fromkeys(EXTRA_OF[name] for name in absent))
    raise ModuleNotFoundError(
        f"{what} needs {' and '.join(absent)}, which {'is' if len(absent) == 1 else 'are'} "
        f"not installed: pip install \"nlgc[{','.join(extras)}]\"", name=absent[0])
