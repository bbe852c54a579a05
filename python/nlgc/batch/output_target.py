"""Where the table of a batch goes, decided before any test runs: a regular file (new, or one
that is replaced whole once the table is written; a symlink is followed and its target
replaced), or a stream written into directly (standard output, a character device, a FIFO).
Paths that cannot take the table, or that name an input or the journal, are refused."""

from __future__ import annotations

import dataclasses
import os
import stat
import sys
from typing import Iterable

from .output_format import write_atomically


@dataclasses.dataclass(frozen=True)
class OutputTarget:
    path: str | None  # as given; None: standard output
    replaced: str | None  # the regular file that is replaced (symlinks followed); None: a stream

    @property
    def is_stream(self) -> bool:
        return self.replaced is None

    def write(self, text: str | Iterable[str]) -> None:
        """Writes the table, given whole or in pieces."""
        pieces = [text] if isinstance(text, str) else text
        if self.path is None:
            for piece in pieces:
                sys.stdout.write(piece)
            sys.stdout.flush()
        elif self.replaced is None:
            with open(self.path, "w", encoding="utf-8", newline="") as f:
                for piece in pieces:
                    f.write(piece)
        else:
            write_atomically(self.replaced, pieces)


def output_target(path: str | None, inputs: Iterable[str] = (),
                  journal: str | None = None) -> OutputTarget:
    """The target of ``--out PATH`` (None or "-": standard output). Raises ValueError, naming
    the path, for a directory, a file that may not be written, a missing folder, or a path
    that is the same file as one of ``inputs`` or as ``journal``."""
    if path is None or path == "-":
        return OutputTarget(None, None)
    try:
        st = os.stat(path)
    except FileNotFoundError:
        st = None
    except OSError as e:
        raise ValueError(f"--out {path}: {e.strerror}") from None
    if st is not None and not stat.S_ISREG(st.st_mode):
        if stat.S_ISDIR(st.st_mode):
            raise ValueError(f"--out {path} is a directory; give a file name")
        if stat.S_ISSOCK(st.st_mode):
            raise ValueError(f"--out {path} is a socket; give a file name")
        return OutputTarget(path, None)  # a device or FIFO: written into, never replaced
    if _is_descriptor_link(path):
        return OutputTarget(path, None)  # /dev/stdout into a file: the caller's open file
    replaced = os.path.realpath(path)
    if st is not None:
        if not _writable(replaced, st):
            raise ValueError(f"--out {path} is read-only; it is not replaced")
        for name in inputs:
            if _same_file(st, name):
                raise ValueError(f"--out {path} is the same file as the input {name}")
    folder = os.path.dirname(replaced)
    if not os.path.isdir(folder):
        raise ValueError(f"--out {path}: the folder {folder} does not exist")
    if not os.access(folder, os.W_OK | os.X_OK):
        raise ValueError(f"--out {path}: the folder {folder} may not be written")
    if journal is not None and (
            os.path.realpath(journal) == replaced or (st is not None and _same_file(st, journal))):
        raise ValueError(f"--out {path} is the same file as the journal {journal}")
    return OutputTarget(path, replaced)


def check_journal(journal: str, inputs: Iterable[str] = ()) -> None:
    """Refuses a journal path that is a directory or the same file as an input."""
    try:
        st = os.stat(journal)
    except FileNotFoundError:
        return
    except OSError as e:
        raise ValueError(f"--journal {journal}: {e.strerror}") from None
    if stat.S_ISDIR(st.st_mode):
        raise ValueError(f"--journal {journal} is a directory; give a file name")
    if not stat.S_ISREG(st.st_mode):
        raise ValueError(f"--journal {journal} is not a regular file")
    for name in inputs:
        if _same_file(st, name):
            raise ValueError(f"--journal {journal} is the same file as the input {name}")


def _same_file(st: os.stat_result, other: str) -> bool:
    try:
        other_st = os.stat(other)
    except OSError:
        return False
    return (st.st_dev, st.st_ino) == (other_st.st_dev, other_st.st_ino)


def _writable(path: str, st: os.stat_result) -> bool:
    # No write bit for anyone is read-only even for root, as the user meant it.
    return bool(st.st_mode & 0o222) and os.access(path, os.W_OK)


def _is_descriptor_link(path: str) -> bool:
    # /dev/stdout, /dev/fd/N, /proc/self/fd/N: a file another process opened, not a name.
    return os.path.abspath(path).startswith(("/dev/stdout", "/dev/stderr", "/dev/fd/",
                                             "/proc/"))
