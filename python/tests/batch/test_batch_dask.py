"""The Dask engine on a real scheduler and two workers on 127.0.0.1: the same bytes as the
local engine, surrogates in groups, and a batch that completes with every row when a worker
is killed in the middle, or resumes when the batch itself is killed."""

import pathlib
import signal
import subprocess
import time

import pandas as pd
import pytest

from batch_support import (PERMUTATION, USE_FAKE, cli_command, generated_frame,
                           journal_records, needs_permutation, run_cli, subprocess_env,
                           wait_for_records, write_csv)
import counted_table
from dask_cluster import dask_cluster
from nlgc.batch import Plan, Table, run
from nlgc.batch.runner import batch_rows


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    with dask_cluster(tmp_path_factory.mktemp("cluster")) as started:
        yield started


@pytest.fixture
def bad_csv(tmp_path, frame):
    """The generated table with a constant column and a column with a blank cell."""
    path = write_csv(frame.assign(k=1.0, w=frame["d"]), tmp_path / "data.csv")
    lines = pathlib.Path(path).read_text().split("\n")
    lines[9] = lines[9][:lines[9].rindex(",") + 1]
    pathlib.Path(path).write_text("\n".join(lines))
    return path


ARGS = ["--condition", "c", "--lags", "1,2/1/3", "--transform", "standardise,ranks", "--quiet"]
SURROGATES = ["--surrogates", "23", "--surrogate-group", "5", "--seed", "3"]


@pytest.mark.parametrize("extra", [[], pytest.param(SURROGATES, marks=needs_permutation)],
                         ids=["asymptotic", "surrogate-groups"])
def test_same_bytes_as_the_local_engine(cluster, bad_csv, extra):
    local = run_cli(bad_csv, *ARGS, *extra, "--jobs", "3")
    assert local.returncode == 3, local.stderr  # the tests of column w fail
    assert "blank cell" in local.stdout and "no_variance:k" in local.stdout
    for fmt, where in (("csv", ["--scheduler", cluster.address]),
                       ("jsonl", ["--scheduler-file", cluster.scheduler_file])):
        if fmt != "csv":
            local = run_cli(bad_csv, *ARGS, *extra, "--format", fmt)
        on_dask = run_cli(bad_csv, *ARGS, *extra, "--format", fmt, *where)
        assert on_dask.returncode == 3, on_dask.stderr
        assert on_dask.stdout == local.stdout


def test_python_function_with_a_scheduler_or_a_client(cluster, frame):
    from distributed import Client
    plan = Plan(columns=["a", "b", "d"], surrogates=60 if PERMUTATION else 0, seed=1)
    local = run(plan, frame)
    pd.testing.assert_frame_equal(run(plan, frame, scheduler=cluster.address), local,
                                  check_exact=True)
    pd.testing.assert_frame_equal(run(plan, frame, scheduler_file=cluster.scheduler_file), local,
                                  check_exact=True)
    with Client(cluster.address, set_as_default=False, timeout=30) as client:
        pd.testing.assert_frame_equal(run(plan, frame, client=client, surrogate_group=7), local,
                                      check_exact=True)


def test_the_table_goes_to_each_worker_once(cluster, frame):
    from distributed import Client
    plain = Table.from_frame(frame)
    table = counted_table.CountedTable(plain.names, plain.series, plain.errors)
    tests = Plan(conditioning=["c"], lags=[1, 2]).tests(table.names)
    with Client(cluster.address, set_as_default=False, timeout=30) as client:
        before = client.run(counted_table.arrivals)
        table_rows = batch_rows(tests, table, client=client)
        after = client.run(counted_table.arrivals)
    assert len(table_rows) == 12 and all(row["error"] is None for row in table_rows)
    assert {worker: after[worker] - before[worker] for worker in after} == \
        dict.fromkeys(after, 1)


