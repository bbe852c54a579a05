"""The rows of a batch in one process: each equals a direct call of the library, bit for
bit; the same bytes on any number of cores; failures and degenerate data in their rows."""

import math
import struct
import threading
import time
import warnings

import pytest

import nlgc
from batch_support import PERMUTATION, USE_FAKE, needs_permutation
from nlgc.batch import Plan, Table, execution, local_engine, run
from nlgc.batch.adjusted import add_adjusted
from nlgc.batch.output_format import render
from nlgc.batch.runner import batch_rows, output_columns

RESULT_FIELDS = {"n": "n", "d": "d", "bandwidth": "bandwidth",
                 "sharpening_bandwidth": "sharpening_bandwidth", "variance_lags": "variance_lags",
                 "T2": "T2", "T2_z": "T2_z", "p_T2": "p_T2", "HJ": "HJ", "HJ_z": "HJ_z",
                 "p_HJ": "p_HJ"}
PERMUTATION_FIELDS = {"perm_p_T2": "p_T2", "perm_p_HJ": "p_HJ", "perm_T2_mean": "T2_mean",
                      "perm_T2_sd": "T2_sd", "perm_HJ_mean": "HJ_mean", "perm_HJ_sd": "HJ_sd"}


def bits(value):
    return struct.pack("<d", value) if isinstance(value, float) else value


def direct(frame, row, sharpening=True):
    """The same test as one plain call of the library."""
    conditioning = [name for name in row["conditioning"].split(";") if name]
    lags = {"cause": row["lag_cause"], "effect": row["lag_effect"]}
    if conditioning:
        lags["conditioning"] = [int(lag) for lag in row["lag_conditioning"].split(";")]
    options = {}
    if row.get("perm_surrogates"):
        options = dict(pvalue=nlgc.Permutation(row["perm_surrogates"], row["perm_neighbours"],
                                                row["perm_seed"]))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        return nlgc.test(frame[row["cause"]], frame[row["effect"]],
                         [frame[name] for name in conditioning], lags=lags,
                         transform=row["transform"], threads=1, sharpening=sharpening,
                         **options)


PLANS = [
    Plan(conditioning=["c"], lags=[1, (2, 1, 3)], transforms=["standardise", "ranks", "none"]),
    Plan(columns=["a", "b", "d"], bandwidths=[None, 0.9], sharpening_bandwidths=[None, 1.3],
         sharpening=[True, False]),
    Plan(pairs=[("a", "b"), ("d", "a")], conditioning=["c"], surrogates=19, neighbours=3, seed=7,
         sharpening=[False, True]),
]


@pytest.mark.parametrize("plan", PLANS[:2] + [pytest.param(PLANS[2], marks=needs_permutation)],
                         ids=["lags-transforms", "bandwidths", "permutation"])
def test_rows_equal_direct_calls_bit_for_bit(frame, plan):
    table = Table.from_frame(frame)
    table_rows = batch_rows(plan.tests(table.names), table)
    assert [row["test"] for row in table_rows] == list(range(1, len(table_rows) + 1))
    for row, test in zip(table_rows, plan.tests(table.names)):
        assert (row["cause"], row["effect"], row["transform"]) == (
            test.cause, test.effect, test.transform)
        kwargs = {}
        if test.bandwidth is not None or test.sharpening_bandwidth is not None:
            kwargs = dict(bandwidth=test.bandwidth, sharpening_bandwidth=test.sharpening_bandwidth,
                          sharpening=test.sharpening)
        expected = direct(frame, row, test.sharpening) if not kwargs else nlgc.test(
            frame[test.cause], frame[test.effect], threads=1, **kwargs)
        assert row["error"] is None
        assert row["flags"] == ";".join(expected.flags)
        for column, field in RESULT_FIELDS.items():
            assert bits(row[column]) == bits(getattr(expected, field)), column
        if plan.surrogates:
            for column, field in PERMUTATION_FIELDS.items():
                assert bits(row[column]) == bits(getattr(expected.permutation, field)), column
            assert (row["perm_surrogates"], row["perm_neighbours"], row["perm_seed"]) == (19, 3, 7)


