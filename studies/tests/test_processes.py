"""The data-generating processes: bit for bit against a literal one-replication transcription
of their equations in plain Python floats, the same bits for a replication alone and in a
cell, their moments against the values the equations imply, and distinct seeds."""

import math

import numpy as np
import pytest

from studies.size_power import processes, seeds
from studies.size_power.processes import BURN_IN

C, NL, RHO, RHO_REST = 0.8, 0.8, 0.8, 0.6
V = 4 / 3  # the variance of an AR(1) with coefficient 0.5 and unit innovations


def _literal(name: str, e: list[list[float]]) -> dict[str, list[float]]:
    """One replication, step by step, as the equations read; e[t][j] is innovation j at t."""
    T = len(e)
    x, y, q, u = [0.0] * T, [0.0] * T, [0.0] * T, [0.0] * T
    h = [1.0, 1.0, 1.0]  # GARCH variances start at 0.05 / (1 - 0.1 - 0.85) = 1
    regime = [0]  # the switching driver's regime, 0 or 1
    for t in range(1, T):
        a, b, c = e[t][0], e[t][1], e[t][2]
        if name == "independent":
            x[t], y[t], q[t] = 0.5 * x[t - 1] + a, 0.5 * y[t - 1] + b, 0.5 * q[t - 1] + c
        elif name.startswith("common_driver_0."):
            k = float(name.rsplit("_", 1)[1])
            x[t] = 0.5 * x[t - 1] + k * q[t - 1] + a
            y[t] = 0.5 * y[t - 1] + k * q[t - 1] + b
            q[t] = 0.5 * q[t - 1] + c
        elif name == "nonlinear_driver":
            x[t] = 0.5 * x[t - 1] + NL * (q[t - 1] * q[t - 1] - V) + a
            y[t] = 0.5 * y[t - 1] + NL * (q[t - 1] * q[t - 1] - V) + b
            q[t] = 0.5 * q[t - 1] + c
        elif name == "correlated_innovations":
            x[t] = 0.5 * x[t - 1] + a
            y[t] = 0.5 * y[t - 1] + (RHO * a + RHO_REST * b)
            q[t] = 0.5 * q[t - 1] + c
        elif name == "common_variance_driver":
            x[t] = math.sqrt(1.0 + 0.8 * (q[t - 1] * q[t - 1])) * a
            y[t] = math.sqrt(1.0 + 0.8 * (q[t - 1] * q[t - 1])) * b
            q[t] = 0.5 * q[t - 1] + c
        elif name == "independent_arch":
            for s, z in ((x, a), (y, b), (q, c)):
                s[t] = math.sqrt(0.5 + 0.5 * (s[t - 1] * s[t - 1])) * z
        elif name == "independent_garch":
            for j, (s, z) in enumerate(((x, a), (y, b), (q, c))):
                h[j] = 0.05 + 0.1 * (s[t - 1] * s[t - 1]) + 0.85 * h[j]
                s[t] = math.sqrt(h[j]) * z
        elif name == "common_driver_in_u":
            x[t] = 0.5 * x[t - 1] + 0.8 * u[t - 1] + a
            y[t] = 0.5 * y[t - 1] + 0.8 * u[t - 1] + b
            q[t] = 0.5 * q[t - 1] + c
            u[t] = 0.5 * u[t - 1] + e[t][3]
        elif name == "linear_causality":
            x[t] = 0.5 * x[t - 1] + a
            y[t] = 0.5 * y[t - 1] + 0.1 * x[t - 1] + b
            q[t] = 0.5 * q[t - 1] + c
        elif name == "nonlinear_causality":
            x[t] = 0.5 * x[t - 1] + a
            y[t] = 0.5 * y[t - 1] + 0.2 * (x[t - 1] * x[t - 1] - V) + b
            q[t] = 0.5 * q[t - 1] + c
        elif name == "driver_nonlinear_causality":
            x[t] = 0.5 * x[t - 1] + 0.8 * q[t - 1] + a
            y[t] = 0.5 * y[t - 1] + 0.8 * q[t - 1] + 0.2 * (x[t - 1] * x[t - 1] - V) + b
            q[t] = 0.5 * q[t - 1] + c
        elif name == "driver_linear_causality":
            x[t] = 0.5 * x[t - 1] + 0.8 * q[t - 1] + a
            y[t] = 0.5 * y[t - 1] + 0.8 * q[t - 1] + 0.2 * x[t - 1] + b
            q[t] = 0.5 * q[t - 1] + c
        elif name == "variance_causality":
            x[t] = 0.5 * x[t - 1] + a
            y[t] = math.sqrt(1.0 + 0.25 * (x[t - 1] * x[t - 1])) * b
            q[t] = 0.5 * q[t - 1] + c
        elif name.startswith("persistent_driver_"):
            phi = float(name.rsplit("_", 1)[1])
            x[t] = phi * x[t - 1] + 0.8 * q[t - 1] + a
            y[t] = phi * y[t - 1] + 0.8 * q[t - 1] + b
            q[t] = phi * q[t - 1] + c
        elif name in ("persistent_linear_causality", "persistent_nonlinear_causality"):
            link = (0.1 * x[t - 1] if name == "persistent_linear_causality"
                    else 0.1 * (x[t - 1] * x[t - 1] - 1 / (1 - 0.95 * 0.95)))
            x[t] = 0.95 * x[t - 1] + a
            y[t] = 0.95 * y[t - 1] + link + b
            q[t] = 0.95 * q[t - 1] + c
        elif name.startswith("persistent_"):
            phi = float(name.rsplit("_", 1)[1])
            x[t], y[t], q[t] = phi * x[t - 1] + a, phi * y[t - 1] + b, phi * q[t - 1] + c
        elif name.startswith("proxy_conditioning_"):
            y[t] = 0.5 * y[t - 1] + 0.8 * q[t - 1] + b
            q[t] = 0.5 * q[t - 1] + c
            x[t] = q[t] + float(name.rsplit("_", 1)[1]) * a
        elif name.startswith("proxy_effect_"):
            y[t] = 0.5 * y[t - 1] + b
            q[t] = 0.5 * q[t - 1] + c
            x[t] = y[t] + float(name.rsplit("_", 1)[1]) * a
        elif name == "markov_switching_driver":
            if e[t][3] < -1.6448536269514722:
                regime[0] = 1 - regime[0]
            x[t] = 0.5 * x[t - 1] + 0.8 * q[t - 1] + a
            y[t] = 0.5 * y[t - 1] + 0.8 * q[t - 1] + b
            q[t] = 0.5 * q[t - 1] + 1.0 * (2.0 * regime[0] - 1.0) + c
        elif name == "lag2_driver":
            if t >= 2:
                x[t] = 0.5 * x[t - 1] + 0.8 * q[t - 2] + a
                y[t] = 0.5 * y[t - 1] + 0.8 * q[t - 2] + b
                q[t] = 0.5 * q[t - 1] + c
        elif name == "nonlinear_causality_0.1":
            x[t] = 0.5 * x[t - 1] + a
            y[t] = 0.5 * y[t - 1] + 0.1 * (x[t - 1] * x[t - 1] - V) + b
            q[t] = 0.5 * q[t - 1] + c
        else:
            raise AssertionError(f"no literal transcription of {name}")
    series = {"x": x, "y": y, "q": q, "u": u}
    return {n: series[n][BURN_IN:] for n in ("x", "y") + processes.process(name).conditioning}


