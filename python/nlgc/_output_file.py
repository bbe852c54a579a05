"""Files that a user names for output (``--out`` of the batch and plot commands, the tables of
the study), checked before any work and written so that nothing but that file changes.

A regular file, new or old, is replaced whole once its content is complete on disk (a symlink
is followed and its target replaced, the link kept; the replaced file keeps its permissions).
Standard output ("-"), a character device and a FIFO are streams: written into, never
renamed over, so /dev/null stays /dev/null and a FIFO's reader gets the bytes. A directory, a
socket, a read-only file, a missing or unwritable folder and a path that is the same file as
one of the inputs are refused, naming the path."""

from __future__ import annotations

import contextlib
import dataclasses
import os
import stat
import sys
import tempfile
from typing import IO, Any, Iterable, Iterator


@dataclasses.dataclass(frozen=True)
class OutputFile:
    path: str | None  # as given; None: standard output
    replaced: str | None  # the regular file that is replaced (symlinks followed); None: a stream

    @property
    def is_stream(self) -> bool:
        return self.replaced is None

    @property
    def is_standard_output(self) -> bool:
        return self.path is None

    @contextlib.contextmanager
    def open(self, binary: bool = False) -> Iterator[IO[Any]]:
        """The file to write into: standard output, the stream itself, or a temporary file
        beside the one replaced, which replaces it when the block ends without an exception
        and is removed otherwise (Ctrl-C included)."""
        if self.path is None:
            sys.stdout.flush()
            stream: IO[Any] = sys.stdout.buffer if binary else sys.stdout
            yield stream
            stream.flush()
        elif self.replaced is None:
            with open(self.path, "wb") if binary else open(
                    self.path, "w", encoding="utf-8", newline="") as f:
                yield f
        else:
            with replacing(self.replaced, binary) as f:
                yield f

    def write(self, text: str | Iterable[str]) -> None:
        """Writes the text, given whole or in pieces."""
        with self.open() as f:
            for piece in [text] if isinstance(text, str) else text:
                f.write(piece)


def output_file(path: str | None, inputs: Iterable[str] = (), journal: str | None = None,
                option: str = "--out") -> OutputFile:
    """The output named ``path`` (None or "-": standard output). Raises ValueError, one line
    that starts with ``option`` and the path, for a directory, a socket, a file that may not
    be written, a missing or unwritable folder, or a path that is the same file as one of
    ``inputs`` or as ``journal``."""
    if path is None or path == "-":
        return OutputFile(None, None)
    named = f"{option} {path}"
    try:
        st: os.stat_result | None = os.stat(path)
    except FileNotFoundError:
        st = None
    except OSError as e:
        raise ValueError(f"{named}: {e.strerror}") from None
    if st is not None and not stat.S_ISREG(st.st_mode):
        if stat.S_ISDIR(st.st_mode):
            raise ValueError(f"{named} is a directory; give a file name")
        if stat.S_ISSOCK(st.st_mode):
            raise ValueError(f"{named} is a socket; give a file name")
        if not os.access(path, os.W_OK):
            raise ValueError(f"{named} may not be written")
        return OutputFile(path, None)  # a device or FIFO: written into, never replaced
    if _is_descriptor_link(path):
        return OutputFile(path, None)  # /dev/stdout into a file: the caller's open file
    replaced = os.path.realpath(path)
    if st is not None:
        if not _writable(replaced, st):
            raise ValueError(f"{named} is read-only; it is not replaced")
        for name in inputs:
            if same_file(st, name):
                raise ValueError(f"{named} is the same file as the input {name}")
    folder = os.path.dirname(replaced)
    if not os.path.isdir(folder):
        raise ValueError(f"{named}: the folder {folder} does not exist")
    if not os.access(folder, os.W_OK | os.X_OK):
        raise ValueError(f"{named}: the folder {folder} may not be written")
    if journal is not None and (
            os.path.realpath(journal) == replaced or (st is not None and same_file(st, journal))):
        raise ValueError(f"{named} is the same file as the journal {journal}")
    return OutputFile(path, replaced)


@contextlib.contextmanager
def replacing(path: str, binary: bool = False) -> Iterator[IO[Any]]:
    """A new file that replaces the regular file ``path`` once the block has written it whole
    (flushed to disk): a reader sees the old file or the new one, never a torn one. On any
    exception, KeyboardInterrupt included, the temporary file is removed and ``path`` is left
    as it was."""
    directory = os.path.dirname(os.path.abspath(path))
    try:
        mode = stat.S_IMODE(os.stat(path).st_mode)
    except OSError:
        mode = 0o666 & ~_umask()
    descriptor, temporary = tempfile.mkstemp(prefix=f".{os.path.basename(path)}.",
                                             suffix=".tmp", dir=directory)
    try:
        os.fchmod(descriptor, mode)  # mkstemp's 0600, else, would become the file's
        with os.fdopen(descriptor, "wb") if binary else os.fdopen(
                descriptor, "w", encoding="utf-8", newline="") as f:
            yield f
            f.flush()
            os.fsync(f.fileno())
        os.replace(temporary, path)
    except BaseException:
        with contextlib.suppress(OSError):
            os.unlink(temporary)
        raise


def write_atomically(path: str, text: str | Iterable[str]) -> None:
    """Replaces ``path`` with ``text`` (whole or in pieces) only once the text is whole on
    disk (see replacing)."""
    with replacing(path) as f:
        for piece in [text] if isinstance(text, str) else text:
            f.write(piece)


def same_file(st: os.stat_result, other: str) -> bool:
    """Whether ``other`` is the file of ``st`` (device and inode), hard links included."""
    try:
        other_st = os.stat(other)
    except OSError:
        return False
    return (st.st_dev, st.st_ino) == (other_st.st_dev, other_st.st_ino)


def _writable(path: str, st: os.stat_result) -> bool:
    # No write bit for anyone is read-only even for root, as the user meant it.
    return bool(st.st_mode & 0o222) and os.access(path, os.W_OK)


def _umask() -> int:
    # Read, not set and reset: setting it would race with files other threads create.
    try:
        with open("/proc/self/status", encoding="ascii") as f:
            for line in f:
                if line.startswith("Umask:"):
                    return int(line.split()[1], 8)
    except (OSError, ValueError, IndexError):
        pass
    return 0o022


def _is_descriptor_link(path: str) -> bool:
    # /dev/stdout, /dev/fd/N, /proc/self/fd/N: a file another process opened, not a name.
    return os.path.abspath(path).startswith(("/dev/stdout", "/dev/stderr", "/dev/fd/",
                                             "/proc/"))
