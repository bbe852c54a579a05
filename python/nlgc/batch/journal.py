"""The journal of a batch: one line per finished test, appended and flushed as the test
completes, so that an interrupted batch can resume with what is missing.

The first line names the data (a digest of the table); each further line holds a test's key
and its row. A process killed while writing can leave a last line without its line end:
that line is dropped (cut from the file) when the journal is read again."""

from __future__ import annotations

import json
import os
import time

FORMAT = 1
_SYNC_INTERVAL = 1.0  # seconds between fsyncs: every line is flushed, the disk is synced less


def read_journal(path: str, fingerprint: str) -> dict[str, dict]:
    """The rows recorded in ``path`` by test key; {} when there is no journal. Drops a torn
    last line; refuses a journal written for other data or damaged before its end."""
    try:
        with open(path, "rb") as f:
            content = f.read()
    except FileNotFoundError:
        return {}
    lines = content.split(b"\n")
    torn = lines.pop()  # the text after the last line end: empty unless the write was cut
    records: dict[str, dict] = {}
    good_length = 0
    for number, line in enumerate(lines, 1):
        try:
            record = json.loads(line)
        except ValueError:
            record = None
        if number == 1:
            if not (isinstance(record, dict) and record.get("nlgc_batch_journal") == FORMAT):
                raise ValueError(f"{path} is not a batch journal")
            if record.get("data") != fingerprint:
                raise ValueError(f"{path} was written for other data; remove it to start "
                                 f"afresh, or give the data it was written for")
        elif not (isinstance(record, dict) and isinstance(record.get("key"), str)
                  and isinstance(record.get("row"), dict)):
            raise ValueError(f"{path}: line {number} is damaged")
        else:
            records[record["key"]] = record["row"]
        good_length += len(line) + 1
    if torn:
        with open(path, "r+b") as f:
            f.truncate(good_length)
    if not lines:  # nothing whole, not even the header: as if there were no journal
        os.unlink(path)
    return records


class JournalWriter:
    """Appends to a journal (created with its header when missing)."""

    def __init__(self, path: str, fingerprint: str, fresh: bool):
        self._file = open(path, "w" if fresh or not os.path.exists(path) else "a",
                          encoding="utf-8")
        if self._file.tell() == 0:
            self._file.write(json.dumps({"nlgc_batch_journal": FORMAT, "data": fingerprint})
                             + "\n")
            self._file.flush()
        self._synced = time.monotonic()

    def record(self, key: str, row: dict) -> None:
        self._file.write(json.dumps({"key": key, "row": row}, ensure_ascii=False) + "\n")
        self._file.flush()
        now = time.monotonic()
        if now - self._synced >= _SYNC_INTERVAL:
            os.fsync(self._file.fileno())
            self._synced = now

    def close(self) -> None:
        if not self._file.closed:
            self._file.flush()
            os.fsync(self._file.fileno())
            self._file.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
