"""Plan expansion: one table of plans and the test lists they expand to, in order."""

import pytest

import nlgc
from nlgc.batch import Plan

COLUMNS = ["a", "b", "c", "q"]
S, R = "standardise", "ranks"


def brief(test):
    return (test.cause, test.effect, test.conditioning, test.lag_cause, test.lag_effect,
            test.lag_conditioning, test.transform, test.bandwidth, test.sharpening_bandwidth)


EXPANSIONS = [
    ("every ordered pair of the other columns, conditioning on q",
     Plan(conditioning=["q"]),
     [("a", "b", ("q",), 1, 1, (1,), S, None, None), ("a", "c", ("q",), 1, 1, (1,), S, None, None),
      ("b", "a", ("q",), 1, 1, (1,), S, None, None), ("b", "c", ("q",), 1, 1, (1,), S, None, None),
      ("c", "a", ("q",), 1, 1, (1,), S, None, None),
      ("c", "b", ("q",), 1, 1, (1,), S, None, None)]),
    ("chosen columns in their given order, bivariate",
     Plan(columns=["c", "a"]),
     [("c", "a", (), 1, 1, (), S, None, None), ("a", "c", (), 1, 1, (), S, None, None)]),
    ("given pairs; lags outside transforms; lag triples and dicts",
     Plan(pairs=[("b", "a")], conditioning=["q", "c"],
          lags=[2, (3, 1, 2), {"cause": 2, "conditioning": [1, 4]}], transforms=[S, R]),
     [("b", "a", ("q", "c"), 2, 2, (2, 2), S, None, None),
      ("b", "a", ("q", "c"), 2, 2, (2, 2), R, None, None),
      ("b", "a", ("q", "c"), 3, 1, (2, 2), S, None, None),
      ("b", "a", ("q", "c"), 3, 1, (2, 2), R, None, None),
      ("b", "a", ("q", "c"), 2, 1, (1, 4), S, None, None),
      ("b", "a", ("q", "c"), 2, 1, (1, 4), R, None, None)]),
    ("bandwidth grid outside the sharpening grid, transforms innermost",
     Plan(pairs=[("a", "b"), ("b", "a")], bandwidths=[None, 0.5], sharpening_bandwidths=[1, None],
          transforms=[R, "none"]),
     [(c, e, (), 1, 1, (), t, bw, sb) for c, e in [("a", "b"), ("b", "a")]
      for bw in (None, 0.5) for sb in (1.0, None) for t in (R, "none")]),
]


def test_the_sharpening_grid_sits_between_sharpening_bandwidths_and_transforms():
    tests = Plan(pairs=[("a", "b")], sharpening_bandwidths=[None, 1.0], sharpening=[False, True],
                 transforms=[S, R]).tests(COLUMNS)
    assert [(t.sharpening_bandwidth, t.sharpening, t.transform) for t in tests] == [
        (sb, on, t) for sb in (None, 1.0) for on in (False, True) for t in (S, R)]
    assert tests[0].options()["sharpening"] is False
    assert "sharpening" not in tests[2].options()


@pytest.mark.parametrize("plan, expected", [case[1:] for case in EXPANSIONS],
                         ids=[case[0] for case in EXPANSIONS])
def test_expansion(plan, expected):
    assert [brief(test) for test in plan.tests(COLUMNS)] == expected


def test_permutation_settings_and_options_reach_every_test():
    tests = Plan(pairs=[("a", "b")], conditioning=["q"], lags=[(2, 1, 3)], surrogates=99,
                 neighbours=7, seed=5, variance_lags=4, bandwidths=[0.7]).tests(COLUMNS)
    assert tests[0].options() == dict(
        lags={"cause": 2, "effect": 1, "conditioning": [3]}, transform=S, bandwidth=0.7,
        sharpening_bandwidth=None, variance_lags=4,
        pvalue=nlgc.Permutation(surrogates=99, neighbours=7, seed=5))
    assert Plan(pairs=[("a", "b")]).tests(COLUMNS)[0].options()["pvalue"] == "asymptotic"
    assert "conditioning" not in Plan(pairs=[("a", "b")]).tests(COLUMNS)[0].options()["lags"]


