"""The processes and replications of the bandwidth and peer comparisons: the study's own
processes, one more co-movement alternative, and the study's replication seeds, so that every
test here sees the series the study's tests see."""

from __future__ import annotations

import numpy as np

from ..size_power import design, processes, seeds
from ..size_power.processes import AR, AR_VARIANCE, DRIVER, NONLINEAR_CAUSE, Process


def _driver_square_and_square_causality(e):
    """x and y share the nonlinear driver 0.8 (q_t-1^2 - 4/3), and y also gets
    0.2 (x_t-1^2 - 4/3)."""
    x, y, q = (np.zeros(e.shape[:2]) for _ in range(3))
    for t in range(1, len(e)):
        square = q[t - 1] * q[t - 1] - AR_VARIANCE
        x[t] = AR * x[t - 1] + DRIVER * square + e[t, :, 0]
        y[t] = (AR * y[t - 1] + DRIVER * square
                + NONLINEAR_CAUSE * (x[t - 1] * x[t - 1] - AR_VARIANCE) + e[t, :, 1])
        q[t] = AR * q[t - 1] + e[t, :, 2]
    return {"x": x, "y": y, "q": q}


NONLINEAR_DRIVER_NONLINEAR_CAUSALITY = Process(
    "nonlinear_driver_nonlinear_causality", processes.POWER,
    "nonlinear driver + nonlinear causality",
    f"nonlinear driver {DRIVER} (q_t-1^2 - 4/3) of x and y, and y_t += "
    f"{NONLINEAR_CAUSE} (x_t-1^2 - 4/3)",
    ("q",), ("x", "y", "q"), _driver_square_and_square_causality)

PROCESSES = processes.PROCESSES + (NONLINEAR_DRIVER_NONLINEAR_CAUSALITY,)
BY_NAME = {p.name: p for p in PROCESSES}
STUDY_SEED = design.Settings().seed if hasattr(design, "Settings") else 20240617


def replication_seed(process: str, N: int, replication: int) -> int:
    return seeds.replication_seed(STUDY_SEED, process, N, replication)


def replications(process: str, N: int, first: int, count: int):
    """(seed, x, y, conditioning list) of replications first .. first + count - 1."""
    p = BY_NAME[process]
    seed_list = [replication_seed(process, N, r) for r in range(first, first + count)]
    series = processes.simulate(p, N, seed_list)
    for i, seed in enumerate(seed_list):
        yield (seed, series["x"][i], series["y"][i],
               [series[name][i] for name in p.conditioning])
