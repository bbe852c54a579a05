"""The settings of the local-permutation p-values, as one value passed as pvalue=."""

from __future__ import annotations

from dataclasses import dataclass
from typing import Any, Literal, Optional, Union, overload

from . import _checks, _native

PVALUES = ("asymptotic", "permutation")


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
        neighbours: k, the neighbours among which the cause is exchanged, the observation
            itself included (default 5; 1 <= k <= n, checked when the test runs).
        seed: an int from 0 to ``2**64 - 1`` (default 0); the same seed gives the same
            surrogates and p-values on every machine and thread count.

    Raises:
        ValueError: for surrogates below 1 or a seed out of range (neighbours are checked
            when the test runs).
        TypeError: for settings that are not integers.
    """

    surrogates: int = 199
    neighbours: int = 5
    seed: int = 0

    def __post_init__(self) -> None:
        surrogates = _checks.integer(self.surrogates, "surrogates")
        # The library reads 0 surrogates as "no permutation test"; here that is pvalue="asymptotic".
        if surrogates < 1:
            raise ValueError(f"surrogates: {surrogates}; at least 1 surrogate is needed")
        object.__setattr__(self, "surrogates", surrogates)
        object.__setattr__(self, "neighbours", _checks.integer(self.neighbours, "neighbours"))
        object.__setattr__(self, "seed", _checks.seed(self.seed))


def as_native(permutation: Permutation) -> _native.Permutation:
    """The library's Permutation of the same settings."""
    return _native.Permutation(surrogates=permutation.surrogates,
                               neighbours=permutation.neighbours, seed=permutation.seed)


@overload
def permutation_of(pvalue: Union[Permutation, Literal["permutation"]], surrogates: Any = None,
                   neighbours: Any = None, seed: Any = None) -> Permutation: ...


@overload
def permutation_of(pvalue: Any, surrogates: Any = None, neighbours: Any = None,
                   seed: Any = None) -> Optional[Permutation]: ...


def permutation_of(pvalue: Any, surrogates: Any = None, neighbours: Any = None,
                   seed: Any = None) -> Optional[Permutation]:
    """The surrogate settings that pvalue (and the keywords surrogates, neighbours and seed,
    which "permutation" takes in place of a Permutation) ask for; None for "asymptotic", which
    ignores the keywords."""
    given = {name: value for name, value in
             (("surrogates", surrogates), ("neighbours", neighbours), ("seed", seed))
             if value is not None}
    if isinstance(pvalue, Permutation):
        if given:
            raise TypeError(
                f"{', '.join(given)} given beside pvalue=nlgc.Permutation(...); set the "
                "surrogates in one of them")
        return pvalue
    if isinstance(pvalue, str) and pvalue in PVALUES:
        return Permutation(**given) if pvalue == "permutation" else None
    raise ValueError(
        f"pvalue must be 'asymptotic', 'permutation' or an nlgc.Permutation, not {pvalue!r}")
