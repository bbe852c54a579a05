"""Draws the pictures of docs/real_data.md and docs/network.md from the example series
(examples/*.txt), and that of docs/discovery.md from tigramite's toy model of that page, with
the nlgc module as it is now, into docs/figures/*.png.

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


def discovery_graphs(path: pathlib.Path) -> None:
    """The graphs PCMCI recovers on docs/discovery.md's toy model with this test and with
    tigramite's partial correlation, side by side."""
    import matplotlib.pyplot as plt
    from tigramite import data_processing as pp
    from tigramite import plotting as tp
    from tigramite.independence_tests.parcorr import ParCorr
    from tigramite.pcmci import PCMCI
    from tigramite.toymodels import structural_causal_processes as toys

    import nlgc.tigramite

    def linear(v):
        return v

    def square(v):
        return v ** 2

    links = {0: [((0, -1), 0.5, linear)],
             1: [((1, -1), 0.4, linear), ((0, -1), 0.8, square)],
             2: [((2, -1), 0.4, linear), ((1, -1), 0.6, linear)]}
    data, _ = toys.structural_causal_process(links, T=300, seed=0)
    names = ["s0", "s1", "s2"]
    frame = pp.DataFrame(data, var_names=names)
    fig, axes = plt.subplots(1, 2, figsize=(10, 4.2))
    tests = [("nlgc.tigramite.KernelGranger", nlgc.tigramite.KernelGranger(), "T2_z"),
             ("ParCorr (linear)", ParCorr(), "partial correlation")]
    for ax, (title, test, label) in zip(axes, tests):
        found = PCMCI(dataframe=frame, cond_ind_test=test).run_pcmci(
            tau_min=1, tau_max=2, pc_alpha=0.05, alpha_level=0.01)
        strongest = float(np.abs(found["val_matrix"][found["graph"] != ""]).max())
        tp.plot_time_series_graph(graph=found["graph"], val_matrix=found["val_matrix"],
                                  var_names=names, fig_ax=(fig, ax), link_colorbar_label=label,
                                  vmin_edges=0, vmax_edges=strongest, cmap_edges="OrRd",
                                  edge_ticks=float(f"{strongest / 3:.1g}"))
        ax.set_title(title, pad=22)
    fig.savefig(path, dpi=DPI, bbox_inches="tight")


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

    discovery_graphs(out / "discovery_graphs.png")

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
