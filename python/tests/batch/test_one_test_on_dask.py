"""nlgc.test(..., scheduler=) on a real scheduler and two worker processes on 127.0.0.1: the
doubles' bits of the local run, with surrogates, at several cuts into blocks, and after a
worker is killed in the middle of the run."""

import dataclasses
import signal
import struct
import threading
import time
import warnings

import numpy as np
import pytest

from batch_support import USE_FAKE
from dask_cluster import dask_cluster

pytestmark = pytest.mark.skipif(USE_FAKE, reason="needs the compiled library")


def bits(value):
    """Every number of a result as its bytes (NaNs by sign and payload), recursively."""
    if dataclasses.is_dataclass(value):
        return {f.name: bits(getattr(value, f.name)) for f in dataclasses.fields(value)}
    if isinstance(value, float):
        return struct.pack("<d", value)
    if isinstance(value, np.ndarray):
        return value.dtype.str, value.tobytes()
    if isinstance(value, (tuple, list)):
        return [bits(v) for v in value]
    return value


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    with dask_cluster(tmp_path_factory.mktemp("cluster"), workers=2, threads=1) as started:
        yield started


def series(N, seed=0, count=3):
    rng = np.random.default_rng(seed)
    x, y, q = rng.standard_normal((count, N))[:3]
    y[1:] += 0.4 * np.tanh(x[:-1])  # some causality, so that the statistics are not all noise
    return x, y, q


CASES = {
    "default": (1000, {}, "auto"),
    "one block": (333, {}, 1),
    "odd blocks, no sharpening": (1001, {"sharpening": False}, 7),
    "lags, ranks, blocks of 8 rows": (260, {"lags": 2, "transform": "ranks"}, 40),
    "surrogates kept": (400, {"pvalue": "P", "keep_surrogates": True}, 3),
    "differences, surrogates": (300, {"transform": "differences", "pvalue": "P"}, 4),
    "surrogates, no sharpening": (300, {"pvalue": "P", "sharpening": False}, "auto"),
    "dropped NaN": (500, {"missing": "drop", "nan": True}, 5),
}


