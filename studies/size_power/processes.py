"""The data-generating processes of the study: the true nulls and the alternatives.

Every process makes a cause x, an effect y and the conditioning series (q, or q and u); the
test is always "x does not Granger-cause y given the conditioning series", lag 1. The
innovations e are i.i.d. standard normal, drawn for each replication from its own generator,
``numpy.random.Generator(PCG64(seed))``, as one array of shape (BURN_IN + N, k): time first,
then the process's k innovation columns in the order of its ``innovations``. Every series
starts at 0 (a GARCH variance at its unconditional value), runs BURN_IN + N steps, and the
first BURN_IN values are discarded.

The recursions run on all replications of a cell at once (arrays over replications, time
step by time step), with elementwise +, -, *, / and sqrt only: each is rounded once per
element whatever the array's length, so a replication simulated alone gives the same bits
as in its cell.

Unless a process says otherwise a series is AR(1) with coefficient AR = 0.5 and its own
innovation; "centred square" means s**2 - E[s**2] for an AR(1) series s (E = 4/3).
"""

from __future__ import annotations

import dataclasses
from typing import Callable, Sequence

import numpy as np

BURN_IN = 500
AR = 0.5
AR_VARIANCE = 1.0 / (1.0 - AR * AR)  # 4/3: the variance of an AR(1) with unit innovations

# A process's kind, as the study's files write it: what its rejection rate measures, the size
# of the test under a true null or its power under an alternative. (Not "null", which pandas
# reads as a missing value.)
SIZE, POWER = "size", "power"
HYPOTHESIS = {SIZE: "null", POWER: "alternative"}
# The kinds as files written before them name them.
EARLIER_KINDS = {"null": SIZE, "alternative": POWER}

CORRELATION = 0.8  # of the innovations of x and y under correlated_innovations
CORRELATION_REST = 0.6  # sqrt(1 - 0.8**2): y's innovation keeps unit variance
VARIANCE_DRIVER = 0.8  # h = 1 + 0.8 q**2 under common_variance_driver
ARCH = (0.5, 0.5)  # omega, alpha: h = 0.5 + 0.5 s**2, unconditional variance 1
GARCH = (0.05, 0.1, 0.85)  # omega, alpha, beta: unconditional variance 1
LINEAR_CAUSE = 0.1
NONLINEAR_CAUSE = 0.2
VARIANCE_CAUSE = 0.25
DRIVER = 0.8  # the common driver beneath the two alternatives under co-movement
DRIVEN_LINEAR_CAUSE = 0.2


@dataclasses.dataclass(frozen=True)
class Process:
    name: str
    kind: str  # SIZE (a true null) or POWER (an alternative)
    label: str  # a short title for tables and plots
    equations: str  # what differs from three independent AR(1) series, in one line
    conditioning: tuple[str, ...]
    innovations: tuple[str, ...]  # the series each innovation column feeds, in draw order
    recursion: Callable[[np.ndarray], dict]  # innovations (T, R, k) -> series (T, R) by name

    @property
    def hypothesis(self) -> str:
        """ "null" or "alternative": which hypothesis is true."""
        return HYPOTHESIS[self.kind]


def _series(e: np.ndarray, names: str) -> list[np.ndarray]:
    return [np.zeros(e.shape[:2]) for _ in names]


def _independent(e):
    x, y, q = _series(e, "xyq")
    for t in range(1, len(e)):
        x[t] = AR * x[t - 1] + e[t, :, 0]
        y[t] = AR * y[t - 1] + e[t, :, 1]
        q[t] = AR * q[t - 1] + e[t, :, 2]
    return {"x": x, "y": y, "q": q}


def _common_driver(c):
    def recursion(e):
        x, y, q = _series(e, "xyq")
        for t in range(1, len(e)):
            x[t] = AR * x[t - 1] + c * q[t - 1] + e[t, :, 0]
            y[t] = AR * y[t - 1] + c * q[t - 1] + e[t, :, 1]
            q[t] = AR * q[t - 1] + e[t, :, 2]
        return {"x": x, "y": y, "q": q}
    return recursion


def _nonlinear_driver(c):
    def recursion(e):
        x, y, q = _series(e, "xyq")
        for t in range(1, len(e)):
            square = q[t - 1] * q[t - 1] - AR_VARIANCE
            x[t] = AR * x[t - 1] + c * square + e[t, :, 0]
            y[t] = AR * y[t - 1] + c * square + e[t, :, 1]
            q[t] = AR * q[t - 1] + e[t, :, 2]
        return {"x": x, "y": y, "q": q}
    return recursion


