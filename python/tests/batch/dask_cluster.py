"""A real Dask cluster for the tests: a scheduler and worker processes bound to 127.0.0.1, each bounded in time (the scheduler ends when idle, a worker without its
scheduler), and stopped by the test that started them."""

from __future__ import annotations

import contextlib
import json
import os
import signal
import subprocess
import time

from batch_support import PYTHON, USE_FAKE, subprocess_env


def _dask_command(role: str) -> list[str]:
    # The interpreter's own Dask, never another one found on PATH.
    module = {"scheduler": "distributed.cli.dask_scheduler",
              "worker": "distributed.cli.dask_worker"}[role]
    return [PYTHON, "-m", module]


def _stop(process: subprocess.Popen) -> None:
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=10)


class Cluster:
    def __init__(self, folder, workers: int, threads: int, worker_env: dict):
        self.scheduler_file = os.path.join(folder, "scheduler.json")
        self.processes: list[subprocess.Popen] = []
        self.workers: list[subprocess.Popen] = []
        self._logs = []
        self._folder = folder
        os.makedirs(folder, exist_ok=True)
        env = subprocess_env()
        self._start(_dask_command("scheduler") + [
            "--host", "127.0.0.1", "--port", "0", "--no-dashboard", "--no-show",
            "--idle-timeout", "300s", "--scheduler-file", self.scheduler_file], env, "scheduler")
        self.address = self._wait_for_address()
        self._threads, self._worker_env = threads, worker_env
        self.start_workers(workers)
        if workers:
            self._wait_for_workers(workers)

    def start_workers(self, count: int) -> None:
        """Starts ``count`` more workers (as a nanny restarts the ones it lost)."""
        preload = ["--preload", "fake_nlgc"] if USE_FAKE else []
        for _ in range(count):
            number = len(self.workers)
            worker = self._start(_dask_command("worker") + [
                self.address, "--host", "127.0.0.1", "--nthreads", str(self._threads),
                "--no-nanny", "--no-dashboard", "--death-timeout", "30s", "--memory-limit", "0",
                *preload], subprocess_env(**self._worker_env), f"worker{number}")
            self.workers.append(worker)

    def _start(self, command, env, name) -> subprocess.Popen:
        log = open(os.path.join(self._folder, f"{name}.log"), "w")
        self._logs.append(log)
        process = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def _wait_for_address(self, limit: float = 60) -> str:
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            assert self.processes[0].poll() is None, self.log("scheduler")
            try:
                with open(self.scheduler_file) as f:
                    return json.load(f)["address"]
            except (FileNotFoundError, ValueError, KeyError):
                time.sleep(0.05)
        raise AssertionError("the scheduler did not start:\n" + self.log("scheduler"))

    def _wait_for_workers(self, count: int) -> None:
        from distributed import Client
        with Client(self.address, timeout=30, set_as_default=False) as client:
            client.wait_for_workers(count, timeout=60)

    def log(self, name: str) -> str:
        with open(os.path.join(self._folder, f"{name}.log")) as f:
            return f.read()

    def stop(self) -> None:
        for process in reversed(self.processes):
            _stop(process)
        for log in self._logs:
            log.close()


@contextlib.contextmanager
def dask_cluster(folder, workers: int = 2, threads: int = 2, worker_env: dict | None = None):
    cluster = None
    try:
        cluster = Cluster(str(folder), workers, threads, worker_env or {})
        yield cluster
    finally:
        if cluster is not None:
            cluster.stop()
