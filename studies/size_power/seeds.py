"""One seed per replication, from the study's seed, the process, N and the replication's
number: the first 63 bits of SHA-256 of the text "study seed/process/N/replication". The
seed is written in the replication's row, and it alone (with the process and N) regenerates
that replication's series and surrogates. 63 bits keep it a non-negative int64 everywhere."""

from __future__ import annotations

import hashlib


def replication_seed(study_seed: int, process: str, N: int, replication: int) -> int:
    text = f"{study_seed}/{process}/{N}/{replication}".encode()
    return int.from_bytes(hashlib.sha256(text).digest()[:8], "big") >> 1
