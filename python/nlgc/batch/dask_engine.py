"""The Dask engine: the tests of a batch as tasks of a distributed scheduler. The table goes
to every worker once (scattered); tasks refer to it. Consecutive short tests share a task of
at least TASK_SECONDS of estimated work (the dry run's estimate), so that the scheduler's
cost per task does not outweigh them; each of its tests still gives its own row and journal
line. A small plan is cut finer, so that every thread of the cluster gets several tasks, and
the longest tasks are run first, so that none is left to end alone. A test with many
surrogates becomes several tasks, one per group of surrogates, and a last one that
summarises them."""

from __future__ import annotations

import asyncio
import concurrent.futures
import contextlib
import os
import time
import warnings
from typing import TYPE_CHECKING, Any, Callable, Iterable, Sequence

from . import execution
from .chunks import chunks
from .cost import CostModel

if TYPE_CHECKING:
    from distributed import Client, Future

    from .chunks import Job, JobKey
    from .local_engine import OnRow
    from .execution import SurrogateGroup
    from .plan import PlannedTest
    from .row import Row
    from .table import Table

    # A task's future. Newer releases of distributed make Future generic in its result (a
    # row or a list of rows here, by task), older ones (2022.12 among them) take no type
    # argument: the ignore is for those, and unused-ignore for the newer ones.
    TaskFuture = Future[Any]  # type: ignore[type-arg, unused-ignore]

DEFAULT_SURROGATE_GROUP = 50
TASK_SECONDS = 0.1  # estimated work of a task of short tests, on one thread
TASK_TESTS = 10000
TASKS_PER_THREAD = 4  # at least, where the plan's work allows tasks of MIN_TASK_SECONDS
MIN_TASK_SECONDS = 0.005
DEFAULT_WORKER_TIMEOUT = 60.0  # seconds: a worker that a nanny or job system restarts is back
_quiet = False


def _quiet_library_warnings() -> None:
    # Degenerate data are recorded as flags in the rows; a worker need not announce them.
    global _quiet
    if not _quiet:
        warnings.filterwarnings("ignore", category=RuntimeWarning, module="nlgc")
        _quiet = True


def tests_task(tests: Sequence[PlannedTest], table: Table) -> list[Row]:
    """The rows of consecutive tests, in their order, from one call of the library."""
    _quiet_library_warnings()
    return execution.run_group(tests, table, _threads_free())


