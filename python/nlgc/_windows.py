"""Where the windows of a rolling run lie, for nlgc.rolling and the batch alike."""

from __future__ import annotations


def window_starts(N: int, window: int, step: int) -> list[int]:
    """The first positions of the windows of `window` values, `step` apart, the last window
    ending at the last value (so that the latest data are always tested)."""
    if window > N:
        return []
    return list(range(N - window, -1, -step))[::-1]
