"""One test over a Dask cluster: its pair loops cut into blocks of whole rows, each block a
task on a worker, and its permutation surrogates in groups, one task each. Several tests (the
four runs of both_directions, the windows of rolling) are submitted at once.

The test is prepared (checked, embedded, transformed) here, once; its columns go to every
worker once (scattered). Each stage of the pair loops (the sharpening, the first pass, the
second pass) is a set of tasks over blocks of rows, whose values a task on a worker joins in
row order for the next stage, so that the stages follow one another on the cluster without a
round trip through this process; each worker fetches a joined stage once. A row's sums are
formed whole inside its block, over the other index in ascending order, as the threads of a
local run form them, and the sums over rows are taken here in ascending order: the result has
the bits of the local run on any number of workers and blocks, also when a lost worker's
blocks run again elsewhere (Dask reruns them from the scattered data).

Blocks are sized from the cost model of the batch (nlgc.batch.cost) so that a task takes up to
MAX_TASK_SECONDS and every thread of the cluster gets TASKS_PER_THREAD of each stage, but none
less than MIN_TASK_SECONDS."""

from __future__ import annotations

import dataclasses
import math
import sys
import time
import warnings
from typing import TYPE_CHECKING, Any, Mapping, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

from . import _native

if TYPE_CHECKING:
    from distributed import Client

    from ._run import Call
    from ._series import Inputs

Array = npt.NDArray[np.float64]
Layout = tuple[int, int, int, int, float, float]

SHARPENING, DENSITIES, CROSS = 0, 1, 2
# Exps per pair of each stage: one weight in the sharpening, four kernels in either pass.
STAGE_WORK = {SHARPENING: 1.0, DENSITIES: 4.0, CROSS: 4.0}
MAX_TASK_SECONDS = 10.0
MIN_TASK_SECONDS = 0.02
TASKS_PER_THREAD = 2
SURROGATE_TASK_SECONDS = 10.0
PROGRESS_SECONDS = 10.0  # estimated runs this long show a bar on a terminal
WORKER_TIMEOUT = 60.0  # seconds to wait for a worker, at the start and after losing them all
ATTEMPTS = 3  # runs of a test whose data were lost with every worker


def split_of(split: Union[str, int]) -> Optional[int]:
    """The blocks per stage that ``split`` asks for; None for "auto" (from the cost model)."""
    if isinstance(split, str):
        if split == "auto":
            return None
        raise ValueError(f"split must be 'auto' or a number of blocks of at least 1, not "
                         f"{split!r}")
    if isinstance(split, bool) or not isinstance(split, (int, np.integer)):
        raise TypeError(f"split must be 'auto' or an int, not {type(split).__name__}")
    if split < 1:
        raise ValueError(f"split: {split}; at least 1 block is needed")
    return int(split)


def client_of(scheduler: Any) -> tuple[Client, bool]:
    """A client of ``scheduler`` (an address, connected through the batch's checks, or a
    distributed.Client) and whether it is this call's own, to be closed after it."""
    try:
        from distributed import Client
    except ImportError:
        raise ImportError("scheduler= needs Dask's distributed: pip install 'nlgc[batch]'") \
            from None
    if isinstance(scheduler, Client):
        return scheduler, False
    if isinstance(scheduler, str):
        from .batch.dask_engine import connect
        return connect(scheduler), True
    raise TypeError("scheduler must be a Dask scheduler address (e.g. 'tcp://host:8786') or a "
                    f"distributed.Client, not {type(scheduler).__name__}")


# ---- the tasks, on the workers ------------------------------------------------------------

def stage_block(layout: Layout, stage: int, columns: list[Array], sharpened: list[Array],
                densities: list[Array], begin: int, end: int) -> Array:
    """The values of rows begin .. end - 1 of one stage (values by rows)."""
    return _native.block_rows(layout, stage, columns, sharpened, densities, begin, end)


