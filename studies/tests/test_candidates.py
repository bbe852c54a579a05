"""The exploration tool's neighbour rules on fixtures small enough to work out by hand: the
package's rule (itself first, the nearest others in the maximum norm, ties by index), the
temporal window, the cause-weighted metric and the neighbour count from R^2."""

import numpy as np
import pytest

from studies.size_power import candidates


@pytest.mark.parametrize("k, window, expected", [
    # distances from observation 0: 1, 1, 3, 0.5 (to 1, 2, 3, 4): the tie 1 = 2 goes to 1
    (3, 1, [0, 4, 1]),
    # observation 1 is within 2 steps of 0, so it is out: 4 (0.5), then 2 (1)
    (3, 2, [0, 4, 2]),
    # within 4 steps of 0 only observation 4 is left, then nothing but infinite distances
    (2, 4, [0, 4]),
])
def test_neighbours_of_the_first_observation(k, window, expected):
    z = np.array([[0.0], [1.0], [1.0], [3.0], [0.5]])
    assert candidates.neighbours(z, k, window)[0].tolist() == expected


def test_neighbours_use_the_maximum_norm():
    z = np.array([[0.0, 0.0], [0.6, 0.6], [0.0, 0.7], [0.9, 0.0]])
    # max norms from 0: 0.6, 0.7, 0.9 (Euclidean would put 1 at 0.85, behind 2)
    assert candidates.neighbours(z, 4)[0].tolist() == [0, 1, 2, 3]


def test_every_observation_gets_an_unused_donor_while_there_is_one():
    rng = np.random.Generator(np.random.PCG64(5))
    near = candidates.neighbours(np.arange(12.0)[:, None], 12)
    donors = candidates.local_donors(near, rng)
    assert sorted(donors.tolist()) == list(range(12))  # k = n: a permutation


@pytest.mark.parametrize("rho, n, expected", [
    (0.9, 1000, 10),  # -1 / ln 0.9 = 9.49
    (0.5, 1000, 2),  # 1.44
    (0.0, 1000, 1),
    (-0.3, 1000, 1),
    (0.999, 200, 50),  # 999.5, at most n / 4
])
def test_decorrelation_window(rho, n, expected):
    assert candidates.window_decorrelation(rho, n) == expected


def test_weights_follow_the_coordinate_the_cause_copies():
    rng = np.random.Generator(np.random.PCG64(3))
    z = rng.standard_normal((400, 2))
    copy = z[:, 1] + 0.01 * rng.standard_normal(400)
    weights = candidates.coordinate_weights(copy, z)
    assert weights[1] == pytest.approx(1.0)
    assert weights[0] < 0.01
    unrelated = candidates.coordinate_weights(rng.standard_normal(400), z)
    assert np.all(unrelated > 0.98)
    assert [candidates.adaptive_neighbours(r2) for r2 in (0.0, 0.4999, 0.5, 0.8999, 0.9, 1.0)] \
        == [5, 5, 3, 3, 2, 2]


def test_a_surrogate_moves_only_the_cause_values_the_observations_use():
    x = np.array([10.0, 11.0, 12.0, 13.0])
    # observations t = 1, 2, 3 use x_0, x_1, x_2; x_3 is no observation's cause
    assert candidates._surrogate(x, np.array([2, 0, 1])).tolist() == [12.0, 10.0, 11.0, 13.0]