def test_a_test_that_the_grids_give_twice_comes_once():
    tests = Plan(pairs=[("a", "b"), ("a", "b")], lags=[1, (1, 1, 1), 2],
                 transforms=["standardise", "standardize"]).tests(COLUMNS)
    assert [(t.lag_cause, t.transform) for t in tests] == [(1, "standardise"), (2, "standardise")]
    keys = [test.key() for test in tests]
    assert keys[0] != keys[1]
    # A sharpened test keeps the key that journals written before the switch hold.
    assert keys[0] == ('{"bandwidth":null,"cause":"a","conditioning":[],"effect":"b",'
                       '"lag_cause":1,"lag_conditioning":[],"lag_effect":1,"neighbours":5,'
                       '"seed":0,"sharpening_bandwidth":null,"surrogates":0,'
                       '"transform":"standardise","variance_lags":null}')
    plain = Plan(pairs=[("a", "b")], sharpening=[False]).tests(COLUMNS)[0].key()
    assert plain != keys[0] and '"sharpening":false' in plain


@pytest.mark.parametrize("plan, error, message", [
    (Plan(columns=["a", "x"]), ValueError, "no column named 'x'"),
    (Plan(conditioning=["z"]), ValueError, "no column named 'z'"),
    (Plan(columns=["a"]), ValueError, "at least two columns"),
    (Plan(columns=["a", "b", "a"]), ValueError, "names a column twice"),
    (Plan(columns=["a", "q"], conditioning=["q"]), ValueError, "both in a pair and a conditioning"),
    (Plan(pairs=[("a", "a")]), ValueError, "tests a series on itself"),
    (Plan(pairs=[("a", "b", "c")]), ValueError, "a pair is (cause, effect)"),
    (Plan(conditioning="q"), TypeError, "list of column names"),
    (Plan(conditioning=["q", "q"]), ValueError, "names a column twice"),
    (Plan(lags=[0]), ValueError, "lags: 0; a lag must be at least 1"),
    (Plan(lags=[(2, 1, 0)], conditioning=["q"]), ValueError,
     "lags (2, 1, 0): 0; a lag must be at least 1"),
    (Plan(lags=[40]), ValueError, "lags 40: 81 coordinates in all; at most 64 are supported"),
    (Plan(lags=[]), ValueError, "lags is empty"),
    (Plan(lags=[(1, 2)]), ValueError, "a lag is an int"),
    (Plan(conditioning=["q"], lags=[{"conditioning": [1, 2]}]), ValueError,
     "holds 2 lags for 1 conditioning series"),
    (Plan(lags=[{"z": 1}]), ValueError, "unknown key 'z'"),
    (Plan(lags=["1"]), TypeError, "lags '1': must be an int or a dict"),
    (Plan(transforms=["rank"]), ValueError,
     "transforms 'rank': must be 'standardise', 'ranks', 'none' or 'differences', not 'rank'"),
    (Plan(bandwidths=[0.0]), ValueError, "bandwidths 0.0: 0 is not a positive finite number"),
    (Plan(bandwidths=[-1]), ValueError, "bandwidths: -1 is not a positive finite number"),
    (Plan(sharpening_bandwidths=[float("nan")]), ValueError, "positive finite"),
    (Plan(bandwidths=["wide"]), TypeError, "a number or None"),
    (Plan(surrogates=-1), ValueError, "surrogates: -1; at least 1 surrogate is needed"),
    (Plan(neighbours=0), ValueError, "neighbours: 0; it must be at least 1 and at most the "
                                     "number of observations"),
    (Plan(seed=-1), ValueError, "seed -1: must be an int from 0 to 2**64 - 1, not -1"),
    (Plan(variance_lags=1.5), TypeError, "variance_lags 1.5: must be an int, not float"),
    (Plan(variance_lags=0), ValueError, "variance_lags: 0; it must be at least 1"),
    (Plan(sharpening=[]), ValueError, "sharpening is empty"),
    (Plan(sharpening=["off"]), TypeError, "sharpening 'off': must be True or False, not str"),
    (Plan(missing=["keep"]), ValueError, "missing 'keep': must be 'refuse' or 'drop', not 'keep'"),
    (Plan(window=0), ValueError, "window must be at least 1"),
    (Plan(window=5, step=0), ValueError, "step must be at least 1"),
    (Plan(window=5), ValueError, "needs the number of rows"),
])
def test_refused_plans(plan, error, message):
    with pytest.raises(error) as caught:
        plan.tests(COLUMNS)
    assert message in str(caught.value)