@pytest.mark.parametrize("name", list(processes.BY_NAME))
def test_every_process_equals_its_literal_transcription_bit_for_bit(name):
    process = processes.process(name)
    cell_seeds, N = [11, 2**62 + 5, 903], 40
    together = processes.simulate(process, N, cell_seeds)
    assert set(together) == {"x", "y"} | set(process.conditioning)
    for r, seed in enumerate(cell_seeds):
        rng = np.random.Generator(np.random.PCG64(seed))
        e = rng.standard_normal((BURN_IN + N, len(process.innovations))).tolist()
        expected = _literal(name, e)
        alone = processes.simulate(process, N, [seed])
        for series, values in expected.items():
            want = np.array(values).view(np.uint64)
            assert np.array_equal(together[series][r].view(np.uint64), want), (series, r)
            assert np.array_equal(alone[series][0].view(np.uint64), want), series
            assert together[series][r].flags.c_contiguous


def _lag_cov(s, k=1):
    return float(np.mean(s[:, k:] * s[:, :-k]))


# (process, what, function of the series, expected value, tolerance): moments that the
# equations imply, on 200 replications of 1000 values.
MOMENTS = [
    ("independent", "var x", lambda s: np.var(s["x"]), V, 0.03),
    ("independent", "lag-1 autocorrelation of y", lambda s: _lag_cov(s["y"]) / np.var(s["y"]),
     0.5, 0.02),
    ("common_driver_0.8", "cov(x_t - 0.5 x_t-1, q_t-1)",
     lambda s: np.mean((s["x"][:, 1:] - 0.5 * s["x"][:, :-1]) * s["q"][:, :-1]), 0.8 * V, 0.03),
    ("common_driver_0.8", "cov(x_t - 0.5 x_t-1, q_t)",
     lambda s: np.mean((s["x"][:, 1:] - 0.5 * s["x"][:, :-1]) * s["q"][:, 1:]), 0.4 * V, 0.03),
    ("nonlinear_driver", "mean x (centred square)", lambda s: np.mean(s["x"]), 0.0, 0.05),
    ("correlated_innovations", "corr of the innovations",
     lambda s: np.corrcoef((s["x"][:, 1:] - 0.5 * s["x"][:, :-1]).ravel(),
                           (s["y"][:, 1:] - 0.5 * s["y"][:, :-1]).ravel())[0, 1], 0.8, 0.01),
    ("common_variance_driver", "E y^2", lambda s: np.mean(s["y"] ** 2), 1 + 0.8 * V, 0.06),
    ("independent_arch", "var q", lambda s: np.var(s["q"]), 1.0, 0.04),
    ("independent_garch", "var x", lambda s: np.var(s["x"]), 1.0, 0.04),
    ("common_driver_in_u", "cov(y_t - 0.5 y_t-1, u_t-1)",
     lambda s: np.mean((s["y"][:, 1:] - 0.5 * s["y"][:, :-1]) * s["u"][:, :-1]), 0.8 * V, 0.03),
    ("nonlinear_causality", "mean y (centred square)", lambda s: np.mean(s["y"]), 0.0, 0.03),
    ("variance_causality", "E y^2", lambda s: np.mean(s["y"] ** 2), 1 + 0.25 * V, 0.03),
    ("driver_linear_causality", "cov(y_t - 0.5 y_t-1 - 0.8 q_t-1, x_t-1) / var x",
     lambda s: np.mean((s["y"][:, 1:] - 0.5 * s["y"][:, :-1] - 0.8 * s["q"][:, :-1])
                       * s["x"][:, :-1]) / np.var(s["x"]), 0.2, 0.01),
    ("driver_nonlinear_causality", "cov(y_t - 0.5 y_t-1 - 0.8 q_t-1, x_t-1^2) / var x^2",
     lambda s: np.mean((s["y"][:, 1:] - 0.5 * s["y"][:, :-1] - 0.8 * s["q"][:, :-1])
                       * (s["x"][:, :-1] ** 2 - np.mean(s["x"] ** 2)))
     / np.var(s["x"] ** 2), 0.2, 0.02),
]


