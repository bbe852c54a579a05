"""Runs ``python3 -m nlgc batch`` in a subprocess of the tests, with the stand-in library
when the tests use it (NLGC_BATCH_FAKE=1)."""

import os
import sys

if os.environ.get("NLGC_BATCH_FAKE") == "1":
    import fake_nlgc  # noqa: F401  (installs itself)

from nlgc.batch.cli import main

sys.exit(main(sys.argv[1:]))
