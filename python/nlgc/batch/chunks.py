"""Consecutive tests of a batch in chunks of about a given amount of work, so that short
tests share one hand-over to a worker (a thread, a Dask task) instead of paying one each."""

from __future__ import annotations

from typing import Any, Callable, Iterable, Iterator

from .plan import PlannedTest

# The caller's name for a test (its journal key, or its number and key), handed back with its
# row; the engines only pass it on.
JobKey = Any
Job = tuple[JobKey, PlannedTest]  # a test and its key


def chunks(jobs: Iterable[Job], work: Callable[[PlannedTest], float], limit: float,
           most: int, alone: float | None = None) -> Iterator[list[Job]]:
    """The jobs in order, in lists that end once their work reaches ``limit`` or they hold
    ``most`` jobs; a job whose work alone reaches ``alone`` (default ``limit``) is a list of
    its own."""
    alone = limit if alone is None else alone
    chunk: list[Job] = []
    total = 0.0
    for job in jobs:
        amount = work(job[1])
        if amount >= alone:
            if chunk:
                yield chunk
                chunk, total = [], 0.0
            yield [job]
            continue
        chunk.append(job)
        total += amount
        if total >= limit or len(chunk) >= most:
            yield chunk
            chunk, total = [], 0.0
    if chunk:
        yield chunk
