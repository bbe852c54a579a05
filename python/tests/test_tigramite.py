"""nlgc.tigramite.KernelGranger: its measure and p-values are the library's on tigramite's rows,
its surrogates are seeded from tigramite's random state, masks and missing values leave out
rows as for tigramite's own tests, and PCMCI, PCMCI+ and LPCMCI recover the known graph of a
toy model, the quadratic link that partial correlation cannot see included."""

import numpy as np
import pytest

tigramite = pytest.importorskip("tigramite")

import nlgc  # noqa: E402
import nlgc.tigramite  # noqa: E402
from tigramite import data_processing as pp  # noqa: E402
from tigramite.independence_tests.parcorr import ParCorr  # noqa: E402
from tigramite.pcmci import PCMCI  # noqa: E402
from tigramite.toymodels import structural_causal_processes as toys  # noqa: E402


def rows(seed, dim=5, T=150):
    rng = np.random.default_rng(seed)
    array = rng.standard_normal((dim, T))
    array[2] += 0.7 * array[0] ** 2
    return array


@pytest.mark.parametrize("statistic, value, pvalue", [("T2", "T2_z", "p_T2"),
                                                      ("HJ", "HJ_z", "p_HJ")])
def test_measure_and_analytic_pvalue_are_the_librarys(statistic, value, pvalue):
    array, xyz = rows(1), np.array([0, 0, 1, 2, 2])
    test = nlgc.tigramite.KernelGranger(statistic=statistic, significance="analytic")
    measured = test.get_dependence_measure(array, xyz)
    expected = nlgc.test_on_samples([array[0], array[1]], array[2], [array[3], array[4]],
                                    largest_lag=0)
    assert measured == getattr(expected, value)
    assert test.get_analytic_significance(measured, T=150, dim=5, xyz=xyz) == \
        getattr(expected, pvalue)
    # A value measured elsewhere gets the same normal tail.
    assert test.get_analytic_significance(0.0, T=150, dim=5, xyz=xyz) == 0.5


def test_shuffle_significance_is_seeded_from_tigramites_random_state():
    array, xyz = rows(2), np.array([0, 1, 2, 2])
    first = nlgc.tigramite.KernelGranger(seed=11, sig_samples=19)
    p, null = first.get_shuffle_significance(array[:4], xyz, 0.0, return_null_dist=True)
    again = nlgc.tigramite.KernelGranger(seed=11, sig_samples=19)
    assert again.get_shuffle_significance(array[:4], xyz, 0.0) == p
    seed = int(np.random.default_rng(11).integers(0, 2**63))
    expected = nlgc.test_on_samples(array[0], array[1], [array[2], array[3]], largest_lag=0,
                                    pvalue=nlgc.Permutation(surrogates=19, seed=seed),
                                    keep_surrogates=True)
    assert p == expected.permutation.p_T2
    assert null.tobytes() == expected.permutation.T2_z.tobytes()
    # The next test draws the next seed.
    assert first.get_shuffle_significance(array[:4], xyz, 0.0, return_null_dist=True)[1] \
        .tobytes() != null.tobytes()
    # Without Z, the surrogates are full permutations of X.
    alone = first.get_shuffle_significance(array[:2], np.array([0, 1]), 0.0)
    assert 0 < alone <= 1


@pytest.mark.parametrize("xyz, words", [(np.array([0, 1, 1]), "one Y variable at a time"),
                                        (np.array([2, 1, 2]), "at least one X variable")])
def test_refuses_what_it_cannot_test(xyz, words):
    with pytest.raises(ValueError, match=words):
        nlgc.tigramite.KernelGranger().get_dependence_measure(rows(3, dim=3), xyz)


def test_masks_and_missing_values_leave_out_rows_as_tigramite_does():
    data = rows(4, dim=3, T=200).T.copy()
    data[[20, 90, 91], 1] = 999.0
    mask = np.zeros_like(data, dtype=bool)
    mask[150:170, 0] = True
    frame = pp.DataFrame(data, mask=mask, missing_flag=999.0)
    X, Y, Z = [(0, -1)], [(1, 0)], [(1, -1), (2, -1)]
    for mask_type in (None, "y", "xyz"):
        test = nlgc.tigramite.KernelGranger(mask_type=mask_type, significance="analytic")
        test.set_dataframe(frame)
        value, pvalue = test.run_test(X, Y, Z, tau_max=1)
        array, xyz, _, _ = frame.construct_array(X, Y, Z, tau_max=1, mask_type=mask_type,
                                                 return_cleaned_xyz=True)
        assert array.shape[1] < 198  # rows were left out
        expected = nlgc.test_on_samples(array[0], array[1], [array[2], array[3]],
                                        largest_lag=0)
        assert (value, pvalue) == (expected.T2_z, expected.p_T2)


def quadratic_model(seed):
    """Three series: 0 drives 1 through its square (no linear correlation), 1 drives 2."""
    def linear(x):
        return x

    def square(x):
        return x ** 2

    links = {0: [((0, -1), 0.5, linear)],
             1: [((1, -1), 0.4, linear), ((0, -1), 0.8, square)],
             2: [((2, -1), 0.4, linear), ((1, -1), 0.6, linear)]}
    data, _ = toys.structural_causal_process(links, T=300, seed=seed)
    return pp.DataFrame(data), {(0, 0, 1), (1, 1, 1), (0, 1, 1), (2, 2, 1), (1, 2, 1)}


def links_found(test, frame, alpha=0.02):
    results = PCMCI(dataframe=frame, cond_ind_test=test).run_pcmci(tau_min=1, tau_max=2,
                                                                  pc_alpha=0.05)
    return {tuple(int(v) for v in link) for link in np.argwhere(results["p_matrix"] <= alpha)}


def test_pcmci_recovers_the_graph_with_the_quadratic_link():
    frame, truth = quadratic_model(seed=0)
    assert links_found(nlgc.tigramite.KernelGranger(sig_samples=49), frame) == truth
    # Partial correlation misses the link of the square, which is the reason for this test.
    assert (0, 1, 1) not in links_found(ParCorr(), frame)
    # The asymptotic p-values find every link too, besides some that are not there.
    assert truth <= links_found(nlgc.tigramite.KernelGranger(significance="analytic"), frame)


def test_pcmciplus_and_lpcmci_find_the_lagged_links_despite_missing_values():
    from tigramite.lpcmci import LPCMCI

    frame, truth = quadratic_model(seed=0)
    data = frame.values[0].copy()
    data[[10, 50, 200], 0] = 999.0
    gapped = pp.DataFrame(data, missing_flag=999.0)
    plus = PCMCI(dataframe=gapped, cond_ind_test=nlgc.tigramite.KernelGranger(sig_samples=49))
    graph = plus.run_pcmciplus(tau_min=0, tau_max=2, pc_alpha=0.05)["graph"]
    assert {(i, j, 1) for i, j in zip(*np.nonzero(graph[:, :, 1] == "-->"))} == truth
    assert (graph[:, :, [0, 2]] == "").all()
    latent = LPCMCI(dataframe=gapped, cond_ind_test=nlgc.tigramite.KernelGranger(sig_samples=49))
    graph = latent.run_lpcmci(tau_max=2, pc_alpha=0.05)["graph"]
    assert {(i, j, 1) for i, j in zip(*np.nonzero(graph[:, :, 1] != ""))} == truth