@pytest.mark.parametrize("plan", [
    Plan(pairs=[("b", "a"), ("a", "b"), ("b", "a")], conditioning=["q"], lags=[2, 1, (2, 2, 2)],
         bandwidths=[0.5, None, 0.5], transforms=[R, S, "standardize"], sharpening=[True, False]),
    Plan(columns=["c", "a", "b"], sharpening_bandwidths=[1, 1.0, None], lags=[1, 3]),
    Plan(pairs=[("a", "b"), ("b", "a")], lags=[1, 2], missing=["drop", "refuse", "drop"],
         window=4, step=3),
], ids=["explicit pairs with repeats", "ordered pairs of columns", "rules and windows"])
def test_the_streamed_plan_is_the_literal_product_without_repeats(plan):
    import itertools
    from nlgc.batch.plan import PlannedTest
    names = plan.columns or [n for n in COLUMNS if n not in plan.conditioning]
    pairs = plan.pairs or [(a, b) for a in names for b in names if a != b]
    lags = [(lag, lag, (lag,) * len(plan.conditioning)) if isinstance(lag, int) else
            (lag[0], lag[1], (lag[2],) * len(plan.conditioning)) for lag in plan.lags]
    # Windows of 4 of 10 rows, 3 apart, the last one ending at the last row.
    windows = [(0, 4), (3, 4), (6, 4)] if plan.window else [None]
    literal = list(dict.fromkeys(
        PlannedTest(c, e, tuple(plan.conditioning), lag[0], lag[1], lag[2],
                    "standardise" if t == "standardize" else t,
                    None if b is None else float(b), None if s is None else float(s),
                    None, 0, 5, 0, on, rule, window)
        for (c, e), lag, b, s, on, t, rule, window in itertools.product(
            pairs, lags, plan.bandwidths, plan.sharpening_bandwidths, plan.sharpening,
            plan.transforms, plan.missing, windows)))
    streamed = plan.expand(COLUMNS, rows=10)
    assert len(streamed) == len(literal) and list(streamed) == literal
    assert [streamed[i] for i in range(-len(literal), len(literal))] == literal * 2
    assert streamed.grid_size == len(set(pairs)) * len(plan.lags) * len(plan.bandwidths) * len(
        plan.sharpening_bandwidths) * len(plan.sharpening) * len(plan.transforms) * len(
        plan.missing) * len(windows)


def test_a_plan_of_millions_of_tests_is_not_held():
    columns = [f"s{i}" for i in range(2000)]
    tests = Plan(lags=[1, 2]).expand(columns)
    assert len(tests) == 2000 * 1999 * 2
    assert tests[-1].cause == "s1999" and tests[-1].effect == "s1998" and tests[-1].lag_cause == 2
    assert tests.pairs.cause_counts()["s7"] == 1999


@pytest.mark.parametrize("plan", [
    Plan(),
    Plan(conditioning=["c"], lags=[1, (2, 1, 3), {"cause": 2}], transforms=["ranks", "none"],
         bandwidths=[None, 0.5, 1], missing=["refuse", "drop"], window=30, step=7,
         surrogates=9, seed=3, sharpening=[True, False]),
    Plan(pairs=[("a", "b"), ("d", "a")], sharpening_bandwidths=[None, 2.0]),
], ids=["pairs", "every grid", "explicit pairs"])
def test_the_journal_outline_of_a_grid_is_that_of_its_tests(plan):
    from nlgc.batch.journal import plan_outline
    grid = plan.expand(["a", "b", "c", "d"], 100)
    assert plan_outline(grid) == plan_outline(list(grid))