def join_stage(layout: Layout, stage: int, *blocks: Array) -> list[Array]:
    """The blocks of a stage in row order as padded columns; the densities divided."""
    n = layout[3]
    values = np.concatenate(blocks, axis=1)
    if values.shape[1] != n:
        raise RuntimeError(f"the blocks of stage {stage} hold {values.shape[1]} rows, not {n}")
    padded = _native.padded_rows(n)
    columns = []
    for row in values:
        column = np.zeros(padded)
        column[:n] = row
        columns.append(column)
    if stage == DENSITIES:
        _native.densities_from_sums(n, columns)
    return columns


def surrogate_group(series: Sequence[Array], rows: tuple[int, int], keywords: Mapping[str, Any],
                    first: int, count: int) -> tuple[Array, Array]:
    """The standardised T2 and HJ of surrogates first .. first + count - 1 of the test on
    rows start .. stop - 1 of the series."""
    from ._run import surrogate_statistics
    start, stop = rows
    window = [np.ascontiguousarray(s[start:stop]) for s in series]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)  # the client warns, once
        return surrogate_statistics(window[0], window[1], window[2:], first=first,
                                    count=count, threads=1, **keywords)


# ---- the plan, on the client --------------------------------------------------------------

def run_seconds(call: Call, n: int) -> float:
    """The cost model's seconds of one run of this test's lags and conditioning set on n
    observations, on one thread (timed once per shape in this process)."""
    from .batch.cost import CostModel
    from .batch.plan import PlannedTest
    lags = call.lags
    names = tuple(f"q{i}" for i in range(len(lags.conditioning)))
    test = PlannedTest("x", "y", names, lags.cause, lags.effect, tuple(lags.conditioning),
                       "standardise", None, None, None, 0, 5, 0)
    model = _models.get((lags.cause, lags.effect, tuple(lags.conditioning)))
    if model is None:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", RuntimeWarning)
            model = CostModel.timed(test)
        _models[(lags.cause, lags.effect, tuple(lags.conditioning))] = model
    return float(model.seconds_at(test, n))


_models: dict[tuple[int, int, tuple[int, ...]], Any] = {}


def block_bounds(n: int, blocks: int) -> list[tuple[int, int]]:
    """``blocks`` (or fewer) blocks of rows of about equal size, each starting at a multiple
    of the library's alignment."""
    size = max(1, math.ceil(n / max(1, blocks) / 8)) * 8
    return [(begin, min(begin + size, n)) for begin in range(0, n, size)]


def blocks_per_stage(stage_seconds: float, threads: int) -> int:
    """Blocks of a stage of ``stage_seconds`` on one thread: TASKS_PER_THREAD per thread of
    the cluster, more where a block would take over MAX_TASK_SECONDS, fewer where it would
    take under MIN_TASK_SECONDS, and then a multiple of the threads where there are enough
    blocks for every thread (9 blocks on 8 threads take as long as 16)."""
    threads = max(1, threads)
    per_round = TASKS_PER_THREAD * threads
    rounds = max(1, math.ceil(stage_seconds / (per_round * MAX_TASK_SECONDS)))
    blocks = min(per_round * rounds, int(stage_seconds / MIN_TASK_SECONDS))
    if blocks >= threads:
        return blocks - blocks % threads
    return max(1, blocks)


def surrogate_groups(B: int, surrogate_seconds: float, threads: int) -> list[tuple[int, int]]:
    """(first, count) of groups of surrogates: TASKS_PER_THREAD per thread where B allows,
    none taking much over SURROGATE_TASK_SECONDS."""
    by_balance = math.ceil(B / (TASKS_PER_THREAD * max(1, threads)))
    by_time = max(1, int(SURROGATE_TASK_SECONDS / max(surrogate_seconds, 1e-9)))
    size = max(1, min(by_balance, by_time))
    return [(first, min(size, B - first)) for first in range(0, B, size)]


