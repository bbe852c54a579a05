"""Rejection rates and their standard errors on p-values chosen by hand, over all
replications and over those with permutation p-values."""

import math

import pandas as pd
import pytest

from studies.size_power.summary import rejection_rates


def test_rates_count_p_at_the_level_skip_missing_values_and_compare_like_with_like():
    nan = float("nan")
    frame = pd.DataFrame({
        "process": ["b"] * 5 + ["a"] * 2,
        "kind": ["size"] * 5 + ["power"] * 2,
        "N": [200] * 5 + [500, 200],
        "p_F": [0.005, 0.01, 0.05, 0.2, nan, 0.5, 0.001],
        "p_T2_std": [0.3, 0.3, 0.3, 0.3, 0.1, nan, nan],
        "perm_p_T2_std": [0.01, nan, nan, nan, nan, nan, nan],
        "T2_z_std": [9.0] * 7,  # not a p-value: not summarised
    })
    summary = rejection_rates(frame)
    assert list(zip(summary["process"], summary["N"], summary["sample"], summary["pvalue"])) == [
        ("b", 200, "all", "p_F"), ("b", 200, "all", "p_T2_std"),
        ("b", 200, "all", "perm_p_T2_std"),
        ("b", 200, "with permutation", "p_F"), ("b", 200, "with permutation", "p_T2_std"),
        ("a", 200, "all", "p_F"), ("a", 500, "all", "p_F")]
    b_F = summary.iloc[0]
    assert b_F["replications"] == 4
    assert (b_F["reject_1pc"], b_F["reject_5pc"], b_F["reject_10pc"]) == (0.5, 0.75, 0.75)
    assert b_F["se_1pc"] == pytest.approx(0.25)
    assert b_F["se_5pc"] == pytest.approx(math.sqrt(0.75 * 0.25 / 4))
    b_T2 = summary.iloc[1]
    assert (b_T2["replications"], b_T2["reject_5pc"], b_T2["reject_10pc"]) == (5, 0.0, 0.2)
    assert b_T2["se_5pc"] == 0.0
    perm = summary.iloc[2]
    assert (perm["replications"], perm["reject_1pc"], perm["se_1pc"]) == (1, 1.0, 0.0)
    subset_F, subset_T2 = summary.iloc[3], summary.iloc[4]
    assert (subset_F["replications"], subset_F["reject_1pc"]) == (1, 1.0)
    assert (subset_T2["replications"], subset_T2["reject_10pc"]) == (1, 0.0)
    assert summary.iloc[5]["kind"] == "power"


def test_the_size_band_of_a_panel_follows_the_replications_of_its_rates():
    from studies.size_power.plots import size_bands

    # Asymptotic rates over 1000 replications everywhere, permutation ones over 300 at 1000
    # and 2000 only, none at 500.
    rows = pd.DataFrame({"N": [200, 200, 500, 1000, 1000, 2000, 2000],
                         "replications": [1000, 1000, 1000, 1000, 300, 1000, 300]})
    assert size_bands(rows, [200, 500, 1000, 2000]) == [
        (300, [1000, 2000]), (1000, [200, 500, 1000, 2000])]
    assert size_bands(rows[rows["N"] == 200], [200]) == [(1000, [200])]