# The persistence, proxy and switching classes, on the same footing.
MOMENTS += [
    ("persistent_0.99", "lag-1 autocorrelation of q", lambda s: _lag_cov(s["q"]) / np.var(s["q"]),
     0.99, 0.005),
    ("persistent_0.9", "var x", lambda s: np.var(s["x"]), 1 / (1 - 0.81), 0.3),
    ("persistent_driver_0.9", "cov(x_t - 0.9 x_t-1, q_t-1) / var q",
     lambda s: np.mean((s["x"][:, 1:] - 0.9 * s["x"][:, :-1]) * s["q"][:, :-1])
     / np.var(s["q"]), 0.8, 0.02),
    ("proxy_conditioning_0.2", "var(x - q)", lambda s: np.var(s["x"] - s["q"]), 0.04, 0.002),
    ("proxy_effect_0.5", "var(x - y)", lambda s: np.var(s["x"] - s["y"]), 0.25, 0.01),
    # q = sum_j 0.5^j (m_t-j + e_t-j) with the regime's sign m = +-1 a two-state chain that
    # switches with probability 0.05, so corr(m_t, m_t-h) = 0.9^h: var q is 4/3 from e and
    # 4/3 (1 + 0.5 * 0.9) / (1 - 0.5 * 0.9) from m.
    ("markov_switching_driver", "var q", lambda s: np.var(s["q"]),
     4 / 3 + 4 / 3 * (1 + 0.45) / (1 - 0.45), 0.15),
    ("persistent_linear_causality", "cov(y_t - 0.95 y_t-1, x_t-1) / var x",
     lambda s: np.mean((s["y"][:, 1:] - 0.95 * s["y"][:, :-1]) * s["x"][:, :-1])
     / np.var(s["x"]), 0.1, 0.005),
]