def _correlated_innovations(e):
    x, y, q = _series(e, "xyq")
    for t in range(1, len(e)):
        x[t] = AR * x[t - 1] + e[t, :, 0]
        y[t] = AR * y[t - 1] + (CORRELATION * e[t, :, 0] + CORRELATION_REST * e[t, :, 1])
        q[t] = AR * q[t - 1] + e[t, :, 2]
    return {"x": x, "y": y, "q": q}


def _common_variance_driver(e):
    x, y, q = _series(e, "xyq")
    for t in range(1, len(e)):
        scale = np.sqrt(1.0 + VARIANCE_DRIVER * (q[t - 1] * q[t - 1]))
        x[t] = scale * e[t, :, 0]
        y[t] = scale * e[t, :, 1]
        q[t] = AR * q[t - 1] + e[t, :, 2]
    return {"x": x, "y": y, "q": q}


def _independent_arch(e):
    omega, alpha = ARCH
    x, y, q = _series(e, "xyq")
    for t in range(1, len(e)):
        for s, j in ((x, 0), (y, 1), (q, 2)):
            s[t] = np.sqrt(omega + alpha * (s[t - 1] * s[t - 1])) * e[t, :, j]
    return {"x": x, "y": y, "q": q}


def _independent_garch(e):
    omega, alpha, beta = GARCH
    x, y, q = _series(e, "xyq")
    h = [np.full(e.shape[1], omega / (1.0 - alpha - beta)) for _ in range(3)]
    for t in range(1, len(e)):
        for s, j in ((x, 0), (y, 1), (q, 2)):
            h[j] = omega + alpha * (s[t - 1] * s[t - 1]) + beta * h[j]
            s[t] = np.sqrt(h[j]) * e[t, :, j]
    return {"x": x, "y": y, "q": q}


def _common_driver_in_u(c):
    def recursion(e):
        x, y, q, u = _series(e, "xyqu")
        for t in range(1, len(e)):
            x[t] = AR * x[t - 1] + c * u[t - 1] + e[t, :, 0]
            y[t] = AR * y[t - 1] + c * u[t - 1] + e[t, :, 1]
            q[t] = AR * q[t - 1] + e[t, :, 2]
            u[t] = AR * u[t - 1] + e[t, :, 3]
        return {"x": x, "y": y, "q": q, "u": u}
    return recursion


def _linear_causality(e):
    x, y, q = _series(e, "xyq")
    for t in range(1, len(e)):
        x[t] = AR * x[t - 1] + e[t, :, 0]
        y[t] = AR * y[t - 1] + LINEAR_CAUSE * x[t - 1] + e[t, :, 1]
        q[t] = AR * q[t - 1] + e[t, :, 2]
    return {"x": x, "y": y, "q": q}


def _nonlinear_causality(e):
    x, y, q = _series(e, "xyq")
    for t in range(1, len(e)):
        x[t] = AR * x[t - 1] + e[t, :, 0]
        y[t] = (AR * y[t - 1] + NONLINEAR_CAUSE * (x[t - 1] * x[t - 1] - AR_VARIANCE)
                + e[t, :, 1])
        q[t] = AR * q[t - 1] + e[t, :, 2]
    return {"x": x, "y": y, "q": q}


def _variance_causality(e):
    x, y, q = _series(e, "xyq")
    for t in range(1, len(e)):
        x[t] = AR * x[t - 1] + e[t, :, 0]
        y[t] = np.sqrt(1.0 + VARIANCE_CAUSE * (x[t - 1] * x[t - 1])) * e[t, :, 1]
        q[t] = AR * q[t - 1] + e[t, :, 2]
    return {"x": x, "y": y, "q": q}


def _driver_and_causality(link):
    """The common driver c = 0.8 of x and y, and y also driven by link(x_t-1)."""
    def recursion(e):
        x, y, q = _series(e, "xyq")
        for t in range(1, len(e)):
            x[t] = AR * x[t - 1] + DRIVER * q[t - 1] + e[t, :, 0]
            y[t] = AR * y[t - 1] + DRIVER * q[t - 1] + link(x[t - 1]) + e[t, :, 1]
            q[t] = AR * q[t - 1] + e[t, :, 2]
        return {"x": x, "y": y, "q": q}
    return recursion


def _driven_square(x):
    return NONLINEAR_CAUSE * (x * x - AR_VARIANCE)


def _driven_linear(x):
    return DRIVEN_LINEAR_CAUSE * x


_Q = ("q",)
_XYQ = ("x", "y", "q")