def _cluster_threads(client: Client, timeout: float) -> int:
    """The threads of the cluster's workers, once it has one (waiting up to ``timeout``)."""
    deadline = time.monotonic() + timeout
    while True:
        threads = sum(client.nthreads().values())
        if threads:
            return int(threads)
        if time.monotonic() > deadline:
            where = getattr(client.scheduler, "address", "its address")
            raise ConnectionError(f"the Dask scheduler at {where} has no worker, and none "
                                  f"came within {timeout:g} s")
        time.sleep(0.1)


@dataclasses.dataclass
class Job:
    """One test to run on the cluster: its prepared blocks, and for its surrogates the rows
    (start, stop) of the call's series that it tests and the keywords of surrogate_statistics
    (None: no surrogates)."""

    test: _native.BlockTest
    call: Call
    rows: tuple[int, int] = (0, 0)
    keywords: Optional[Mapping[str, Any]] = None


def run(inputs: Inputs, call: Call, keywords: Mapping[str, Any], scheduler: Any,
        split: Union[str, int] = "auto") -> _native.Result:
    """The library's result of ``nlgc.test`` on ``inputs`` with ``call``'s settings, its
    pair loops and surrogates run on the cluster of ``scheduler``. keywords: those of test
    that the surrogates take (the series and threads aside)."""
    blocks_asked = split_of(split)
    test = _native.BlockTest(inputs.cause, inputs.effect, inputs.conditioning, call.options)
    job = Job(test, call, (0, len(inputs.cause)), keywords)
    return run_jobs(inputs, [job], scheduler, blocks_asked)[0]


def run_jobs(inputs: Inputs, jobs: Sequence[Job], scheduler: Any,
             blocks_asked: Optional[int] = None, worker_timeout: float = WORKER_TIMEOUT,
             attempts: int = ATTEMPTS) -> list[_native.Result]:
    """The results of ``jobs`` on the series of ``inputs``, all submitted at once. When the
    data are lost with every worker that held them, the run starts again once a worker is
    there (waiting at most ``worker_timeout`` seconds), at most ``attempts`` times in all."""
    client, own = client_of(scheduler)
    try:
        for attempt in range(attempts):
            try:
                return _run_on(client, inputs, jobs, blocks_asked, worker_timeout)
            except Exception as e:
                if not cluster_fault(e):
                    raise
                where = getattr(client.scheduler, "address", "its address")
                if client.status != "running":
                    raise ConnectionError(f"lost the Dask scheduler at {where}") from None
                if attempt + 1 == attempts:
                    raise ConnectionError(
                        f"the workers of the Dask scheduler at {where} were lost with the "
                        f"test's data {attempts} times ({type(e).__name__})") from None
        raise AssertionError("unreachable")
    finally:
        if own:
            client.close()


def cluster_fault(error: BaseException) -> bool:
    """Whether ``error`` is a fault of the Dask cluster (a lost worker, its data, or the
    scheduler) rather than of a test."""
    import asyncio
    import concurrent.futures
    try:
        from distributed.scheduler import KilledWorker
    except ImportError:
        return isinstance(error, (OSError, TimeoutError))
    return isinstance(error, (OSError, TimeoutError, KilledWorker, asyncio.CancelledError,
                              concurrent.futures.CancelledError))


@dataclasses.dataclass
class _Submitted:
    densities: Any = None
    h: Any = None
    groups: list[Any] = dataclasses.field(default_factory=list)