def test_same_bytes_on_any_number_of_cores(frame):
    table = Table.from_frame(frame)
    tests = PLANS[0].tests(table.names) + (PLANS[2].tests(table.names) if PERMUTATION else [])
    texts = {(cores, fmt): render(batch_rows(tests, table, cores=cores), output_columns(tests), fmt)
             for cores in (1, 2, 3, 8) for fmt in ("csv", "jsonl")}
    for fmt in ("csv", "jsonl"):
        assert len({texts[cores, fmt] for cores in (1, 2, 3, 8)}) == 1
    assert texts[1, "csv"].count("\n") == len(tests) + 1


@needs_permutation
def test_run_returns_the_rows_as_a_data_frame(frame):
    result = run(PLANS[2], frame)
    table = Table.from_frame(frame)
    tests = PLANS[2].tests(table.names)
    assert list(result.columns) == list(output_columns(tests))
    rows = batch_rows(tests, table)
    for column in ("p_T2", "perm_p_HJ", "p_HJ_holm", "perm_p_T2_bh"):
        assert [bits(float(v)) for v in result[column]] == [bits(row[column]) for row in rows]
    assert result["cause"].tolist() == ["a", "a", "d", "d"]
    assert result["error"].isna().all()


def test_failed_tests_are_rows_and_the_batch_goes_on(frame):
    short = frame["d"].to_numpy()[:-3].copy()
    series = {"a": frame["a"].to_numpy(), "b": frame["b"].to_numpy(), "d": short}
    table = Table(("a", "b", "c", "d"), series, {"c": "data.csv: row 9, column c: blank cell"})
    plan = Plan(columns=["a", "b", "d"], conditioning=["c"])
    table_rows = batch_rows(plan.tests(table.names), table)
    assert {row["error"] for row in table_rows} == {"data.csv: row 9, column c: blank cell"}
    bivariate = batch_rows(Plan(columns=["a", "b", "d"]).tests(table.names), table)
    errors = [(row["cause"], row["effect"], row["error"]) for row in bivariate]
    # The library's refusals, the series named by their columns.
    assert errors == [
        ("a", "b", None), ("a", "d", "ValueError: d: 147 values, but a has 150"),
        ("b", "a", None), ("b", "d", "ValueError: d: 147 values, but b has 150"),
        ("d", "a", "ValueError: a: 150 values, but d has 147"),
        ("d", "b", "ValueError: b: 150 values, but d has 147")]
    for row in bivariate:
        if row["error"]:
            assert all(row[column] is None for column in RESULT_FIELDS)
            assert row["p_T2_bh"] is None and row["p_HJ_holm"] is None
    # The family of the adjustment is the two tests that ran.
    ran = [{"p_T2": row["p_T2"]} for row in bivariate if not row["error"]]
    add_adjusted(ran, ("p_T2",))
    assert [row["p_T2_holm"] for row in ran] == [bivariate[0]["p_T2_holm"],
                                                 bivariate[2]["p_T2_holm"]]


@pytest.mark.skipif(USE_FAKE, reason="the stand-in runs a group one test at a time")
def test_a_group_of_tests_gives_the_rows_of_its_tests_one_by_one(frame):
    # Windows, dropped values, a column that cannot be read, a K too large for short
    # windows and lengths the library refuses, in one call of the library.
    series = {name: frame[name].to_numpy().copy() for name in ("a", "b", "c")}
    series["a"][[7, 40]] = math.nan
    windowed = Table(("a", "b", "c", "e"), series, {"e": "column e: blank cell"}, rows=150)
    tests = Plan(conditioning=["c"], lags=[1, (2, 1, 2)], missing=["refuse", "drop"],
                 variance_lags=4, window=30, step=40).tests(windowed.names, 150)
    tests += Plan(pairs=[("a", "b"), ("b", "c")], variance_lags=40, window=30,
                  step=60).tests(windowed.names, 150)
    uneven = dict(series, d=series["b"][:-3])
    tests_uneven = Plan(columns=["a", "d", "c"]).tests(("a", "c", "d"))
    for table, group in ((windowed, tests), (Table(("a", "c", "d"), uneven, {}), tests_uneven)):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", RuntimeWarning)
            one_by_one = [execution.run_test(test, table, 1) for test in group]
        assert {row["error"] is None for row in one_by_one} == {True, False}
        for threads in (1, 3):
            assert repr(execution.run_group(group, table, threads)) == repr(one_by_one)