HINT = "give PROTOCOL://HOST:PORT, e.g. tcp://scheduler-host:8786"
# Addresses that cannot be a scheduler's: refused before anything runs.
MALFORMED = {
    "notanaddress": "no port",
    "http://127.0.0.1:8786": "the protocol 'http' is not one of tcp, tls, ws, wss, ucx",
    "tcp://127.0.0.1:99999": "the port '99999' is not a number from 1 to 65535",
    "tcp://:8786": "no host",
    "::1:8786": "an IPv6 host is written [HOST]:PORT",
}


@pytest.mark.parametrize("address, why", MALFORMED.items(), ids=list(MALFORMED))
def test_a_malformed_scheduler_address_is_refused_in_one_line(csv_path, address, why):
    done = run_cli(csv_path, "--scheduler", address, "--quiet", timeout=20)
    assert (done.returncode, done.stderr) == (
        2, f"python3 -m nlgc batch: error: --scheduler {address!r} is not a Dask scheduler "
           f"address ({why}); {HINT}\n")


@pytest.fixture
def silent_port():
    """A port of 127.0.0.1 that accepts connections and never answers, as a service that is
    not a Dask scheduler; stopped after the test."""
    import socket
    with socket.socket() as listening:
        listening.bind(("127.0.0.1", 0))
        listening.listen(8)
        yield listening.getsockname()[1]


def _closed_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# Without a scheduler behind the address: one line within Dask's connect timeout, here 30 s
# (a refused port and an unknown host at once), 3 s where the port does not answer as Dask.
def test_an_unreachable_scheduler_is_one_line(csv_path, tmp_path, silent_port):
    closed = f"tcp://127.0.0.1:{_closed_port()}"
    done = run_cli(csv_path, "--scheduler", closed, "--quiet", timeout=20)
    assert (done.returncode, done.stderr) == (
        1, f"python3 -m nlgc batch: error: cannot reach the Dask scheduler at {closed}: nothing "
           f"listens there (connection refused); start the scheduler first, or give "
           f"--scheduler-file, which waits for it\n")
    done = run_cli(csv_path, "--scheduler", "nosuchhost.invalid:8786", "--quiet", timeout=20)
    assert done.returncode == 1
    assert done.stderr.startswith("python3 -m nlgc batch: error: cannot reach the Dask scheduler "
                                  "at nosuchhost.invalid:8786: the host nosuchhost.invalid is "
                                  "not known (")
    assert done.stderr.count("\n") == 1
    env = subprocess_env(DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT="3s")
    silent = f"tcp://127.0.0.1:{silent_port}"
    done = run_cli(csv_path, "--scheduler", silent, "--quiet", timeout=20, env=env)
    assert done.returncode == 1
    assert done.stderr.startswith(f"python3 -m nlgc batch: error: cannot reach the Dask "
                                  f"scheduler at {silent}: "), done.stderr
    assert done.stderr.count("\n") == 1
    missing = tmp_path / "scheduler.json"
    env = subprocess_env(DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT="1s")
    done = run_cli(csv_path, "--scheduler-file", missing, "--quiet", timeout=120, env=env)
    assert (done.returncode, done.stderr) == (
        1, f"python3 -m nlgc batch: error: no Dask scheduler file {missing} after 1 s\n")


def test_a_scheduler_without_workers_waits_for_the_worker_timeout(tmp_path, csv_path):
    with dask_cluster(tmp_path / "cluster", workers=0) as cluster:
        done = run_cli(csv_path, "--scheduler", cluster.address, "--worker-timeout", "2",
                       "--quiet", timeout=20)
    assert (done.returncode, done.stderr) == (
        1, f"python3 -m nlgc batch: error: the Dask scheduler at {cluster.address} has no "
           f"worker, and none came within 2 s (--worker-timeout)\n")


SLOW_DATA = dict(N=150) if USE_FAKE else dict(N=2500)
SLOW_ENV = dict(NLGC_FAKE_DELAY=0.1) if USE_FAKE else {}
SLOW_ARGS = ["--condition", "c", "--lags", "1,2", "--transform", "standardise,ranks"]
TOTAL = 24