@pytest.mark.parametrize("case", CASES.values(), ids=CASES.keys())
def test_same_bits_as_the_local_run(cluster, case):
    import nlgc
    N, keywords, split = case
    keywords = dict(keywords)
    x, y, q = series(N, seed=N)
    if keywords.pop("nan", False):
        y[N // 3] = np.nan
    if keywords.get("pvalue") == "P":
        keywords["pvalue"] = nlgc.Permutation(surrogates=11, seed=5)
    local = nlgc.test(x, y, [q], **keywords)
    assert bits(nlgc.test(x, y, [q], threads=3, **keywords)) == bits(local)
    on_dask = nlgc.test(x, y, [q], scheduler=cluster.address, split=split, **keywords)
    assert bits(on_dask) == bits(local)


def test_both_directions_and_rolling_windows_give_the_local_bits(cluster):
    import nlgc
    x, y, q = series(500, seed=3)
    local = nlgc.both_directions(x, y, [q])
    assert bits(nlgc.both_directions(x, y, [q], scheduler=cluster.address, split=3)) == \
        bits(local)
    keywords = dict(window=150, step=70, pvalue=nlgc.Permutation(surrogates=4, seed=1))
    local = nlgc.rolling(x, y, [q], **keywords)
    on_dask = nlgc.rolling(x, y, [q], scheduler=cluster.address, **keywords)
    assert len(local) == 6
    assert bits(on_dask.to_numpy(dtype=object).tolist()) == \
        bits(local.to_numpy(dtype=object).tolist())
    assert list(on_dask.columns) == list(local.columns)
    assert list(on_dask.index) == list(local.index)


def test_a_client_and_a_run_of_nan_without_loops(cluster):
    import nlgc
    from distributed import Client
    x, y, q = series(200)
    q[7] = np.nan  # every kernel sum is NaN: the run needs no block at all
    # The run warns of the NaN, and of what it does to the statistics.
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        local = nlgc.test(x, y, [q], pvalue=nlgc.Permutation(surrogates=3))
    assert any("inf or nan" in str(w.message) for w in caught), caught
    with Client(cluster.address, set_as_default=False, timeout=30) as client:
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            on_dask = nlgc.test(x, y, [q], pvalue=nlgc.Permutation(surrogates=3),
                                scheduler=client)
        assert any("inf or nan" in str(w.message) for w in caught), caught
        assert client.status == "running"  # the caller's client stays open
    assert bits(on_dask) == bits(local)


def test_a_worker_killed_mid_run_changes_no_bit(tmp_path):
    import nlgc
    from distributed import Client
    x, y, q = series(5000, seed=9)
    keywords = dict(pvalue=nlgc.Permutation(surrogates=8, seed=2))
    local = nlgc.test(x, y, [q], **keywords)
    with dask_cluster(tmp_path, workers=2, threads=1) as cluster, \
            Client(cluster.address, set_as_default=False, timeout=30) as client:
        outcome = {}

        def run():
            try:
                outcome["result"] = nlgc.test(x, y, [q], scheduler=client, split=48,
                                              **keywords)
            except BaseException as e:  # reported below
                outcome["error"] = e

        runner = threading.Thread(target=run)
        runner.start()
        doomed = _address_of(cluster.workers[0], client)
        deadline = time.monotonic() + 60
        while sum(key.startswith("stage_block") for key in
                  client.has_what().get(doomed, ())) < 3:  # it holds finished blocks
            assert runner.is_alive() and time.monotonic() < deadline, "the run ended first"
            time.sleep(0.005)
        cluster.workers[0].send_signal(signal.SIGKILL)
        runner.join(120)
        assert not runner.is_alive()
        assert "error" not in outcome, outcome.get("error")
        assert len(client.scheduler_info()["workers"]) == 1  # the run ended on the other
    assert bits(outcome["result"]) == bits(local)


def test_a_run_whose_only_worker_is_killed_starts_again_on_the_next(tmp_path):
    import nlgc
    from distributed import Client
    x, y, q = series(3000, seed=4)
    local = nlgc.test(x, y, [q])
    with dask_cluster(tmp_path, workers=1, threads=1) as cluster, \
            Client(cluster.address, set_as_default=False, timeout=30) as client:
        outcome = {}

        def run():
            try:
                outcome["result"] = nlgc.test(x, y, [q], scheduler=client, split=64)
            except BaseException as e:  # reported below
                outcome["error"] = e

        runner = threading.Thread(target=run)
        runner.start()
        only = _address_of(cluster.workers[0], client)
        deadline = time.monotonic() + 60
        while not any(key.startswith("stage_block") for key in client.has_what().get(only, ())):
            assert runner.is_alive() and time.monotonic() < deadline, "the run ended first"
            time.sleep(0.002)
        cluster.workers[0].send_signal(signal.SIGKILL)  # the data go with it
        cluster.start_workers(1)
        runner.join(120)
        assert not runner.is_alive()
        assert "error" not in outcome, outcome.get("error")
    assert bits(outcome["result"]) == bits(local)


def _address_of(process, client):
    """The address of the worker that runs in this process."""
    import os
    pids = client.run(os.getpid)
    return next(address for address, pid in pids.items() if pid == process.pid)


SPLIT_ERRORS = {
    "unknown word": ("fast", ValueError, "split must be 'auto'"),
    "no block": (0, ValueError, "at least 1 block"),
    "not a number": (2.5, TypeError, "split must be 'auto' or an int"),
}


@pytest.mark.parametrize("split, error, message", SPLIT_ERRORS.values(),
                         ids=SPLIT_ERRORS.keys())
def test_refused_splits_with_or_without_a_scheduler(split, error, message):
    import nlgc
    x, y, q = series(50)
    with pytest.raises(error, match=message):
        nlgc.test(x, y, [q], split=split)


def test_refused_schedulers():
    import nlgc
    x, y, q = series(50)
    with pytest.raises(TypeError, match="scheduler must be a Dask scheduler address"):
        nlgc.test(x, y, [q], scheduler=8786)
    with pytest.raises(ValueError, match="not a Dask scheduler address"):
        nlgc.test(x, y, [q], scheduler="http://127.0.0.1:8786")


def test_blocks_cover_every_row_once_on_aligned_starts():
    from nlgc._cluster import block_bounds
    for n, blocks in [(2, 1), (9, 2), (1000, 7), (1001, 1000), (64, 8)]:
        bounds = block_bounds(n, blocks)
        assert bounds[0][0] == 0 and bounds[-1][1] == n and len(bounds) <= blocks
        assert all(b % 8 == 0 and b < e for b, e in bounds)
        assert all(e == b for (_, e), (b, _) in zip(bounds, bounds[1:]))


# (seconds of a stage on one thread, threads of the cluster): blocks of that stage.
SIZES = {
    "two per thread": ((8.0, 8), 16),
    "under ten seconds each": ((1000.0, 8), 112),
    "none under 20 ms": ((0.1, 8), 5),
    "none under 20 ms, whole rounds of the threads": ((0.21, 8), 8),
    "five blocks on three threads are three": ((0.1, 3), 3),
    "one at the least": ((0.001, 4), 1),
}


@pytest.mark.parametrize("arguments, blocks", SIZES.values(), ids=SIZES.keys())
def test_blocks_per_stage_from_the_cost_model(arguments, blocks):
    from nlgc._cluster import blocks_per_stage
    assert blocks_per_stage(*arguments) == blocks


def test_a_batch_with_split_tests_gives_the_local_rows(cluster, csv_path):
    from batch_support import run_cli
    arguments = ["--condition", "c", "--lags", "1,2", "--quiet"]
    local = run_cli(csv_path, *arguments, "--jobs", "2")
    assert local.returncode == 0, local.stderr
    split = run_cli(csv_path, *arguments, "--scheduler", cluster.address, "--split", "3")
    assert split.returncode == 0, split.stderr
    assert split.stdout == local.stdout


def test_a_split_that_is_not_one_is_refused(csv_path):
    from batch_support import run_cli
    refused = run_cli(csv_path, "--split", "none")
    assert refused.returncode == 2 and "'none' is neither auto nor a number" in refused.stderr
