"""The linear conditional Granger F-test on the same observations as the nonparametric test
with lag 1: y's next value regressed by OLS (statsmodels) on a constant, y's and every
conditioning series' present value, with and without x's present value; the F-test of the
restriction that x's coefficient is zero."""

from __future__ import annotations

from typing import Sequence

import numpy as np


def linear_granger_f(cause, effect, conditioning: Sequence = ()) -> tuple[float, float]:
    """(F, p) of "cause does not Granger-cause effect given the conditioning series", lag 1,
    on observations t = 0 .. N - 2 with lead effect[t + 1]."""
    import statsmodels.api as sm

    cause, effect = np.asarray(cause, dtype=np.float64), np.asarray(effect, dtype=np.float64)
    conditioning = [np.asarray(c, dtype=np.float64) for c in conditioning]
    for name, values in [("effect", effect)] + [("conditioning", c) for c in conditioning]:
        if values.shape != cause.shape:
            raise ValueError(f"{name}: shape {values.shape}, but the cause has {cause.shape}")
    if cause.ndim != 1:
        raise ValueError(f"the series must be one-dimensional, not of shape {cause.shape}")
    regressors = 3 + len(conditioning)
    if cause.size - 1 <= regressors:
        raise ValueError(f"{cause.size} values are too few for an F-test with "
                         f"{regressors} regressors")
    lead = effect[1:]
    restricted = np.column_stack([np.ones(cause.size - 1), effect[:-1]]
                                 + [c[:-1] for c in conditioning])
    unrestricted = np.column_stack([restricted, cause[:-1]])
    small = sm.OLS(lead, restricted).fit()
    large = sm.OLS(lead, unrestricted).fit()
    F, p, _ = large.compare_f_test(small)
    return float(F), float(p)
