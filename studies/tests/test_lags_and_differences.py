"""The lag-2 and first-difference cells: the F-test with two conditioning lags against the
residual sums of squares worked out by least squares, the weighted adaptive scheme with the
conditioning lag 1 against candidates.py's (bit for bit), the cause value it exchanges with
two conditioning lags, and the summary's rates."""

import math

import numpy as np
import pytest
from scipy import stats

from studies.size_power import candidates, lags_and_differences, linear_test


def _series(n=90, seed=3):
    rng = np.random.Generator(np.random.PCG64(seed))
    x, y, q = rng.standard_normal((3, n))
    y[1:] += 0.3 * x[:-1]
    return x, y, q


def test_f_test_with_two_conditioning_lags_against_least_squares():
    x, y, q = _series()
    lead = y[2:]
    restricted = np.column_stack([np.ones(88), y[1:-1], q[1:-1], q[:-2]])
    unrestricted = np.column_stack([restricted, x[1:-1]])
    rss = [float(np.sum((lead - m @ np.linalg.lstsq(m, lead, rcond=None)[0]) ** 2))
           for m in (restricted, unrestricted)]
    F = (rss[0] - rss[1]) / (rss[1] / (88 - 5))
    assert lags_and_differences.linear_granger_f(x, y, [q], 2) == pytest.approx(
        stats.f.sf(F, 1, 83), rel=1e-9)
    assert lags_and_differences.linear_granger_f(x, y, [q], 1) == \
        linear_test.linear_granger_f(x, y, [q])[1]


def test_weighted_adaptive_with_lag_1_is_the_prototype():
    x, y, q = _series(70)
    here = lags_and_differences.weighted_adaptive(x, y, [q], 1, 11, 9)
    there = candidates.run_scheme("weighted_adaptive", {"x": x, "y": y, "q": q}, ("q",), 11, 9)
    assert (here["wa_perm_p_T2_std"], here["wa_perm_p_HJ_std"], here["k"]) == \
        (there["p_T2"], there["p_HJ"], there["k"])


def test_two_conditioning_lags_exchange_the_cause_values_the_test_uses():
    import nlgc

    # With the conditioning lag 2 the observations are t = 2 .. N-1 and their causes
    # x_1 .. x_N-2: x_0 and x_N-1 take no part, so the surrogates leave them alone.
    x, y, q = _series(60)
    observed = nlgc.test(x, y, [q], lags={"conditioning": 2}).T2_z
    for index, used in ((0, False), (1, True), (58, True), (59, False)):
        moved = x.copy()
        moved[index] += 3.0
        changed = nlgc.test(moved, y, [q], lags={"conditioning": 2}).T2_z != observed
        assert changed == used, index


def test_summary_rates_and_variant_suffixes(tmp_path):
    path = tmp_path / "lags_and_differences.csv"
    columns = lags_and_differences.COLUMNS
    rows = []
    for r, p in enumerate([0.004, 0.03, 0.07, 0.5]):
        for variant in ("", "clag2"):
            values = dict.fromkeys(lags_and_differences.PVALUES, p)
            rows.append(dict(values, process="lag2_driver", kind="size", N=200, replication=r,
                             seed=r, variant=variant, k=5, r2=0.1))
    with open(path, "w") as f:
        f.write(",".join(columns) + "\n")
        for row in rows:
            f.write(",".join(str(row[c]) for c in columns) + "\n")
    summary = lags_and_differences.summarise(str(path))
    by_column = {row["pvalue"]: row for row in summary}
    assert {"p_F", "p_F_clag2", "wa_perm_p_HJ_std_clag2"} <= set(by_column)
    row = by_column["perm_p_T2_std_clag2"]
    assert (row["replications"], row["reject_1pc"], row["reject_5pc"], row["reject_10pc"]) == \
        (4, 0.25, 0.5, 0.75)
    assert row["se_5pc"] == pytest.approx(math.sqrt(0.25 / 4), abs=1e-6)
