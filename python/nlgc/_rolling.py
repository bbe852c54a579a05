"""The test over rolling windows of the same series, the windows in parallel."""

from __future__ import annotations

import os
from typing import TYPE_CHECKING, Any

from . import _flags, _native, _options
from ._checks import integer
from ._extras import require
from ._permutation import refuse_keywords
from ._run import TEST_KEYWORDS, prepared
from ._results import persistence, test_result
from ._series import ConditioningLike, SeriesLike, collect
from ._windows import window_starts

if TYPE_CHECKING:
    import pandas


def _workers(threads: int) -> int:
    # As the library counts its threads: OMP_NUM_THREADS if set, else the affinity mask.
    if threads:
        return threads
    try:
        given = int(os.environ.get("OMP_NUM_THREADS", ""))
        if given > 0:
            return given
    except ValueError:
        pass
    return len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 1


def _windows_on_cluster(inputs: Any, call: Any, test_options: dict[str, Any],
                        starts: list[int], window: int, scheduler: Any,
                        blocks: Any) -> list[Any]:
    """run_windows's list on the cluster of ``scheduler``: each window's result, or the error
    that its test raised."""
    from . import _cluster
    keywords = {key: value for key, value in test_options.items()
                if key not in ("threads", "keep_surrogates")}
    natives: list[Any] = []
    jobs: list[_cluster.Job] = []
    for start in starts:
        rows = slice(start, start + window)
        try:
            test = _native.BlockTest(inputs.cause[rows], inputs.effect[rows],
                                     [c[rows] for c in inputs.conditioning], call.options)
        except ValueError as e:
            natives.append(e)
            continue
        natives.append(len(jobs))
        jobs.append(_cluster.Job(test, call, (start, start + window), keywords))
    results = _cluster.run_jobs(inputs, jobs, scheduler, blocks) if jobs else []
    return [results[k] if isinstance(k, int) else k for k in natives]


def rolling(x: SeriesLike, y: SeriesLike, conditioning: ConditioningLike = (), *, window: int,
            step: int = 1, **test_options: Any) -> "pandas.DataFrame":
    """The test of nlgc.test on every window of ``window`` consecutive values, windows ``step``
    values apart, the last one ending at the last value: "does the link hold over time?".

    Args:
        x, y, conditioning: the series, as for nlgc.test.
        window: the number of consecutive values of each window, at least 1 and at most N.
        step: how many values apart the windows are, at least 1.
        **test_options: the keywords of nlgc.test (lags, transform, bandwidth, missing,
            pvalue, ...); the default bandwidths and K follow each window's length (of its
            complete observations, with ``missing="drop"``). threads: how many windows run at
            once, each on one thread (None or 0: OMP_NUM_THREADS if set, else every CPU the
            process may use); the GIL is released meanwhile, and Ctrl-C stops every window
            promptly with KeyboardInterrupt. keep_surrogates=True without surrogates warns,
            as in nlgc.test. scheduler, split: as for nlgc.test, the blocks and surrogates of
            every window on the cluster at once.

    Returns:
        pandas.DataFrame: one row per window with the columns of TestResult.as_dict, indexed by
        each window's last label (the shared pandas index of the inputs, else the position),
        its name "end"; the column "start" holds each window's first label. Every row equals
        nlgc.test on the same slice of the series, to the bit; with
        ``transform="differences"`` each window is differenced on its own (its N - 1
        differences stand at its second to last labels), and start and end still label the
        window's values, so that the rows of every transform name the same windows.

        The windows run forward in time: a pandas index of times that does not run forward
        is refused, as by nlgc.test.

    Raises:
        ValueError: for a window the test refuses (too few complete observations, say),
            naming the window by its last label, for a window or step below 1 or a window
            longer than the series, and for an index of times that does not run forward.
    """
    require("nlgc.rolling", ["pandas"])
    import pandas

    refuse_keywords("rolling", {key: value for key, value in test_options.items()
                                if key not in TEST_KEYWORDS + ("scheduler", "split")})
    scheduler = test_options.pop("scheduler", None)
    from . import _cluster
    blocks = _cluster.split_of(test_options.pop("split", "auto"))
    window, step = integer(window, "window"), integer(step, "step")
    if window < 1 or step < 1:
        raise ValueError(f"{'window' if window < 1 else 'step'} must be at least 1, not "
                         f"{window if window < 1 else step}")
    inputs = collect(x, y, conditioning,
                     _options.missing_of(test_options.get("missing", "refuse")))
    N = len(inputs.cause)
    if window > N:
        raise ValueError(f"window: {window} values, but the series hold {N}")
    call = prepared(inputs, **test_options)
    starts = window_starts(N, window, step)
    labels = inputs.index if inputs.index is not None else pandas.RangeIndex(N)
    if scheduler is None:
        natives = _native.run_windows(inputs.cause, inputs.effect, inputs.conditioning,
                                      call.options, starts, window,
                                      _workers(call.options.threads))
    else:
        natives = _windows_on_cluster(inputs, call, test_options, starts, window, scheduler,
                                      blocks)
    results = []
    for start, native in zip(starts, natives):
        if isinstance(native, BaseException):
            raise type(native)(
                f"the window from {labels[start]} to {labels[start + window - 1]}: {native}")
        results.append(test_result(native, inputs.labels, call.transform, call.lags))
    _flags.warn([r.flags for r in results], stacklevel=2,
                persistence=[persistence(r) for r in results])
    frame = pandas.DataFrame([r.as_dict() for r in results],
                             index=pandas.Index([labels[s + window - 1] for s in starts],
                                                name="end"))
    frame.insert(0, "start", [labels[s] for s in starts])
    return frame
