"""Where the table of a batch goes, decided before any test runs: the rules of every output
file the user names (nlgc._output_file), and the journal's."""

from __future__ import annotations

import os
import stat
from typing import Iterable

from .._output_file import OutputFile, output_file, same_file

OutputTarget = OutputFile


def output_target(path: str | None, inputs: Iterable[str] = (),
                  journal: str | None = None) -> OutputFile:
    """The target of ``--out PATH`` (None or "-": standard output). Raises ValueError, naming
    the path, for a directory, a file that may not be written, a missing folder, or a path
    that is the same file as one of ``inputs`` or as ``journal``."""
    return output_file(path, inputs, journal)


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
        if same_file(st, name):
            raise ValueError(f"--journal {journal} is the same file as the input {name}")
