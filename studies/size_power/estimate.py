"""What a study costs on this machine, before it runs: the batch's cost model, timed once per
shape of test (its lags and conditioning set), summed over the tests of every cell."""

from __future__ import annotations

import warnings

from . import design
from .cell import cell_tests


def estimate_core_seconds(settings: design.Settings, done=frozenset()) -> tuple[int, int, float]:
    """(tests, surrogates, core-seconds) of the cells whose names are not in ``done``."""
    from nlgc.batch.cost import CostModel, largest_lag

    models: dict[tuple, CostModel] = {}
    tests = surrogates = 0
    seconds = 0.0
    with warnings.catch_warnings():
        warnings.filterwarnings("ignore", category=RuntimeWarning, module="nlgc")
        for plan in design.plans(settings):
            if plan.cell.name in done:
                continue
            for _, _, test in cell_tests(plan):
                shape = (test.lag_cause, test.lag_effect, test.lag_conditioning)
                if shape not in models:
                    models[shape] = CostModel.timed(test)
                tests += 1
                surrogates += test.surrogates
                seconds += models[shape].seconds_at(test, plan.cell.N - largest_lag(test))
    return tests, surrogates, seconds
