"""What the batch tests share: the library (the compiled nlgc module when it is importable,
else the stand-in of fake_nlgc; NLGC_BATCH_FAKE=1 forces the stand-in), a small generated
table, and runners for the command line in a subprocess."""

from __future__ import annotations

import json
import os
import subprocess
import sys
import time

import numpy as np
import pandas as pd
import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON_DIR = os.path.dirname(os.path.dirname(HERE))
PYTHON = sys.executable  # subprocesses import the same nlgc as the tests
sys.path.insert(0, HERE)


def _use_fake() -> bool:
    """The compiled module when ``import nlgc`` finds it (installed, or a build tree's python/
    folder on PYTHONPATH), else the stand-in over this source tree."""
    forced = os.environ.get("NLGC_BATCH_FAKE")
    if forced in ("0", "1"):
        return forced == "1"
    try:
        import nlgc
    except ImportError:
        return True
    return not hasattr(nlgc, "test")


USE_FAKE = _use_fake()
if USE_FAKE:
    os.environ["NLGC_BATCH_FAKE"] = "1"
    import fake_nlgc
    fake_nlgc.install()
else:
    os.environ["NLGC_BATCH_FAKE"] = "0"
    import nlgc.batch  # noqa: F401  (the package under test, beside the compiled module)


def _permutation_available() -> bool:
    import nlgc
    values = np.random.default_rng(0).standard_normal((3, 30))
    try:
        nlgc.test(values[0], values[1], [values[2]], pvalue=nlgc.Permutation(1))
    except ValueError as e:
        if "not available" in str(e):
            return False
        raise
    return True


PERMUTATION = _permutation_available()
needs_permutation = pytest.mark.skipif(
    not PERMUTATION, reason="this build of the library has no permutation surrogates")


def subprocess_env(**extra) -> dict:
    """The environment of a subprocess that runs the batch: this tree first on the path."""
    env = dict(os.environ)
    # The stand-in's processes find nlgc.batch in this source tree (see fake_nlgc.install).
    env["PYTHONPATH"] = os.pathsep.join(
        [HERE] + ([env["PYTHONPATH"]] if env.get("PYTHONPATH") else []))
    env.update({key: str(value) for key, value in extra.items()})
    return env


def module_command(*args) -> list[str]:
    """``python3 -m nlgc ARGS``; with the stand-in, the same entry run over it."""
    if USE_FAKE:
        return [PYTHON, "-c", "import fake_nlgc, runpy; runpy.run_module('nlgc', "
                "run_name='__main__')", *map(str, args)]
    return [PYTHON, "-m", "nlgc", *map(str, args)]


def cli_command(*args) -> list[str]:
    return [PYTHON, os.path.join(HERE, "run_cli.py"), *map(str, args)]


def run_cli(*args, timeout=120, env=None, **kwargs) -> subprocess.CompletedProcess:
    return subprocess.run(cli_command(*args), capture_output=True, text=True, timeout=timeout,
                          env=env or subprocess_env(), **kwargs)


def generated_frame(N: int = 150, seed: int = 1) -> pd.DataFrame:
    """Four series: a drives b nonlinearly, c drives both, d is apart."""
    rng = np.random.default_rng(seed)
    e = rng.standard_normal((N, 4))
    a, b, c, d = (np.zeros(N) for _ in range(4))
    for t in range(1, N):
        c[t] = 0.5 * c[t - 1] + e[t, 2]
        a[t] = 0.4 * a[t - 1] + 0.3 * c[t - 1] + e[t, 0]
        b[t] = 0.3 * b[t - 1] + 0.4 * a[t - 1] ** 2 + 0.3 * c[t - 1] + e[t, 1]
        d[t] = 0.6 * d[t - 1] + e[t, 3]
    return pd.DataFrame({"a": a, "b": b, "c": c, "d": d})


def write_csv(frame: pd.DataFrame, path) -> str:
    with open(path, "w") as f:
        f.write(",".join(frame.columns) + "\n")
        for values in frame.itertuples(index=False):
            f.write(",".join(repr(float(v)) for v in values) + "\n")
    return str(path)


def journal_records(path):
    with open(path) as f:
        return [json.loads(line) for line in f][1:]


def wait_for_records(journal, count, process, limit=60):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        assert process.poll() is None, "the batch ended before it could be stopped"
        if os.path.exists(journal):
            with open(journal, "rb") as f:
                if f.read().count(b"\n") >= count + 1:  # the header line, then the records
                    return
        time.sleep(0.002)
    raise AssertionError(f"no {count} records in {journal} within {limit} s")
