"""The surrogate settings as one value, and the surrogates in pieces, as a cluster would
compute them, giving the bits of one call."""

import dataclasses
import pickle

import numpy as np
import pytest

import nlgc
from package_support import random_series

# Ordinary data: any warning of the module is a fault.
pytestmark = pytest.mark.filterwarnings("error")

X, Y, Q = random_series(seed=21, count=3, N=150)
SETTINGS = nlgc.Permutation(surrogates=11, neighbours=4, seed=99)
OPTIONS = dict(lags={"effect": 2}, transform="ranks")


def test_pieces_of_surrogates_summarise_to_the_whole_test():
    whole = nlgc.test(X, Y, [Q], pvalue=SETTINGS, **OPTIONS)
    pieces = [nlgc.surrogate_statistics(X, Y, [Q], first=first, count=count, pvalue=SETTINGS,
                                        **OPTIONS)
              for first, count in ((0, 4), (4, 0), (4, 7))]
    T2_z = np.concatenate([piece[0] for piece in pieces])
    HJ_z = np.concatenate([piece[1] for piece in pieces])
    observed = nlgc.test(X, Y, [Q], **OPTIONS)
    summary = nlgc.summarise_surrogates(observed, T2_z, HJ_z, SETTINGS)
    assert dataclasses.replace(observed, permutation=summary) == whole
    assert summary.surrogates == 11 and summary.neighbours == 4 and summary.seed == 99
    assert (T2_z >= whole.T2_z).sum() + 1 == round(summary.p_T2 * 12)


def test_the_shorthand_is_the_default_permutation():
    assert nlgc.test(X, Y, [Q], pvalue="permutation", **OPTIONS) == nlgc.test(
        X, Y, [Q], pvalue=nlgc.Permutation(), **OPTIONS)
    # surrogate_statistics takes the neighbours and seed of pvalue, Permutation's without one.
    pieces = nlgc.surrogate_statistics(X, Y, [Q], first=2, count=3, **OPTIONS)
    assert all(np.array_equal(a, b) for a, b in zip(pieces, nlgc.surrogate_statistics(
        X, Y, [Q], first=2, count=3, pvalue=nlgc.Permutation(surrogates=7), **OPTIONS)))
    assert not np.array_equal(pieces[0], nlgc.surrogate_statistics(
        X, Y, [Q], first=2, count=3, pvalue=SETTINGS, **OPTIONS)[0])


def test_settings_are_plain_immutable_values():
    assert nlgc.Permutation() == nlgc.Permutation(surrogates=199, neighbours=5, seed=0)
    settings = nlgc.Permutation(np.int64(9), np.uint8(3), np.uint64(2**64 - 1))
    assert [type(v) for v in dataclasses.astuple(settings)] == [int, int, int, str]
    assert pickle.loads(pickle.dumps(settings)) == settings
    assert repr(settings) == ("Permutation(surrogates=9, neighbours=3, seed=18446744073709551615, "
                              "neighbourhood='adaptive')")
    with pytest.raises(dataclasses.FrozenInstanceError):
        settings.seed = 1


def test_statistic_and_pvalue_are_those_of_T2_that_the_call_asked_for():
    asymptotic = nlgc.test(X, Y, [Q])
    assert (asymptotic.statistic, asymptotic.pvalue) == (asymptotic.T2_z, asymptotic.p_T2)
    permuted = nlgc.test(X, Y, [Q], pvalue=SETTINGS)
    assert (permuted.statistic, permuted.pvalue) == (permuted.T2_z, permuted.permutation.p_T2)
    assert permuted.pvalue != permuted.p_T2


def test_the_neighbourhood_reaches_the_library_and_its_result_says_what_it_did():
    rng = np.random.default_rng(3)
    q = rng.standard_normal(120)
    copy = q + 0.05 * rng.standard_normal(120)  # the cause nearly a function of q
    results = {}
    for neighbourhood in ("adaptive", "nearest"):
        settings = nlgc.Permutation(surrogates=11, neighbours=4, seed=99,
                                    neighbourhood=neighbourhood)
        whole = nlgc.test(copy, Y[:120], [q], pvalue=settings)
        pieces = [nlgc.surrogate_statistics(copy, Y[:120], [q], first=first, count=count,
                                            pvalue=settings) for first, count in ((0, 5), (5, 6))]
        summary = nlgc.summarise_surrogates(
            nlgc.test(copy, Y[:120], [q]), np.concatenate([p[0] for p in pieces]),
            np.concatenate([p[1] for p in pieces]), settings)
        assert summary == whole.permutation and summary.neighbourhood == neighbourhood
        assert summary.neighbours_used is None and summary.r_squared is None
        results[neighbourhood] = whole.permutation
    adaptive, nearest = results["adaptive"], results["nearest"]
    assert (adaptive.neighbours_used, nearest.neighbours_used) == (2, 4)
    assert adaptive.r_squared > 0.99 and nearest.r_squared == 0.0
    assert adaptive.T2_mean != nearest.T2_mean
    row = nlgc.test(copy, Y[:120], [q], pvalue=nlgc.Permutation(surrogates=3)).as_dict()
    assert (row["perm_neighbourhood"], row["perm_neighbours_used"]) == ("adaptive", 2)


@pytest.mark.parametrize("value", ["near", "Adaptive", None, 1])
def test_another_neighbourhood_is_refused_naming_it(value):
    with pytest.raises(ValueError, match=r"^neighbourhood: .*; it must be 'adaptive' or "
                                         r"'nearest'$"):
        nlgc.Permutation(neighbourhood=value)
