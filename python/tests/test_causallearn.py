"""nlgc.causallearn: the test registered for causal-learn's searches gives the library's
p-values, keeps them in causal-learn's cache (its JSON file included), seeds each test's
surrogates from its columns so that the order of the calls does not matter, and PC and FCI
find the known skeleton of a model with a quadratic link."""

import json

import numpy as np
import pytest

pytest.importorskip("causallearn")

import nlgc  # noqa: E402
import nlgc.causallearn  # noqa: E402
from causallearn.search.ConstraintBased.FCI import fci  # noqa: E402
from causallearn.search.ConstraintBased.PC import pc  # noqa: E402
from causallearn.utils.cit import CIT  # noqa: E402


def quadratic_model(n=300, seed=0):
    """a -> b through a's square (no linear correlation), b -> c, d apart."""
    rng = np.random.default_rng(seed)
    a = rng.standard_normal(n)
    b = 0.8 * (a ** 2 - 1) + 0.5 * rng.standard_normal(n)
    c = 0.7 * b + 0.6 * rng.standard_normal(n)
    d = rng.standard_normal(n)
    return np.column_stack([a, b, c, d])


def test_asymptotic_pvalues_are_the_librarys():
    data = quadratic_model()
    test = CIT(data, nlgc.causallearn.KERNEL_GRANGER, pvalue="asymptotic", statistic="HJ")
    assert isinstance(test, nlgc.causallearn.KernelGranger)
    expected = nlgc.test_on_samples(data[:, 0], data[:, 2], data[:, [1, 3]], largest_lag=0)
    # causal-learn puts the smaller index first, whichever way round it is asked.
    assert test(2, 0, [3, 1]) == expected.p_HJ
    assert test(0, 1, []) == nlgc.test_on_samples(data[:, 0], data[:, 1], largest_lag=0).p_HJ


def test_missing_values_are_refused_or_left_out_test_by_test():
    data = quadratic_model(n=100)
    data[[3, 40], 0] = np.nan
    data[7, 2] = np.inf
    with pytest.raises(AssertionError, match="NaN"):
        nlgc.causallearn.KernelGranger(data)
    test = nlgc.causallearn.KernelGranger(data, pvalue="asymptotic", missing="drop")
    kept = np.isfinite(data[:, [0, 1, 3]]).all(axis=1)
    expected = nlgc.test_on_samples(data[kept, 0], data[kept, 1], data[kept][:, [3]],
                                    largest_lag=0)
    assert (kept.sum(), test(1, 0, [3])) == (98, expected.p_T2)


def test_surrogate_pvalues_do_not_depend_on_the_order_of_the_calls():
    data = quadratic_model(n=120)
    questions = [(0, 1, []), (0, 2, [1]), (1, 3, [0, 2]), (2, 3, [])]
    permutation = nlgc.Permutation(surrogates=19, seed=5)
    forward = nlgc.causallearn.KernelGranger(data, pvalue=permutation)
    backward = nlgc.causallearn.KernelGranger(data, pvalue=permutation)
    pvalues = [forward(*q) for q in questions]
    assert pvalues == [backward(*q) for q in reversed(questions)][::-1]
    assert all(p * 20 == round(p * 20) and 0 < p <= 1 for p in pvalues)
    other_seed = nlgc.causallearn.KernelGranger(data, pvalue=nlgc.Permutation(19, seed=7))
    assert [other_seed(*q) for q in questions] != pvalues


def test_pvalues_are_kept_in_causal_learns_cache(tmp_path):
    data = quadratic_model(n=80)
    test = nlgc.causallearn.KernelGranger(data, pvalue="asymptotic")
    p = test(0, 1, [2])
    assert test.pvalue_cache["0;1|2"] == p
    # A cache file of the same data and settings is read, and its p-values returned as they are.
    path = tmp_path / "pvalues.json"
    path.write_text(json.dumps({**test.pvalue_cache, "0;1|2": 0.125}))
    assert nlgc.causallearn.KernelGranger(data, pvalue="asymptotic",
                                          cache_path=str(path))(1, 0, [2]) == 0.125
    # Other settings refuse the file rather than return p-values that are not theirs.
    with pytest.raises(ValueError, match="holds the p-values of another test or other settings"):
        nlgc.causallearn.KernelGranger(data, pvalue="asymptotic", transform="ranks",
                                       cache_path=str(path))


def skeleton(graph):
    """The undirected edges of a causal-learn graph matrix."""
    return {(i, j) for i, j in zip(*np.nonzero(graph)) if i < j}


def test_pc_and_fci_find_the_skeleton_with_the_quadratic_link():
    data = quadratic_model()
    found = pc(data, 0.05, nlgc.causallearn.KERNEL_GRANGER, show_progress=False)
    assert skeleton(found.G.graph) == {(0, 1), (1, 2)}
    # Fisher's z cannot see the link of the square.
    assert (0, 1) not in skeleton(pc(data, 0.05, "fisherz", show_progress=False).G.graph)
    graph, _ = fci(data, nlgc.causallearn.KERNEL_GRANGER, 0.05, show_progress=False,
                   pvalue=nlgc.Permutation(surrogates=99))
    assert skeleton(graph.graph) == {(0, 1), (1, 2)}
