"""both_directions reproduces the programs' report, digit for digit, on the example series."""

import shutil
import subprocess

import numpy as np
import pytest

import nlgc
from package_support import EXAMPLES, built

# Ordinary data: any warning of the module is a fault.
pytestmark = pytest.mark.filterwarnings("error")


def program_report(program: str, names: list[str], folder) -> str:
    """What the program prints on standard error (its report) for the files in folder."""
    for name in names:
        shutil.copy(EXAMPLES / name, folder / name)
    run = subprocess.run([str(built(f"app/{program}"))], input="\n".join(names) + "\n",
                         cwd=folder, capture_output=True, text=True, timeout=60, check=True)
    return run.stderr


@pytest.mark.parametrize("program, names", [
    ("nlgc", ["x.txt", "y.txt", "q.txt"]),
    ("nlgc_4vars", ["x.txt", "y.txt", "q.txt", "u.txt"]),
])
def test_both_directions_prints_the_programs_report(program, names, tmp_path):
    x, y, *conditioning = (np.loadtxt(EXAMPLES / name) for name in names)
    report = nlgc.both_directions(x, y, conditioning)
    # The programs name X and Y by their stems, Q and U as typed.
    lines = report.lines(["x", "y", *names[2:]])
    assert "\n".join(lines) + "\n" == program_report(program, names, tmp_path)
