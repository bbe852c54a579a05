"""Which replications of a cell get permutation p-values, the other bandwidths and the test
without sharpening; the settings' round trip through study.json and their refusals."""

import json

import pytest

from studies.size_power import design, processes
from studies.size_power.replication import replication_tests

# Three sizes, a null and an alternative; every rule of the permutation p-values in play.
SETTINGS = design.Settings(
    processes=("independent", "common_driver_0.8", "nonlinear_causality"),
    sizes=(200, 500, 1000, 2000), replications=50, alternative_replications=20,
    permutation_processes=("independent", "nonlinear_causality"), permutation_replications=8,
    permutation_max_n=1000, permutation_all_max_n=500,
    permutation_large_processes=("common_driver_0.8",), permutation_large_sizes=(2000,),
    permutation_replications_at=((500, 30), (2000, 4)), permutation_transforms=("standardise",),
    bandwidth_processes=("common_driver_0.8",), bandwidth_sizes=(2000,),
    bandwidth_factors=(1.0,), sharpening_processes=("independent", "common_driver_0.8"),
    sharpening_sizes=(500, 2000), panel_permutation_sizes=(500, 2000),
    panel_permutation_replications=3)


def _cell(name, N):
    return design.Cell(processes.process(name), N)


@pytest.mark.parametrize("name, N, expected", [
    ("independent", 200, 50),  # every replication up to permutation_all_max_n
    ("nonlinear_causality", 200, 20),
    ("independent", 500, 30),  # an explicit count wins over "every replication"
    ("nonlinear_causality", 500, 20),  # never more than the cell has
    ("independent", 1000, 8),  # permutation_replications above permutation_all_max_n
    ("independent", 2000, 0),  # above permutation_max_n
    ("common_driver_0.8", 1000, 0),  # not a permutation process
    ("common_driver_0.8", 2000, 4),  # a large size of a large process, explicit count
])
def test_permutation_replications_of_a_cell(name, N, expected):
    assert design.permutation_replications(SETTINGS, _cell(name, N)) == expected


def _kinds(name, N, replication):
    """(slot kind, transform, surrogates, sharpening) of every test of a replication."""
    return [(slot[0], slot[1], test.surrogates, test.sharpening)
            for slot, test in replication_tests(design.plan(SETTINGS, _cell(name, N)), replication, 11)]


def test_the_tests_of_a_replication():
    S, R = "standardise", "ranks"
    # Permutation p-values for the standardised test only; the sharpening panel's tests
    # carry them on the first panel_permutation_replications replications.
    assert _kinds("independent", 500, 2) == [
        ("main", S, 99, True), ("main", R, 0, True),
        ("unsharpened", S, 99, False), ("unsharpened", R, 0, False)]
    assert _kinds("independent", 500, 3) == [
        ("main", S, 99, True), ("main", R, 0, True),
        ("unsharpened", S, 0, False), ("unsharpened", R, 0, False)]
    # The bandwidth panel and the sharpening panel at one size, past the permuted replications.
    assert _kinds("common_driver_0.8", 2000, 1) == [
        ("main", S, 99, True), ("main", R, 0, True), ("factor", S, 99, True),
        ("factor", R, 0, True), ("unsharpened", S, 99, False), ("unsharpened", R, 0, False)]
    assert _kinds("common_driver_0.8", 2000, 4) == [
        ("main", S, 0, True), ("main", R, 0, True), ("factor", S, 0, True),
        ("factor", R, 0, True), ("unsharpened", S, 0, False), ("unsharpened", R, 0, False)]
    # The surrogates of a replication draw from its seed; tests without them from seed 0.
    tests = [test for _, test in replication_tests(design.plan(SETTINGS, _cell("independent", 500)), 2, 11)]
    assert [test.seed for test in tests] == [11, 0, 11, 0]


def test_row_columns_follow_what_runs():
    columns = design.row_columns(SETTINGS)
    assert "perm_p_T2_std" in columns and "perm_p_T2_rank" not in columns
    assert [c for c in columns if c.endswith("_nosharp")] == [
        "p_T2_std_nosharp", "p_HJ_std_nosharp", "p_T2_rank_nosharp", "p_HJ_rank_nosharp",
        "perm_p_T2_std_nosharp", "perm_p_HJ_std_nosharp"]
    assert [c for c in columns if c.startswith("perm_p_") and c.endswith("_f1.0")] == [
        "perm_p_T2_std_f1.0", "perm_p_HJ_std_f1.0"]
    plain = design.Settings(processes=("independent",), sizes=(200,), sharpening_processes=(),
                            bandwidth_processes=(), permutation_processes=())
    assert not any(c.startswith(("perm_", "sharpening", "bandwidth_f"))
                   for c in design.row_columns(plain))


def test_settings_survive_study_json():
    text = json.dumps(SETTINGS.as_dict())
    assert design.Settings.from_dict(json.loads(text)) == SETTINGS
    assert json.loads(text)["permutation_replications_at"] == [[500, 30], [2000, 4]]


@pytest.mark.parametrize("change, error, message", [
    (dict(permutation_transforms=("ranks",), transforms=("standardise",)), ValueError,
     "permutation transform 'ranks' is not among the transforms"),
    (dict(permutation_replications_at=((500,),)), ValueError, "holds (N, R) pairs"),
    (dict(permutation_replications_at=((500, -1),)), ValueError,
     "permutation replications must be at least 0"),
    (dict(sharpening_processes=("ar2",)), ValueError, "no process named 'ar2'"),
    (dict(panel_permutation_replications=1.5), TypeError, "must be an int"),
])
def test_refused_settings(change, error, message):
    with pytest.raises(error) as caught:
        design.Settings(**change)
    assert message in str(caught.value)