def _threads_free() -> int:
    """Library threads for the next tests of a task: one while the worker has tasks waiting;
    at the end of a batch, when its threads run out of tasks, the tests still running share
    the threads left free (as on the local engine). The results are the same bits on any
    number of threads."""
    try:
        from distributed import get_worker
        state = get_worker().state
        if state.ready:
            return 1
        return max(1, state.nthreads // max(1, state.executing_count))
    except (ImportError, ValueError, AttributeError):  # not on a worker, or another Dask
        return 1


def surrogates_task(test: PlannedTest, table: Table, first: int, count: int) -> SurrogateGroup:
    _quiet_library_warnings()
    return execution.run_surrogates(test, table, first, count, threads=1)


def finish_task(test: PlannedTest, table: Table, groups: Sequence[SurrogateGroup]) -> Row:
    _quiet_library_warnings()
    return execution.finish_permutation(test, table, 1, groups)


def _cost_model(test: PlannedTest) -> CostModel:
    """The estimate that sizes the tasks, timed once per shape of test in this process."""
    shape = (test.lag_cause, test.lag_effect, test.lag_conditioning)
    model = _models.get(shape)
    if model is None:
        with warnings.catch_warnings():
            warnings.filterwarnings("ignore", category=RuntimeWarning, module="nlgc")
            model = _models[shape] = CostModel.timed(test)
    return model


_models: dict[tuple[int, int, tuple[int, ...]], CostModel] = {}


def _wait_for_scheduler_file(path: str) -> None:
    # Dask's client would wait for the file without end; a mistyped name must not hang.
    import dask
    from dask.utils import parse_timedelta
    limit = parse_timedelta(dask.config.get("distributed.comm.timeouts.connect"), "s")
    deadline = time.monotonic() + limit
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise ConnectionError(f"no Dask scheduler file {path} after {limit:g} s")
        time.sleep(0.05)


# The protocols of Dask's communications that reach another process, by URL scheme.
SCHEMES = ("tcp", "tls", "ws", "wss", "ucx")


def scheduler_location(address: str) -> tuple[str, str, int]:
    """(protocol, host, port) of a scheduler address, ``tcp://host:8786``, ``host:8786``
    (tcp), ``tls://[::1]:8786``; raises ValueError, in one line, for anything else, before
    Dask would retry a connection that cannot succeed."""
    def refused(why: str) -> ValueError:
        return ValueError(f"{address!r} is not a Dask scheduler address ({why}); give "
                          f"PROTOCOL://HOST:PORT, e.g. tcp://scheduler-host:8786")

    protocol, separator, location = address.partition("://")
    if not separator:
        protocol, location = "tcp", address
    if protocol not in SCHEMES:
        raise refused(f"the protocol {protocol!r} is not one of {', '.join(SCHEMES)}")
    if location.startswith("["):  # an IPv6 address
        host, bracket, rest = location[1:].partition("]")
        if not bracket or (rest and not rest.startswith(":")):
            raise refused("an IPv6 host is written [HOST]:PORT")
        port = rest[1:] if rest else None
    else:
        host, colon, port = location.rpartition(":")
        if not colon:
            host, port = location, None
        elif ":" in host:
            raise refused("an IPv6 host is written [HOST]:PORT")
    if not host or "/" in host:
        raise refused("no host")
    if port is None:
        raise refused("no port")
    if not (port.isascii() and port.isdigit() and 0 < int(port) < 65536):
        raise refused(f"the port {port!r} is not a number from 1 to 65535")
    return protocol, host, int(port)


def _connect_seconds() -> float:
    import dask
    from dask.utils import parse_timedelta
    return float(parse_timedelta(dask.config.get("distributed.comm.timeouts.connect"), "s"))


def _reach(address: str) -> None:
    """Raises ConnectionError, in one line, when nothing can listen at ``address``: an unknown
    host and a refused port at once, a port that does not answer after Dask's connect
    timeout; Dask would go on retrying for that long in each case."""
    import socket
    protocol, host, port = scheduler_location(address)
    if protocol == "ucx":
        return  # not reached through a TCP port of its own
    limit = _connect_seconds()
    try:
        with socket.create_connection((host, port), timeout=limit):
            pass
    except socket.gaierror as e:
        raise ConnectionError(f"cannot reach the Dask scheduler at {address}: the host {host} "
                              f"is not known ({e.strerror})") from None
    except TimeoutError:
        raise ConnectionError(f"cannot reach the Dask scheduler at {address}: no answer from "
                              f"{host} port {port} within {limit:g} s "
                              f"(distributed.comm.timeouts.connect)") from None
    except OSError as e:
        reason = ("nothing listens there (connection refused); start the scheduler first, or "
                  "give --scheduler-file, which waits for it"
                  if isinstance(e, ConnectionRefusedError) else e.strerror or str(e))
        raise ConnectionError(f"cannot reach the Dask scheduler at {address}: {reason}") from None
    _handshake(address, host, port, limit)


def _handshake(address: str, host: str, port: int, limit: float) -> None:
    """Raises ConnectionError when the port answers but no Dask handshake comes back within
    ``limit`` seconds: newer releases of distributed wait for it without end, whatever the
    client's timeout. The probe runs on an event loop of its own, in a thread, so that a
    caller inside a running loop (a notebook, say) can use it too."""
    import threading

    from distributed.comm.core import connect as comm_connect

    failure: list[BaseException] = []

    async def probe() -> None:
        comm = await asyncio.wait_for(comm_connect(address, timeout=limit), limit)
        await comm.close()

    def run() -> None:
        try:
            with _QuietDask():
                asyncio.run(probe())
        except BaseException as e:  # reported by the caller's thread
            failure.append(e)

    thread = threading.Thread(target=run, name="nlgc-dask-handshake", daemon=True)
    thread.start()
    thread.join(limit + 5)
    if thread.is_alive() or (failure and isinstance(failure[0], asyncio.TimeoutError)):
        raise ConnectionError(f"cannot reach the Dask scheduler at {address}: no Dask "
                              f"handshake from {host} port {port} within {limit:g} s "
                              f"(distributed.comm.timeouts.connect)")
    if failure:
        raise ConnectionError(f"cannot reach the Dask scheduler at {address}: "
                              f"{str(failure[0]) or type(failure[0]).__name__}")


def connect(scheduler: str | None, scheduler_file: str | None = None) -> Client:
    """A client of the scheduler at ``scheduler``, or of the one whose address is in
    ``scheduler_file``. Raises ValueError for an address that is not one, ConnectionError (in
    one line, within Dask's connect timeout) when there is no scheduler to reach."""
    from distributed import Client
    if scheduler_file is not None:
        _wait_for_scheduler_file(scheduler_file)
    else:
        _reach(str(scheduler))
    where = scheduler or f"the address in {scheduler_file}"
    try:
        with _QuietDask():
            return Client(scheduler, scheduler_file=scheduler_file, set_as_default=False,
                          timeout=_connect_seconds())
    except (OSError, ValueError, asyncio.TimeoutError) as e:
        # Something that is not a Dask scheduler answers there, or it went away.
        raise ConnectionError(f"cannot reach the Dask scheduler at {where}: "
                              f"{str(e) or type(e).__name__}") from None


class SchedulerLost(ConnectionError):
    """The connection to the scheduler broke while the batch ran."""


def run_dask(jobs: Iterable[Job], table: Table, on_row: OnRow, *, scheduler: str | None = None,
             scheduler_file: str | None = None, client: Client | None = None,
             surrogate_group: int = DEFAULT_SURROGATE_GROUP,
             worker_timeout: float = DEFAULT_WORKER_TIMEOUT,
             after_rows: Callable[[], None] | None = None,
             split: str | int | None = None) -> None:
    """Runs ``jobs`` (pairs of key and PlannedTest) through the scheduler at ``scheduler``, or
    the one whose address a Dask scheduler started with ``--scheduler-file`` wrote into
    ``scheduler_file``, or an existing ``client``, and calls ``on_row(key, row)`` as each test
    finishes (the rows of a task one after the other, then ``after_rows()``). Every task uses one library thread: a worker runs as many tasks at once as it
    has threads. The time allowed to connect is Dask's distributed.comm.timeouts.connect
    (e.g. the environment's DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT=10s).

    A lost worker's tasks go to the others (Dask does that). When every worker is lost, the
    data with them, the tests not yet finished are submitted again once a worker is back,
    waiting at most ``worker_timeout`` seconds for one. A lost scheduler raises
    SchedulerLost.

    With ``split`` ("auto" or a number of blocks), the tests of over SPLIT_SECONDS of
    estimated work (auto) or every test (a number) run first, one at a time over the whole
    cluster, their pair loops in blocks of rows (nlgc.test's scheduler= and split=)."""
    if surrogate_group < 1:
        raise ValueError(f"surrogate_group must be at least 1, not {surrogate_group}")
    remaining = dict(jobs)
    if not remaining:
        return
    model = _cost_model(next(iter(remaining.values())))
    own = client is None
    if client is None:
        client = connect(scheduler, scheduler_file)
    # A connected client holds the scheduler's rpc and its address (None only before start).
    where = scheduler or str(client.scheduler.address)  # type: ignore[union-attr]
    # An own client's connection troubles are logged by Dask as tracebacks from its event
    # loop; the batch says what they amount to in one line (and waits for workers itself).
    quiet: contextlib.AbstractContextManager[None] = (
        _QuietDask() if own else contextlib.nullcontext())
    try:
        quiet.__enter__()
        first = True
        while remaining:
            try:
                _wait_for_a_worker(client, worker_timeout, where, lost=not first)
                first = False
                if split is not None and not _run_split_tests(
                        client, remaining, table, on_row, after_rows, split, model, where):
                    continue
                _run_round(client, remaining, table, on_row, after_rows, surrogate_group,
                           model, worker_timeout, where)
            except (OSError, asyncio.TimeoutError) as e:
                # A call that was under way when the scheduler went (a gather, a reconnect's
                # handshake) fails with the connection's own error: say what it amounts to.
                if isinstance(e, SchedulerLost) or _scheduler_answers(client):
                    raise
                raise SchedulerLost(f"lost the Dask scheduler at {where}") from None
    finally:
        if own:
            lost = client.status != "running"
            _close(client)
            if not lost:  # else its event loop goes on failing to reconnect for a while
                quiet.__exit__(None, None, None)


SPLIT_SECONDS = 10.0  # with --split auto, tests of more estimated work are split


def _run_split_tests(client: Client, remaining: dict[JobKey, PlannedTest], table: Table,
                     on_row: OnRow, after_rows: Callable[[], None] | None,
                     split: str | int, model: CostModel, where: str) -> bool:
    """Runs the tests that ``split`` picks, one after the other, each over the whole
    cluster, and takes them out of ``remaining``; False when one was lost with the cluster's
    workers or data (it stays for the next round)."""
    chosen = [(key, test) for key, test in remaining.items()
              if split != "auto" or model.seconds(test, table) > SPLIT_SECONDS]
    for key, test in chosen:
        try:
            row = execution.run_split(test, table, client, split)
        except Exception as e:
            if not execution.cluster_fault(e):
                raise
            _check_scheduler(client, where, after_failure=True)
            return False
        del remaining[key]
        on_row(key, row)
        if after_rows is not None:
            after_rows()
    return True


class _QuietDask:
    def __enter__(self) -> None:
        import logging
        self._disabled = logging.root.manager.disable
        logging.disable(logging.CRITICAL)

    def __exit__(self, *exc: object) -> None:
        import logging
        logging.disable(self._disabled)


def _close(client: Client) -> None:
    if client.status == "running":
        client.close()
        return
    try:  # the scheduler is gone: no retries for the whole connect timeout
        client.close(timeout=2)
    except Exception:
        pass


def _run_round(client: Client, remaining: dict[JobKey, PlannedTest], table: Table, on_row: OnRow,
               after_rows: Callable[[], None] | None, surrogate_group: int,
               model: CostModel, worker_timeout: float, where: str) -> None:
    """Submits every test of ``remaining`` and takes out each one that finishes; returns early
    when the data or tasks were lost with every worker."""
    from distributed import as_completed
    from distributed.scheduler import KilledWorker

    try:
        table_future = client.scatter(table, broadcast=True, hash=False)
    except (OSError, asyncio.TimeoutError, asyncio.CancelledError):
        _check_scheduler(client, where, after_failure=True)
        raise
    futures: dict[TaskFuture, list[JobKey]] = {}  # each task's future: the keys of its tests
    whole: list[Job] = []
    seconds: dict[int, float] = {}  # by id() of the test
    for key, test in remaining.items():
        if test.surrogates > surrogate_group:
            groups = [client.submit(surrogates_task, test, table_future, first, count)
                      for first, count in execution.surrogate_groups(test.surrogates,
                                                                    surrogate_group)]
            futures[client.submit(finish_task, test, table_future, groups)] = [key]
        else:
            whole.append((key, test))
            seconds[id(test)] = model.seconds(test, table)
    limit = _task_seconds(sum(seconds.values()), _cluster_threads(client))
    tasks = list(chunks(whole, lambda test: seconds[id(test)], limit, TASK_TESTS))
    # The longest first (a worker starts tasks in the order of the list), so that no long
    # task is left to run alone at the end; one call for all, since Dask's client spends
    # milliseconds on each call that submits.
    tasks.sort(key=lambda chunk: -sum(seconds[id(test)] for _, test in chunk))
    if tasks:
        submitted = client.map(tests_task, [[test for _, test in chunk] for chunk in tasks],
                               table=table_future, pure=False)
        for future, chunk in zip(submitted, tasks):
            futures[future] = [key for key, _ in chunk]
    pending = as_completed(list(futures), loop=client.loop)
    without_workers: float | None = None
    checked = time.monotonic()
    try:
        while futures:
            if not pending.has_ready():
                time.sleep(0.002)  # a finished task waits for this loop at most that long
                if time.monotonic() - checked < 1.0:
                    continue
                checked = time.monotonic()
                _check_scheduler(client, where)
                if client.scheduler_info().get("workers"):
                    without_workers = None
                elif without_workers is None:
                    without_workers = checked
                elif checked - without_workers > worker_timeout:
                    raise ConnectionError(_no_worker_message(where, worker_timeout))
                continue
            lost = False
            batch = pending.next_batch(block=False)
            try:
                # One round trip for the results of the batch, not one per task.
                results = _results(client, batch)
            except (KilledWorker, OSError, asyncio.CancelledError,
                    concurrent.futures.CancelledError):
                lost = True  # with the workers that held it or its data, or the scheduler
                results = {}
            for future in batch:
                keys = futures.pop(future)
                if future in results:
                    result = results[future]  # a task's rows, or the row of a finish_task
                    for key, row in zip(keys, result if isinstance(result, list) else [result]):
                        del remaining[key]
                        on_row(key, row)
                    if after_rows is not None:
                        after_rows()
                future.release()
            if lost:
                _check_scheduler(client, where, after_failure=True)
                return
    finally:
        if futures and client.status == "running":
            client.cancel(list(futures))


def _results(client: Client, batch: list[TaskFuture]) -> dict[TaskFuture, Row | list[Row]]:
    """The results of the finished futures of ``batch``; raises the fault of a failed one
    (a lost worker or scheduler, or a fault of the engine itself)."""
    for future in batch:
        if future.status != "finished":
            future.result()  # raises what ended it
    values: list[Row | list[Row]] = client.gather(batch)
    return dict(zip(batch, values))


def _task_seconds(work: float, threads: int) -> float:
    """Estimated work of a task of short tests: TASK_SECONDS, or less where the plan's
    ``work`` (seconds on one thread) would otherwise leave threads without several tasks."""
    return min(TASK_SECONDS, max(MIN_TASK_SECONDS, work / (TASKS_PER_THREAD * max(1, threads))))


def _cluster_threads(client: Client) -> int:
    try:
        return sum(client.nthreads().values())
    except (OSError, asyncio.TimeoutError):
        return 1


def _check_scheduler(client: Client, where: str, after_failure: bool = False) -> None:
    """Raises SchedulerLost once the scheduler is gone. After a failed call the client may not
    have noticed yet (its own event loop watches the connection, later under load), so the
    scheduler's TCP port is asked too: a port that refuses means the scheduler is gone."""
    if client.status != "running" or (after_failure and not _scheduler_answers(client)):
        raise SchedulerLost(f"lost the Dask scheduler at {where}")


def _scheduler_answers(client: Client) -> bool:
    import socket
    from distributed.comm.addressing import parse_address, parse_host_port

    address = getattr(client.scheduler, "address", None)
    if not address:
        return client.status == "running"
    protocol, location = parse_address(address)
    if protocol not in ("tcp", "tls"):
        return client.status == "running"
    try:
        with socket.create_connection(parse_host_port(location), timeout=5):
            return True
    except OSError:
        return False


def _wait_for_a_worker(client: Client, timeout: float, where: str, lost: bool = True) -> None:
    """Returns once the scheduler has a worker, or raises after ``timeout`` seconds (the
    scatter that follows would wait for Dask's connect timeout instead)."""
    deadline = time.monotonic() + timeout
    while not client.scheduler_info().get("workers"):
        _check_scheduler(client, where)
        if time.monotonic() > deadline:
            raise ConnectionError(_no_worker_message(where, timeout) if lost else
                                  f"the Dask scheduler at {where} has no worker, and none came "
                                  f"within {timeout:g} s (--worker-timeout)")
        time.sleep(0.1)


def _no_worker_message(where: str, timeout: float) -> str:
    return (f"every worker of the Dask scheduler at {where} was lost and none came back "
            f"within {timeout:g} s (--worker-timeout)")
