"""The settings of the local-permutation p-values, as one value passed as pvalue=."""

from __future__ import annotations

import inspect
from dataclasses import dataclass
from typing import Any, Callable, Literal, Mapping, Optional, Union, overload

from . import _checks, _native

PVALUES = ("asymptotic", "permutation")
NEIGHBOURHOODS = ("adaptive", "nearest")


@dataclass(frozen=True)
class Permutation:
    """Local-permutation p-values for nlgc.test(..., pvalue=nlgc.Permutation(...)), in the
    manner of scipy.stats.PermutationMethod; pvalue="permutation" means Permutation().

    The surrogates exchange the cause block of every observation among its nearest neighbours
    in the conditioning space (the effect's lags and the conditioning series' coordinates) and
    run the same test on each surrogate; use them when the cause co-moves with the
    conditioning series, where the asymptotic p-values reject too often.

    Fields:
        surrogates: B, the number of surrogates, at least 1 (default 199); the p-value is
            (1 + the number of surrogates whose standardised statistic is at least the
            observed one) / (B + 1). Each costs about as much as the test itself.
        neighbours: K, the neighbours among which the cause is exchanged, the observation
            itself included (default 5; 1 <= K <= n, checked when the test runs); the
            adaptive neighbourhood takes fewer where the conditioning predicts the cause well.
        seed: an int from 0 to ``2**64 - 1`` (default 0); the same seed gives the same
            surrogates and p-values on every machine and thread count.
        neighbourhood: "adaptive" (default): the conditioning coordinates weighted by how much
            each predicts the cause (least squares), and k = K below an R² of 0.5, at most 3
            below 0.9, at most 2 above, which holds the size when the cause is nearly a
            function of the conditioning or the series are persistent with a shared driver;
            "nearest": the K nearest by the unweighted maximum norm, the scheme of results
            made before adaptive.

    Raises:
        ValueError: for surrogates below 1, a seed out of range or another neighbourhood
            (neighbours are checked when the test runs).
        TypeError: for settings that are not integers.
    """

    surrogates: int = 199
    neighbours: int = 5
    seed: int = 0
    neighbourhood: str = "adaptive"

    def __post_init__(self) -> None:
        surrogates = _checks.integer(self.surrogates, "surrogates")
        # The library reads 0 surrogates as "no permutation test"; here that is pvalue="asymptotic".
        if surrogates < 1:
            raise ValueError(f"surrogates: {surrogates}; at least 1 surrogate is needed")
        object.__setattr__(self, "surrogates", surrogates)
        object.__setattr__(self, "neighbours", _checks.integer(self.neighbours, "neighbours"))
        object.__setattr__(self, "seed", _checks.seed(self.seed))
        if not (isinstance(self.neighbourhood, str) and self.neighbourhood in NEIGHBOURHOODS):
            raise ValueError(f"neighbourhood: {self.neighbourhood!r}; it must be 'adaptive' or "
                             "'nearest'")


def as_native(permutation: Permutation) -> _native.Permutation:
    """The library's Permutation of the same settings."""
    return _native.Permutation(
        surrogates=permutation.surrogates, neighbours=permutation.neighbours,
        seed=permutation.seed,
        neighbourhood=_native.Neighbourhood.__members__[permutation.neighbourhood])


# The keywords that held the Permutation's fields before pvalue took a Permutation.
GONE_KEYWORDS = ("surrogates", "neighbours", "seed")


def refuse_keywords(function: str, keywords: Mapping[str, Any], target: str = "pvalue") -> None:
    """A TypeError for keywords that function does not take: for the former surrogates,
    neighbours and seed, one line that names the Permutation to write in their place."""
    unknown = [name for name in keywords if name not in GONE_KEYWORDS]
    if unknown:
        raise TypeError(f"{function}() got an unexpected keyword argument {unknown[0]!r}")
    if not keywords:
        return
    names = ", ".join(f"{name}=" for name in GONE_KEYWORDS if name in keywords)
    fields = ", ".join(f"{name}={keywords[name]!r}" for name in GONE_KEYWORDS
                       if keywords.get(name) is not None)
    verb = "is" if len(keywords) == 1 else "are"
    raise TypeError(f"{names} {verb} gone: write {target}=nlgc.Permutation({fields})")


def hide_refused_keywords(function: Callable[..., Any]) -> None:
    """function's signature, for help and inspect, without the ** that catches the former
    keywords: they are refused, not taken."""
    signature = inspect.signature(function)
    setattr(function, "__signature__", signature.replace(parameters=[
        parameter for parameter in signature.parameters.values()
        if parameter.kind is not parameter.VAR_KEYWORD]))


@overload
def permutation_of(pvalue: Union[Permutation, Literal["permutation"]]) -> Permutation: ...


@overload
def permutation_of(pvalue: Any) -> Optional[Permutation]: ...


def permutation_of(pvalue: Any) -> Optional[Permutation]:
    """The surrogate settings that pvalue asks for; None for "asymptotic"."""
    if isinstance(pvalue, Permutation):
        return pvalue
    if isinstance(pvalue, str) and pvalue in PVALUES:
        return Permutation() if pvalue == "permutation" else None
    raise ValueError(
        f"pvalue must be 'asymptotic', 'permutation' or an nlgc.Permutation, not {pvalue!r}")
