"""Pieces of the commands that run batches (``python3 -m nlgc batch`` and the study's): the
argument types, the engine's options, and a stop by SIGTERM, SIGHUP or Ctrl-C that leaves
the journal as it is."""

from __future__ import annotations

import argparse
import os
import signal
import sys
from types import FrameType
from typing import Any, Callable, Optional

from .local_engine import available_cores

SEED_LIMIT = 2 ** 64 - 1


def whole_number(low: int, high: int | None = None) -> Callable[[str], int]:
    """An argparse type: a whole number from ``low`` to ``high`` (no upper end when None)."""
    def parse(text: str) -> int:
        try:
            value = int(text)
        except ValueError:
            raise argparse.ArgumentTypeError(f"{text!r} is not a whole number") from None
        if value < low:
            raise argparse.ArgumentTypeError(f"{value} is below {low}")
        if high is not None and value > high:
            raise argparse.ArgumentTypeError(f"{value} is above {high}")
        return value
    return parse


def thread_count(text: str) -> int:
    """An argparse type: a number of cores (threads) from 1, as many as the library takes
    for a call."""
    value = whole_number(1)(text)
    from .settings import threads_refusal
    refusal = threads_refusal(value)
    if refusal is not None:
        raise argparse.ArgumentTypeError(refusal)
    return value


def seconds(text: str) -> float:
    """An argparse type: a positive number of seconds."""
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a number of seconds") from None
    if not 0 < value < float("inf"):
        raise argparse.ArgumentTypeError(f"{text} is not a positive number of seconds")
    return value


def split_count(text: str) -> str | int:
    """--split: "auto" or a number of blocks of at least 1."""
    if text == "auto":
        return text
    try:
        return whole_number(1)(text)
    except argparse.ArgumentTypeError:
        raise argparse.ArgumentTypeError(f"{text!r} is neither auto nor a number of blocks "
                                         "of at least 1") from None


def add_engine_arguments(parser: argparse.ArgumentParser,
                         surrogate_group: bool = True) -> argparse._ArgumentGroup:
    """--jobs, --scheduler or --scheduler-file, --worker-timeout (and --surrogate-group)."""
    from .dask_engine import DEFAULT_SURROGATE_GROUP, DEFAULT_WORKER_TIMEOUT
    engine = parser.add_argument_group("engine")
    engine.add_argument("--jobs", type=thread_count, metavar="N",
                        help="local engine: use N cores, at most the library's limit of "
                             "threads (default: every core this process may use, "
                             f"{available_cores()} here)")
    where = engine.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="run on the Dask cluster of this scheduler, "
                            "PROTOCOL://HOST:PORT, e.g. tcp://scheduler-host:8786, instead "
                            "of locally")
    where.add_argument("--scheduler-file", metavar="PATH",
                       help="the same, with the address from the file that a Dask scheduler "
                            "started with --scheduler-file PATH writes (waits for it to "
                            "appear)")
    engine.add_argument("--worker-timeout", type=seconds, default=DEFAULT_WORKER_TIMEOUT,
                        metavar="SECONDS",
                        help="Dask engine: when every worker is lost, wait this long for "
                             "workers to come back, then submit the lost tests again; at the "
                             "start, wait this long for a first worker "
                             f"(default: {DEFAULT_WORKER_TIMEOUT:g})")
    engine.add_argument("--split", type=split_count, metavar="auto|N",
                        help="Dask engine: run a long test's pair loops in blocks of rows "
                             "over the whole cluster, one test at a time (nlgc.test's "
                             "scheduler=): auto, the tests of over 10 s of estimated work "
                             "with blocks sized from it; N, every test in N blocks per "
                             "stage (default: every test a task of its own)")
    if surrogate_group:
        engine.add_argument("--surrogate-group", type=whole_number(1), metavar="G",
                            help="Dask engine: a test with more than G surrogates runs them "
                                 f"as tasks of G surrogates each (default: "
                                 f"{DEFAULT_SURROGATE_GROUP})")
    return engine


def engine_options(args: argparse.Namespace) -> dict[str, Any]:
    """The keyword arguments of ``batch_rows`` that the engine arguments give."""
    options = dict(scheduler=args.scheduler, scheduler_file=args.scheduler_file,
                   cores=args.jobs, worker_timeout=args.worker_timeout, split=args.split)
    if hasattr(args, "surrogate_group"):
        options["surrogate_group"] = args.surrogate_group
    return options


class Stopped(BaseException):
    """SIGTERM or SIGHUP, raised where the main thread is. Like KeyboardInterrupt it is not
    an Exception: handlers of errors let it through."""

    def __init__(self, signum: int) -> None:
        super().__init__(signal.Signals(signum).name)
        self.signum = signum


def _raise_stopped(signum: int, frame: Optional[FrameType]) -> None:
    raise Stopped(signum)


def stop_on_sigterm() -> None:
    """SIGTERM, and SIGHUP (the terminal closed), raise Stopped; a SIGHUP that is ignored
    (under nohup) stays ignored."""
    signal.signal(signal.SIGTERM, _raise_stopped)
    if hasattr(signal, "SIGHUP") and signal.getsignal(signal.SIGHUP) is signal.SIG_DFL:
        signal.signal(signal.SIGHUP, _raise_stopped)


def exit_stopped(prog: str, error: BaseException, resumable: bool) -> None:
    """Ends the process after Ctrl-C (130), SIGTERM (143) or SIGHUP (129), with one line on
    standard error. Tests in flight run on threads that cannot be stopped; the journal holds
    the finished ones."""
    reason = "interrupted" if isinstance(error, KeyboardInterrupt) else f"stopped by {error}"
    hint = "; run again with --resume to finish it" if resumable else ""
    try:
        print(f"{prog}: {reason}{hint}", file=sys.stderr, flush=True)
    except (OSError, ValueError):
        pass  # after SIGHUP the terminal may be gone
    signum = getattr(error, "signum", signal.SIGTERM)
    os._exit(130 if isinstance(error, KeyboardInterrupt) else 128 + signum)