def test_degenerate_data_become_flags_without_warnings(frame):
    frame = frame.assign(k=1.0, w=frame["a"].cumsum())
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        table = run(Plan(pairs=[("k", "a"), ("a", "b"), ("b", "w")]), frame)
    assert [w for w in caught if issubclass(w.category, RuntimeWarning)] == []
    assert "no_variance" in table["flags"][0] and table["flags"][1] == ""
    assert table["flags"][2] == "persistent:w"
    assert table["error"].isna().all()


def test_adjusted_p_values_worked_figures():
    rows = [{"p": 0.01}, {"p": 0.04}, {"p": None}, {"p": 0.03}, {"p": math.nan}, {"p": 0.2}]
    add_adjusted(rows, ("p",))
    for column, expected in (("p_bh", [0.04, 0.16 / 3, None, 0.16 / 3, None, 0.2]),
                             ("p_holm", [0.04, 0.09, None, 0.09, None, 0.2])):
        got = [row[column] for row in rows]
        assert [value is None for value in got] == [value is None for value in expected]
        assert [value for value in got if value is not None] == pytest.approx(
            [value for value in expected if value is not None], rel=1e-15)
    nothing = [{"p": None}]
    add_adjusted(nothing, ("p",))
    assert nothing == [{"p": None, "p_bh": None, "p_holm": None}]


def test_threads_per_test_follow_the_free_cores(frame, monkeypatch):
    seen, lock = [], threading.Lock()
    real = nlgc.test

    def recording(*args, threads=None, **kwargs):
        with lock:
            seen.append(threads)
        time.sleep(0.05)  # the tests of a case overlap
        return real(*args, threads=threads, **kwargs)

    monkeypatch.setattr(nlgc, "test", recording)
    monkeypatch.setattr(local_engine, "CHUNK_WORK", 0.0)  # every test a chunk of its own
    table = Table.from_frame(frame)
    batch_rows(Plan(pairs=[("a", "b"), ("b", "a")]).tests(table.names), table, cores=8)
    assert sorted(seen) == [4, 4]
    seen.clear()
    batch_rows(Plan(pairs=[("a", "b"), ("b", "a"), ("a", "c")]).tests(table.names), table, cores=8)
    assert sorted(seen) == [2, 3, 3]
    seen.clear()
    # While tests wait, each runs on one thread; only the last ones may take freed cores.
    batch_rows(Plan(conditioning=["c"], lags=[1, 2]).tests(table.names), table, cores=4)
    assert len(seen) == 12 and seen[:8] == [1] * 8 and max(seen) <= 4


def test_short_tests_share_workers_and_chunks(frame, monkeypatch):
    groups, lock = [], threading.Lock()
    real = execution.run_group

    def recording(tests, *args, **kwargs):
        with lock:
            groups.append((threading.current_thread().name, len(tests)))
        return real(tests, *args, **kwargs)

    monkeypatch.setattr(execution, "run_group", recording)
    table = Table.from_frame(frame.iloc[:20])
    tests = Plan(lags=[1, 2]).tests(table.names)
    assert [row["test"] for row in batch_rows(tests, table, cores=8)] == list(range(1, 25))
    # short series: one worker, the tests in one call of the library
    assert groups == [("nlgc-batch-0", 24)]


def test_a_repeated_test_runs_once_and_counts_once(frame, monkeypatch):
    calls = []
    real = execution.run_group
    monkeypatch.setattr(execution, "run_group",
                        lambda tests, *a, **k: calls.extend(tests) or real(tests, *a, **k))
    result = run(Plan(pairs=[("a", "b"), ("b", "a"), ("a", "b")], lags=[1, 1]), frame)
    assert len(calls) == 2 and result["test"].tolist() == [1, 2]
    # A list of tests with a repeat (as the study builds) gets a row at each place, and the
    # repeat stays out of the family of the adjusted p-values.
    table = Table.from_frame(frame)
    tests = Plan(pairs=[("a", "b"), ("b", "a")]).tests(table.names)
    once = batch_rows(tests, table)
    twice = batch_rows(tests + tests[:1], table)
    assert [row["test"] for row in twice] == [1, 2, 3]
    for column in ("p_T2_holm", "p_HJ_bh"):
        assert [row[column] for row in twice] == [row[column] for row in once + once[:1]]