# The lag-2 driver acts at lag 2 and not at lag 1; the stationary counterpart's link.
MOMENTS += [
    ("lag2_driver", "cov(x_t - 0.5 x_t-1, q_t-2)",
     lambda s: np.mean((s["x"][:, 2:] - 0.5 * s["x"][:, 1:-1]) * s["q"][:, :-2]), 0.8 * V, 0.03),
    ("lag2_driver", "cov(x_t - 0.5 x_t-1, q_t-1)",
     lambda s: np.mean((s["x"][:, 2:] - 0.5 * s["x"][:, 1:-1]) * s["q"][:, 1:-1]), 0.4 * V, 0.03),
    ("nonlinear_causality_0.1", "cov(y_t - 0.5 y_t-1, x_t-1^2) / var x^2",
     lambda s: np.mean((s["y"][:, 1:] - 0.5 * s["y"][:, :-1])
                       * (s["x"][:, :-1] ** 2 - np.mean(s["x"] ** 2)))
     / np.var(s["x"] ** 2), 0.1, 0.01),
]


@pytest.mark.parametrize("name, what, moment, expected, tolerance", MOMENTS,
                         ids=[f"{m[0]}: {m[1]}" for m in MOMENTS])
def test_moments_match_the_equations(name, what, moment, expected, tolerance):
    series = processes.simulate(processes.process(name), 1000, range(200))
    assert abs(moment(series) - expected) < tolerance


def test_replication_seeds_are_distinct_and_fit_int64():
    values = [seeds.replication_seed(study, process, N, r)
              for study in (0, 1, 11) for process in processes.BY_NAME
              for N in (200, 2000, 20) for r in range(30)]
    assert len(set(values)) == len(values)
    assert all(0 <= value < 2**63 for value in values)
    assert seeds.replication_seed(1, "independent", 200, 1) == \
        seeds.replication_seed(1, "independent", 200, 1)


def test_unknown_process_and_short_series_are_refused():
    with pytest.raises(ValueError, match="no process named 'ar2'"):
        processes.process("ar2")
    with pytest.raises(ValueError, match="N must be at least 2"):
        processes.simulate(processes.process("independent"), 1, [0])


# SHA-256 (first 32 hex digits) of the published processes' series, every name in sorted
# order then its (3, 60) array's bytes, for the seeds 3, 2**62 + 1 and 77 at N = 60, as the
# code of the published run drew them: the classes added since leave those draws alone.
PUBLISHED_DRAWS = {
    "independent": "9d9fd094b138705feed2fbc5cd85f214",
    "common_driver_0.2": "c26c7c53f977e4fc8938e144f188ff32",
    "common_driver_0.4": "4ea1ae2c03673ab7f2d4afa3fb9545f5",
    "common_driver_0.8": "2250d4ce91d71dd110d707d1826b7539",
    "nonlinear_driver": "c54f46ab1acca4056aab881f3313449a",
    "correlated_innovations": "c1c9bfb55744165e787fa26c3c35631f",
    "common_variance_driver": "c85d55eb8607b3d6f555ddb2e647a3c5",
    "independent_arch": "c00ab3336f3bc0f89724f159b1bbac42",
    "independent_garch": "ce10593a1d92fcde8d2d24d05350ca75",
    "common_driver_in_u": "78fb388d8d03f242ae3609b4e652a6a5",
    "linear_causality": "d039d3f339adfb36b46aa38b5bae5bcd",
    "nonlinear_causality": "0e0dd0e16fec9022515341dedf1d05ca",
    "variance_causality": "2624a741ad3b081ddf9ddd67dd8a2af2",
    "driver_nonlinear_causality": "6638679eca41467f59a043ef0c95a427",
    "driver_linear_causality": "f57b5e7e7ccb226df522de3be5ba9546",
}


def test_the_published_processes_draw_what_they_drew():
    import hashlib
    from studies.size_power import design

    assert [p.name for p in processes.PROCESSES] == list(PUBLISHED_DRAWS)
    # The published run's default design is unchanged: the added classes are cells of their
    # own, asked for by name.
    assert design.Settings().processes == tuple(PUBLISHED_DRAWS)
    assert not set(PUBLISHED_DRAWS) & {p.name for p in processes.PERSISTENCE
                                       + processes.COMPANIONS}
    for name, digest in PUBLISHED_DRAWS.items():
        series = processes.simulate(processes.process(name), 60, [3, 2**62 + 1, 77])
        h = hashlib.sha256()
        for key in sorted(series):
            h.update(key.encode())
            h.update(np.ascontiguousarray(series[key]).tobytes())
        assert h.hexdigest()[:32] == digest, name