def _common(c: float) -> Process:
    return Process(f"common_driver_{c}", SIZE, f"common driver, c = {c}",
                   f"x_t = 0.5 x_t-1 + {c} q_t-1 + e, y_t = 0.5 y_t-1 + {c} q_t-1 + e",
                   _Q, _XYQ, _common_driver(c))


PROCESSES: tuple[Process, ...] = (
    Process("independent", SIZE, "independent AR(1)",
            "x, y, q independent AR(1)", _Q, _XYQ, _independent),
    _common(0.2),
    _common(0.4),
    _common(0.8),
    Process("nonlinear_driver", SIZE, "nonlinear common driver",
            "x_t = 0.5 x_t-1 + 0.8 (q_t-1^2 - 4/3) + e, y_t likewise",
            _Q, _XYQ, _nonlinear_driver(0.8)),
    Process("correlated_innovations", SIZE, "correlated innovations",
            "corr(e_x,t, e_y,t) = 0.8, no other link", _Q, _XYQ, _correlated_innovations),
    Process("common_variance_driver", SIZE, "common variance driver",
            "x_t = sqrt(1 + 0.8 q_t-1^2) e, y_t likewise", _Q, _XYQ, _common_variance_driver),
    Process("independent_arch", SIZE, "independent ARCH(1)",
            "s_t = sqrt(0.5 + 0.5 s_t-1^2) e for s = x, y, q", _Q, _XYQ, _independent_arch),
    Process("independent_garch", SIZE, "independent GARCH(1,1)",
            "h_t = 0.05 + 0.1 s_t-1^2 + 0.85 h_t-1, s_t = sqrt(h_t) e for s = x, y, q",
            _Q, _XYQ, _independent_garch),
    Process("common_driver_in_u", SIZE, "common driver in u, given q and u",
            "x_t = 0.5 x_t-1 + 0.8 u_t-1 + e, y_t likewise; q, u AR(1)",
            ("q", "u"), ("x", "y", "q", "u"), _common_driver_in_u(0.8)),
    Process("linear_causality", POWER, "linear causality",
            f"y_t = 0.5 y_t-1 + {LINEAR_CAUSE} x_t-1 + e", _Q, _XYQ, _linear_causality),
    Process("nonlinear_causality", POWER, "nonlinear causality",
            f"y_t = 0.5 y_t-1 + {NONLINEAR_CAUSE} (x_t-1^2 - 4/3) + e",
            _Q, _XYQ, _nonlinear_causality),
    Process("variance_causality", POWER, "causality in variance",
            f"y_t = sqrt(1 + {VARIANCE_CAUSE} x_t-1^2) e", _Q, _XYQ, _variance_causality),
    Process("driver_nonlinear_causality", POWER, "c = 0.8 driver + nonlinear causality",
            f"common driver c = {DRIVER}, and y_t += {NONLINEAR_CAUSE} (x_t-1^2 - 4/3)",
            _Q, _XYQ, _driver_and_causality(_driven_square)),
    Process("driver_linear_causality", POWER, "c = 0.8 driver + linear causality",
            f"common driver c = {DRIVER}, and y_t += {DRIVEN_LINEAR_CAUSE} x_t-1",
            _Q, _XYQ, _driver_and_causality(_driven_linear)),
)

# Classes that real series hit and the published run leaves out: persistent (near-integrated)
# series, a cause that is a noisy copy of what the test conditions on, a regime-switching
# driver. They are cells of their own (run them with --processes); the published run's
# default design does not include them, and they draw nothing that the published cells draw.
PERSISTENT_AR = (0.9, 0.95, 0.99)
PROXY_NOISE = (0.05, 0.2, 0.5)
PERSISTENT_ALTERNATIVE_AR = 0.95
PERSISTENT_CAUSE = 0.1
# The two-regime driver: the regime switches when its own standard normal innovation falls
# below the 5 % quantile (a switching probability of 0.05 per step, regimes lasting 20 steps
# on average), and moves the driver's mean by +-SWITCHING_SHIFT.
SWITCHING_QUANTILE = -1.6448536269514722  # Phi^-1(0.05)
SWITCHING_SHIFT = 1.0


def _persistent(phi):
    def recursion(e):
        x, y, q = _series(e, "xyq")
        for t in range(1, len(e)):
            x[t] = phi * x[t - 1] + e[t, :, 0]
            y[t] = phi * y[t - 1] + e[t, :, 1]
            q[t] = phi * q[t - 1] + e[t, :, 2]
        return {"x": x, "y": y, "q": q}
    return recursion