def _run_on(client: Client, inputs: Inputs, jobs: Sequence[Job], blocks_asked: Optional[int],
            worker_timeout: float) -> list[_native.Result]:
    threads = _cluster_threads(client, worker_timeout)
    looped = [job for job in jobs if job.test.needs_blocks]
    scattered = _scatter(client, [column for job in looped
                                  for column in job.test.columns()]) if looped else []
    series: Any = None
    if any(job.test.surrogates for job in jobs):
        series = _scatter(client, [inputs.cause, inputs.effect, *inputs.conditioning])
    # The whole graph goes to the scheduler in one message: a submit per task costs about a
    # millisecond of this process each, which at a few tenths of a second per test counts.
    from dask.delayed import delayed
    block_of = delayed(stage_block, pure=False)
    join_of = delayed(join_stage, pure=False)
    group_of = delayed(surrogate_group, pure=False)
    tasks: list[Any] = []  # every block and group, for the progress
    submitted: list[_Submitted] = []
    total_seconds = 0.0
    offset = 0
    for job in jobs:
        layout = job.test.layout
        n = layout[3]
        estimate = run_seconds(job.call, n)
        total_seconds += estimate * (1 + job.test.surrogates)
        out = _Submitted()
        if job.test.needs_blocks:
            d = layout[0] + layout[1] + 1 + layout[2]
            columns = scattered[offset:offset + d]
            offset += d
            stages = _native.block_stages(layout)
            work = sum(STAGE_WORK[stage] for stage in stages)
            sharpened: Any = []
            for stage in stages:
                count = blocks_asked or blocks_per_stage(estimate * STAGE_WORK[stage] / work,
                                                         threads)
                blocks = [block_of(layout, stage, columns,
                                   sharpened if stage != SHARPENING else [],
                                   out.densities if stage == CROSS else [], begin, end)
                          for begin, end in block_bounds(n, count)]
                tasks += blocks
                joined = join_of(layout, stage, *blocks)
                if stage == SHARPENING:
                    sharpened = joined
                elif stage == DENSITIES:
                    out.densities = joined
                else:
                    out.h = joined
        if job.test.surrogates:
            out.groups = [group_of(series, job.rows, dict(job.keywords or {}), first, count)
                          for first, count in surrogate_groups(job.test.surrogates, estimate,
                                                               threads)]
            tasks += out.groups
        submitted.append(out)
    wanted_tasks = [[t for t in (out.densities, out.h) if t is not None] + out.groups
                    for out in submitted]
    outputs = [t for of_job in wanted_tasks for t in of_job]
    computed = client.compute(tasks + outputs, optimize_graph=False)
    futures, wanted_futures = computed[:len(tasks)], computed[len(tasks):]
    seconds = total_seconds / max(1, threads)
    if seconds >= PROGRESS_SECONDS and _is_terminal(sys.stderr):
        _follow(client, futures)
    # One round trip for every test's joined columns and surrogates (an error of a task
    # is raised here, as the joins depend on every block).
    gathered = client.gather(wanted_futures)
    results = []
    at = 0
    for job, out, futures_of_job in zip(jobs, submitted, wanted_tasks):
        values = gathered[at:at + len(futures_of_job)]
        at += len(futures_of_job)
        f_columns: list[Array] = values[0] if out.densities is not None else []
        h_column: Optional[Array] = values[1][0] if out.h is not None else None
        T2_z = HJ_z = None
        if out.groups:
            pieces = values[len(futures_of_job) - len(out.groups):]
            T2_z = np.concatenate([piece[0] for piece in pieces])
            HJ_z = np.concatenate([piece[1] for piece in pieces])
        results.append(job.test.finish(f_columns, h_column, T2_z, HJ_z))
    return results


def _scatter(client: Client, values: list[Array], attempts: int = 3) -> list[Any]:
    """The futures of ``values`` sent to every worker; a worker lost on the way leaves the
    others, which are sent them again."""
    for attempt in range(attempts):
        try:
            return list(client.scatter(values, broadcast=True, hash=False))
        except OSError:
            if attempt + 1 == attempts:
                raise
            _cluster_threads(client, 60.0)  # a worker to send them to
    raise AssertionError("unreachable")


def _follow(client: Client, futures: list[Any]) -> None:
    """Waits for the tasks with a bar on the terminal."""
    from distributed import as_completed
    from tqdm import tqdm
    with tqdm(total=len(futures), unit="task", file=sys.stderr, dynamic_ncols=True,
              desc="nlgc on Dask") as bar:
        for future in as_completed(futures, loop=client.loop):
            if future.status == "error":
                future.result()  # raises what ended it
            bar.update(1)


def _is_terminal(stream: Any) -> bool:
    try:
        return bool(stream.isatty())
    except (AttributeError, ValueError):
        return False