def test_every_worker_lost_at_once_is_waited_for_and_its_tests_run_again(tmp_path):
    data = write_csv(generated_frame(**SLOW_DATA), tmp_path / "data.csv")
    reference = run_cli(data, *SLOW_ARGS, "--quiet")
    out = tmp_path / "results.csv"
    with dask_cluster(tmp_path / "cluster", worker_env=SLOW_ENV) as cluster:
        command = cli_command(data, *SLOW_ARGS, "--out", out, "--quiet", "--scheduler",
                              cluster.address, "--worker-timeout", "60")
        batch = subprocess.Popen(command, env=subprocess_env(), stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True)
        try:
            wait_for_records(f"{out}.journal", 4, batch)
            for worker in cluster.workers:
                worker.send_signal(signal.SIGKILL)
            for worker in cluster.workers:
                worker.wait(timeout=10)
            time.sleep(1)  # no worker at all for a while, the table lost with them
            cluster.start_workers(2)
            _, stderr = batch.communicate(timeout=180)
        finally:
            if batch.poll() is None:
                batch.kill()
                batch.wait()
    assert batch.returncode == 0, stderr
    assert out.read_text() == reference.stdout


def test_a_lost_scheduler_ends_the_batch_with_one_line(tmp_path):
    data = write_csv(generated_frame(**SLOW_DATA), tmp_path / "data.csv")
    out = tmp_path / "results.csv"
    journal = f"{out}.journal"
    with dask_cluster(tmp_path / "cluster", worker_env=SLOW_ENV) as cluster:
        command = cli_command(data, *SLOW_ARGS, "--out", out, "--quiet", "--scheduler",
                              cluster.address)
        batch = subprocess.Popen(command, env=subprocess_env(), stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True)
        try:
            wait_for_records(journal, 4, batch)
            cluster.processes[0].send_signal(signal.SIGKILL)
            _, stderr = batch.communicate(timeout=120)
        finally:
            if batch.poll() is None:
                batch.kill()
                batch.wait()
    assert batch.returncode == 1
    assert stderr == (f"python3 -m nlgc batch: error: lost the Dask scheduler at "
                      f"{cluster.address}; the journal keeps the finished tests: run again "
                      "with --resume\n")
    assert 4 <= len(journal_records(journal)) < TOTAL and not out.exists()


@pytest.mark.parametrize("killed", ["worker", "batch"])
def test_a_kill_in_the_middle_loses_no_row(tmp_path, killed):
    data = write_csv(generated_frame(**SLOW_DATA), tmp_path / "data.csv")
    reference = run_cli(data, *SLOW_ARGS, "--quiet")
    assert reference.returncode == 0, reference.stderr
    out = tmp_path / "results.csv"
    journal = f"{out}.journal"
    with dask_cluster(tmp_path / "cluster", worker_env=SLOW_ENV) as cluster:
        command = cli_command(data, *SLOW_ARGS, "--out", out, "--scheduler", cluster.address)
        batch = subprocess.Popen(command, env=subprocess_env(), stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True)
        try:
            wait_for_records(journal, 4, batch)
            (cluster.workers[0] if killed == "worker" else batch).send_signal(signal.SIGKILL)
            _, stderr = batch.communicate(timeout=120)
        finally:
            if batch.poll() is None:
                batch.kill()
                batch.wait()
        if killed == "worker":
            assert cluster.workers[0].wait(timeout=10) == -9
            assert batch.returncode == 0, stderr
        else:
            assert batch.returncode == -9 and not out.exists()
            assert 4 <= len(journal_records(journal)) < TOTAL
            resumed = run_cli(data, *SLOW_ARGS, "--out", out, "--resume", "--quiet",
                              "--scheduler", cluster.address)
            assert resumed.returncode == 0, resumed.stderr
            assert len(journal_records(journal)) == TOTAL
    assert out.read_text() == reference.stdout