def _persistent_driver(phi):
    def recursion(e):
        x, y, q = _series(e, "xyq")
        for t in range(1, len(e)):
            x[t] = phi * x[t - 1] + DRIVER * q[t - 1] + e[t, :, 0]
            y[t] = phi * y[t - 1] + DRIVER * q[t - 1] + e[t, :, 1]
            q[t] = phi * q[t - 1] + e[t, :, 2]
        return {"x": x, "y": y, "q": q}
    return recursion


def _proxy_of_conditioning(noise):
    """x a noisy copy of q (its first innovation column is x's own white noise u); y driven
    by q."""
    def recursion(e):
        x, y, q = _series(e, "xyq")
        for t in range(1, len(e)):
            y[t] = AR * y[t - 1] + DRIVER * q[t - 1] + e[t, :, 1]
            q[t] = AR * q[t - 1] + e[t, :, 2]
            x[t] = q[t] + noise * e[t, :, 0]
        return {"x": x, "y": y, "q": q}
    return recursion


def _proxy_of_effect(noise):
    """x a noisy copy of y (its first innovation column is x's own white noise u)."""
    def recursion(e):
        x, y, q = _series(e, "xyq")
        for t in range(1, len(e)):
            y[t] = AR * y[t - 1] + e[t, :, 1]
            q[t] = AR * q[t - 1] + e[t, :, 2]
            x[t] = y[t] + noise * e[t, :, 0]
        return {"x": x, "y": y, "q": q}
    return recursion


def _markov_switching_driver(e):
    """The c = 0.8 driver of x and y, the driver's mean switching between two regimes; the
    regime (0 or 1, starting at 0) draws from the fourth innovation column."""
    x, y, q = _series(e, "xyq")
    regime = np.zeros(e.shape[1])
    for t in range(1, len(e)):
        switch = e[t, :, 3] < SWITCHING_QUANTILE
        regime = np.where(switch, 1.0 - regime, regime)
        x[t] = AR * x[t - 1] + DRIVER * q[t - 1] + e[t, :, 0]
        y[t] = AR * y[t - 1] + DRIVER * q[t - 1] + e[t, :, 1]
        q[t] = AR * q[t - 1] + SWITCHING_SHIFT * (2.0 * regime - 1.0) + e[t, :, 2]
    return {"x": x, "y": y, "q": q}


def _persistent_causality(link):
    phi = PERSISTENT_ALTERNATIVE_AR

    def recursion(e):
        x, y, q = _series(e, "xyq")
        for t in range(1, len(e)):
            x[t] = phi * x[t - 1] + e[t, :, 0]
            y[t] = phi * y[t - 1] + link(x[t - 1]) + e[t, :, 1]
            q[t] = phi * q[t - 1] + e[t, :, 2]
        return {"x": x, "y": y, "q": q}
    return recursion


PERSISTENT_VARIANCE = 1.0 / (1.0 - PERSISTENT_ALTERNATIVE_AR * PERSISTENT_ALTERNATIVE_AR)


def _persistent_linear(x):
    return PERSISTENT_CAUSE * x


def _persistent_square(x):
    return PERSISTENT_CAUSE * (x * x - PERSISTENT_VARIANCE)


PERSISTENCE: tuple[Process, ...] = (
    *(Process(f"persistent_{phi}", SIZE, f"persistent AR({phi})",
              f"x, y, q independent, s_t = {phi} s_t-1 + e", _Q, _XYQ, _persistent(phi))
      for phi in PERSISTENT_AR),
    *(Process(f"persistent_driver_{phi}", SIZE, f"persistent AR({phi}), common driver",
              f"x_t = {phi} x_t-1 + {DRIVER} q_t-1 + e, y likewise, q_t = {phi} q_t-1 + e",
              _Q, _XYQ, _persistent_driver(phi))
      for phi in PERSISTENT_AR),
    *(Process(f"proxy_conditioning_{noise}", SIZE, f"x = q + {noise} u",
              f"x_t = q_t + {noise} u_t (u white), y_t = 0.5 y_t-1 + {DRIVER} q_t-1 + e",
              _Q, ("u", "y", "q"), _proxy_of_conditioning(noise))
      for noise in PROXY_NOISE),
    *(Process(f"proxy_effect_{noise}", SIZE, f"x = y + {noise} u",
              f"x_t = y_t + {noise} u_t (u white), y and q independent AR(1)",
              _Q, ("u", "y", "q"), _proxy_of_effect(noise))
      for noise in PROXY_NOISE),
    Process("markov_switching_driver", SIZE, "two-regime switching driver",
            f"driver c = {DRIVER}, q_t = 0.5 q_t-1 +- {SWITCHING_SHIFT} + e, the sign a "
            "two-state Markov chain (switch probability 0.05)",
            _Q, ("x", "y", "q", "regime"), _markov_switching_driver),
    Process("persistent_linear_causality", POWER, "persistent AR(0.95), linear causality",
            f"x, y, q AR({PERSISTENT_ALTERNATIVE_AR}), y_t += {PERSISTENT_CAUSE} x_t-1",
            _Q, _XYQ, _persistent_causality(_persistent_linear)),
    Process("persistent_nonlinear_causality", POWER, "persistent AR(0.95), nonlinear causality",
            f"x, y, q AR({PERSISTENT_ALTERNATIVE_AR}), y_t += {PERSISTENT_CAUSE} "
            "(x_t-1^2 - E x^2)",
            _Q, _XYQ, _persistent_causality(_persistent_square)),
)

