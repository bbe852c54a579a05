"""Progress of a batch on standard error: a tqdm bar on a terminal, otherwise one line each
time another tenth of the tests is done (logs of cluster jobs stay short)."""

from __future__ import annotations

import sys
import time
from typing import TYPE_CHECKING, NoReturn, Optional, TextIO

if TYPE_CHECKING:
    from tqdm import tqdm


class Progress:
    def __init__(self, total: int, done: int = 0, stream: Optional[TextIO] = None,
                 enabled: bool = True) -> None:
        self._stream = sys.stderr if stream is None else stream
        self._total, self._done, self._start_done = total, done, done
        self._enabled = enabled and total > done
        self._bar: Optional[tqdm[NoReturn]] = None
        self._start = time.monotonic()
        self._next_tenth = (10 * done) // total + 1 if total else 11
        if self._enabled and _is_terminal(self._stream):
            from tqdm import tqdm
            self._bar = tqdm(total=total, initial=done, unit="test", file=self._stream,
                             dynamic_ncols=True, smoothing=0.1)

    def update(self) -> None:
        self._done += 1
        if not self._enabled:
            return
        if self._bar is not None:
            self._bar.update(1)
            return
        if 10 * self._done >= self._next_tenth * self._total:
            self._next_tenth = (10 * self._done) // self._total + 1
            elapsed = time.monotonic() - self._start
            ran = self._done - self._start_done
            rate = ran / elapsed if elapsed > 0 else float("inf")
            left = (self._total - self._done) / rate if rate > 0 else float("inf")
            self._stream.write(f"nlgc batch: {100 * self._done // self._total}% "
                               f"({self._done} of {self._total} tests), {rate:.3g} tests/s, "
                               f"{_duration(left)} left\n")
            self._stream.flush()

    def close(self) -> None:
        if self._bar is not None:
            self._bar.close()
            self._bar = None


def _is_terminal(stream: TextIO) -> bool:
    try:
        return bool(stream.isatty())
    except (AttributeError, ValueError):
        return False


def _duration(seconds: float) -> str:
    if seconds != seconds or seconds == float("inf"):
        return "unknown time"
    if seconds < 1:
        return "under 1 s"
    seconds = round(seconds)
    if seconds < 60:
        return f"{seconds} s"
    if seconds < 3600:
        return f"{seconds // 60} min {seconds % 60} s"
    return f"{seconds // 3600} h {seconds % 3600 // 60} min"
