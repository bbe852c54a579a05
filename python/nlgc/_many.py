"""Many tests on the series of one table, in one call of the library."""

from __future__ import annotations

from collections.abc import Mapping, Sequence
from typing import Any, Optional, Union

from . import _flags, _native, _options
from ._checks import integer
from ._permutation import refuse_keywords
from ._results import TestResult, test_result
from ._rolling import _workers
from ._run import TEST_KEYWORDS, prepared
from ._series import _is_pandas, collect

# The keys of a test beside the keywords of nlgc.test.
_SERIES_KEYS = ("x", "y", "conditioning")


def test_many(data: Any, tests: Sequence[Mapping[str, Any]], *,
              threads: Optional[int] = None) -> list[Union[TestResult, Exception]]:
    """Runs many tests on named series in one call: the library runs them side by side, one
    thread each, so that a test of a few hundred values pays for Python once per call rather
    than once per test. The tests share their data, not their settings: each names its
    series and may set any keyword of nlgc.test.

    Args:
        data: the series by name: a pandas DataFrame (its columns) or a mapping of names to
            series (numpy arrays, lists, pandas Series), each as nlgc.test takes a series; a
            result labels its series by their names, as text.
        tests: a sequence of mappings, one per test: "x" and "y" name the cause and the
            effect, "conditioning" (optional) a list of names, and the other keys are the
            keywords of nlgc.test besides threads (lags, transform, bandwidth, pvalue,
            missing, ...), e.g. ``{"x": "oil", "y": "gas", "conditioning": ["coal"],
            "lags": 2}``.
        threads: how many tests run at once, each on one thread (a single test has them
            all); None or 0: OMP_NUM_THREADS if set, else every CPU the process may use.
            The GIL is released meanwhile, and Ctrl-C stops every test promptly with
            KeyboardInterrupt.

    Returns:
        list: one entry per test, in order: the TestResult of ``nlgc.test(data[x], data[y],
        [data[c] for c in conditioning], **keywords)`` to the bit, its series labelled by
        their names in data; or, for a test that nlgc.test would refuse, the exception it
        would raise (a ValueError or TypeError with the same message), returned in the
        test's place, not raised: one test that fails does not stop the others. The flags
        of degenerate data raise RuntimeWarnings once for the call, as nlgc.rolling's do.

    Raises:
        TypeError: for data that is not a DataFrame or a mapping, and for tests that is not
            a sequence.
        ValueError: for threads below 0.
        KeyboardInterrupt: on Ctrl-C.
    """
    if not (_is_pandas(data, "DataFrame") or isinstance(data, Mapping)):
        raise TypeError("data must be a pandas DataFrame or a mapping of names to series, "
                        f"not a {type(data).__name__}")
    if isinstance(tests, (str, bytes, Mapping)) or not isinstance(tests, Sequence):
        raise TypeError("tests must be a sequence of mappings, one per test, not a "
                        f"{type(tests).__name__}")
    if threads is not None:
        threads = integer(threads, "threads")
        if threads < 0:
            raise ValueError(f"threads must be at least 0, not {threads}")
    names = [str(name) for name in data.keys()]
    columns: dict[str, Any] = {}  # the series by name, each taken from data once

    def series(name: Any) -> Any:
        try:
            known = name in columns or name in data
        except TypeError:  # unhashable
            raise TypeError(f"a series is named by a key of data, not {name!r}") from None
        if not known:
            raise ValueError(f"no series named {name!r} in data ({', '.join(names)})")
        if name not in columns:
            columns[name] = data[name]
        return columns[name]

    outcomes: list[Any] = [None] * len(tests)
    arrays: list[Any] = []
    positions: dict[int, int] = {}  # by id of a converted array: its place in arrays
    entries: list[tuple[list[int], Any, int, int]] = []
    waiting: list[tuple[int, tuple[str, ...], Any]] = []
    for number, asked in enumerate(tests):
        try:
            if not isinstance(asked, Mapping):
                raise TypeError(f"a test is a mapping with keys x, y and the keywords of "
                                f"nlgc.test, not a {type(asked).__name__}")
            if "x" not in asked or "y" not in asked:
                raise TypeError("a test names its cause and its effect: keys x and y")
            keywords = {key: value for key, value in asked.items() if key not in _SERIES_KEYS}
            if "threads" in keywords:
                raise TypeError("threads is the call's, not a test's: test_many(..., threads=)")
            refuse_keywords("test", {key: value for key, value in keywords.items()
                                     if key not in TEST_KEYWORDS})
            given = asked.get("conditioning", ())
            if isinstance(given, str) or not isinstance(given, Sequence):
                raise TypeError(f"conditioning is a list of names, not {given!r}")
            values = [series(name) for name in (asked["x"], asked["y"], *given)]
            labels = tuple(str(name) for name in (asked["x"], asked["y"], *given))
            inputs = collect(values[0], values[1], values[2:],
                             _options.missing_of(keywords.get("missing", "refuse")))
            call = prepared(inputs, **keywords)
        except Exception as e:  # the test's own refusal, in its place
            outcomes[number] = e
            continue
        places = []
        for array in (inputs.cause, inputs.effect, *inputs.conditioning):
            place = positions.get(id(array))
            if place is None:
                place = positions[id(array)] = len(arrays)
                arrays.append(array)  # held here, so that no id is reused meanwhile
            places.append(place)
        entries.append((places, call.options, 0, -1))
        waiting.append((number, labels, call))
    if entries:
        natives = _native.run_many(arrays, entries, _workers(threads or 0))
        for (number, labels, call), native in zip(waiting, natives):
            outcomes[number] = native if isinstance(native, BaseException) else test_result(
                native, labels, call.transform, call.lags)
    _flags.warn([outcome.flags for outcome in outcomes if isinstance(outcome, TestResult)],
                stacklevel=2)
    return outcomes


test_many.__test__ = False  # type: ignore[attr-defined]  # not a test case for pytest