# Two companions of those classes. A driver that acts at lag 2: a test that conditions on
# q's present value alone misses it (x's present value carries q's past, which predicts y),
# one that conditions on q's two latest values does not. And the stationary counterpart of
# the persistent nonlinear alternative: its link, AR 0.5 in place of 0.95, beside which the
# persistent alternatives' first differences are read (that of the linear one is
# linear_causality, the same link at AR 0.5).
LAGGED_DRIVER_LAG = 2
STATIONARY_COUNTERPART_CAUSE = PERSISTENT_CAUSE


def _lagged_driver(e):
    x, y, q = _series(e, "xyq")
    for t in range(LAGGED_DRIVER_LAG, len(e)):
        x[t] = AR * x[t - 1] + DRIVER * q[t - LAGGED_DRIVER_LAG] + e[t, :, 0]
        y[t] = AR * y[t - 1] + DRIVER * q[t - LAGGED_DRIVER_LAG] + e[t, :, 1]
        q[t] = AR * q[t - 1] + e[t, :, 2]
    return {"x": x, "y": y, "q": q}


def _stationary_square(x):
    return STATIONARY_COUNTERPART_CAUSE * (x * x - AR_VARIANCE)


def _stationary_causality(link):
    def recursion(e):
        x, y, q = _series(e, "xyq")
        for t in range(1, len(e)):
            x[t] = AR * x[t - 1] + e[t, :, 0]
            y[t] = AR * y[t - 1] + link(x[t - 1]) + e[t, :, 1]
            q[t] = AR * q[t - 1] + e[t, :, 2]
        return {"x": x, "y": y, "q": q}
    return recursion


COMPANIONS: tuple[Process, ...] = (
    Process("lag2_driver", SIZE, "common driver at lag 2",
            f"x_t = 0.5 x_t-1 + {DRIVER} q_t-2 + e, y_t = 0.5 y_t-1 + {DRIVER} q_t-2 + e",
            _Q, _XYQ, _lagged_driver),
    Process("nonlinear_causality_0.1", POWER, "nonlinear causality, 0.1",
            f"y_t = 0.5 y_t-1 + {STATIONARY_COUNTERPART_CAUSE} (x_t-1^2 - 4/3) + e",
            _Q, _XYQ, _stationary_causality(_stationary_square)),
)

ALL_PROCESSES: tuple[Process, ...] = PROCESSES + PERSISTENCE + COMPANIONS
BY_NAME = {process.name: process for process in ALL_PROCESSES}


def process(name: str) -> Process:
    try:
        return BY_NAME[name]
    except KeyError:
        raise ValueError(f"no process named {name!r} (processes: "
                         f"{', '.join(BY_NAME)})") from None


def innovations(seed: int, N: int, k: int) -> np.ndarray:
    """The innovations of one replication: shape (BURN_IN + N, k), time first."""
    generator = np.random.Generator(np.random.PCG64(seed))
    return generator.standard_normal((BURN_IN + N, k))


def simulate(process: Process, N: int, seeds: Sequence[int]) -> dict[str, np.ndarray]:
    """The series of one replication per seed: by name ("x", "y", "q", ...), arrays of shape
    (len(seeds), N) whose rows are C-contiguous."""
    if N < 2:
        raise ValueError(f"N must be at least 2, not {N}")
    k = len(process.innovations)
    e = np.stack([innovations(seed, N, k) for seed in seeds], axis=1)  # (T, R, k)
    series = process.recursion(e)
    return {name: np.ascontiguousarray(values[BURN_IN:].T) for name, values in series.items()}
