"""Draws the pictures of docs/real_data.md and docs/network.md from the example series (examples/*.txt) with the
nlgc module as it is now, into docs/figures/*.png.

    PYTHONPATH=build/python python3 docs/figures/make_figures.py [OUTPUT_DIRECTORY]

The examples carry no dates; for the rolling picture they are given business days from
2001-01-01, and a few values are blanked out to show missing="drop" at work.
"""

import pathlib
import subprocess
import sys
import tempfile

import matplotlib
import numpy as np
import pandas

import nlgc

matplotlib.use("Agg")
HERE = pathlib.Path(__file__).resolve().parent
EXAMPLES = HERE.parent.parent / "examples"
DPI = 110


def example(name: str, index) -> pandas.Series:
    return pandas.Series(np.loadtxt(EXAMPLES / f"{name}.txt"), index=index, name=name)


def main(out: pathlib.Path) -> None:
    out.mkdir(parents=True, exist_ok=True)
    days = pandas.bdate_range("2001-01-01", periods=1000, name="date")
    x, y, q = (example(name, days) for name in ("x", "y", "q"))
    x.iloc[[100, 101, 480, 702]] = np.nan  # holidays, say

    frame = nlgc.rolling(x, y, [q], window=250, step=25, missing="drop",
                         pvalue=nlgc.Permutation(surrogates=99, seed=1))
    nlgc.plot.rolling(frame).savefig(out / "rolling.png", dpi=DPI)

    result = nlgc.test(x, y, [q], missing="drop", pvalue=nlgc.Permutation(surrogates=499, seed=1),
                       keep_surrogates=True)
    nlgc.plot.surrogates(result).savefig(out / "surrogates.png", dpi=DPI)

    network = nlgc.network(nlgc.example(as_frame=True))
    nlgc.plot.network(network).savefig(out / "network.png", dpi=DPI)

    with tempfile.TemporaryDirectory() as work:
        table = pathlib.Path(work) / "batch.csv"
        subprocess.run([sys.executable, "-m", "nlgc", "batch",
                        *(str(EXAMPLES / f"{name}.txt") for name in "xyqu"),
                        "--columns", "x,y,u", "--condition", "q", "--lags", "1,2",
                        "--out", str(table)], check=True, capture_output=True)
        subprocess.run([sys.executable, "-m", "nlgc", "plot", str(table),
                        "--out", str(out / "pvalue_matrix.png")], check=True)


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else HERE)
