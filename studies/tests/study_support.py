"""What the study's tests share: the repository on sys.path (so that ``studies`` imports
wherever pytest runs), the study's command in a subprocess, and the arguments of one small
study (a common-driver null and the nonlinear alternative at N = 200).

The tests use the nlgc module that the interpreter imports: installed, or a build tree's
copy with PYTHONPATH=<build>/python."""

from __future__ import annotations

import os
import pathlib
import subprocess
import sys

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
if str(REPOSITORY) not in sys.path:
    sys.path.insert(0, str(REPOSITORY))

PYTHON = sys.executable  # subprocesses import the same nlgc as the tests

# The CI study: a few dozen replications of one null and the nonlinear alternative, each with
# permutation p-values, and the other bandwidths and the test without sharpening on the null,
# the first PANEL_PERMUTATION of them with permutation p-values too.
PANEL_PERMUTATION = 20
SMALL_STUDY = ["--processes", "common_driver_0.8,nonlinear_causality", "--sizes", "200",
               "--replications", "40", "--alternative-replications", "40",
               "--permutation-processes", "common_driver_0.8,nonlinear_causality",
               "--permutation-replications", "40", "--bandwidth-processes", "common_driver_0.8",
               "--bandwidth-sizes", "200", "--sharpening-processes", "common_driver_0.8",
               "--sharpening-sizes", "200", "--panel-permutation-sizes", "200",
               "--panel-permutation-replications", str(PANEL_PERMUTATION), "--seed", "7"]


def study_command(*args) -> list[str]:
    return [PYTHON, "-m", "studies.size_power", *args]


def subprocess_env() -> dict:
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(
        [str(REPOSITORY)] + [p for p in env.get("PYTHONPATH", "").split(os.pathsep) if p])
    env.setdefault("OMP_WAIT_POLICY", "passive")
    return env


def run_study(*args, timeout: float = 300) -> subprocess.CompletedProcess:
    return subprocess.run(study_command(*args), env=subprocess_env(), cwd=REPOSITORY,
                          capture_output=True, text=True, timeout=timeout)

