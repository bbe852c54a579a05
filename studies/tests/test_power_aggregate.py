"""The aggregated minimum-p test of studies.power: its p-value against a worked example and a
literal double loop, the per-bandwidth p-value against the library's own permutation p-value,
and the added co-movement alternative against the study's nonlinear driver."""

import numpy as np
import pytest

import nlgc
from studies.power import cells, tables
from studies.size_power import processes


def literal_aggregated_pvalue(S):
    S = [[-np.inf if np.isnan(v) else v for v in row] for row in S]
    n, grid = len(S), len(S[0])
    p = [[sum(S[c][j] >= S[b][j] for c in range(n)) / n for j in range(grid)]
         for b in range(n)]
    m = [min(row) for row in p]
    return sum(v <= m[0] for v in m) / n


@pytest.mark.parametrize("S, expected", [
    # column 0 ranks 1/4 3/4 2/4 4/4, column 1 4/4 1/4 3/4 2/4: minima 1/4 1/4 2/4 2/4
    ([[3, 0], [1, 5], [2, 1], [0, 2]], 0.5),
    ([[3, 0], [1, 5], [2, 1], [np.nan, 2]], 0.5),  # NaN: the least extreme
    ([[9, 9], [1, 1], [2, 2], [0, 0]], 0.25),  # the observed largest everywhere
    ([[1, 1], [1, 1], [1, 1]], 1.0),  # all tied: never a rejection
], ids=["worked", "nan", "largest", "ties"])
def test_aggregated_pvalue_worked_examples(S, expected):
    S = np.array(S, dtype=float)
    assert tables.aggregated_pvalue(S) == expected == literal_aggregated_pvalue(S)


def test_aggregated_pvalue_equals_the_literal_loop_with_ties():
    rng = np.random.default_rng(7)
    for _ in range(20):
        S = rng.integers(0, 6, size=(12, 3)).astype(float)
        S[rng.random(S.shape) < 0.1] = np.nan
        assert tables.aggregated_pvalue(S) == literal_aggregated_pvalue(S)


def test_rank_pvalue_of_the_observed_is_the_library_permutation_pvalue():
    series = processes.simulate(processes.process("common_driver_0.8"), 120, [11])
    x, y, q = series["x"][0], series["y"][0], series["q"][0]
    permutation = nlgc.Permutation(surrogates=19, seed=4)
    for h in (0.5, 1.3):
        result = nlgc.test(x, y, [q], bandwidth=h, pvalue=permutation)
        T2, HJ = nlgc.surrogate_statistics(x, y, [q], first=0, count=19, bandwidth=h,
                                           pvalue=permutation)
        S = np.column_stack([np.r_[result.T2_z, T2], np.r_[result.HJ_z, HJ]])
        assert list(tables.rank_pvalues(S)[0]) == [result.permutation.p_T2,
                                                   result.permutation.p_HJ]


def test_nonlinear_driver_with_nonlinear_causality_adds_the_square_of_x_to_y():
    seeds = [3, 4]
    driver = processes.simulate(processes.process("nonlinear_driver"), 50, seeds)
    both = processes.simulate(cells.NONLINEAR_DRIVER_NONLINEAR_CAUSALITY, 50, seeds)
    assert np.array_equal(both["x"], driver["x"]) and np.array_equal(both["q"], driver["q"])
    assert not np.array_equal(both["y"], driver["y"])
