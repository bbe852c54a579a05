"""The study's two figures (matplotlib, PNG): the rejection rate at 5 % against N for every
process, and the distribution of the p-values under every null against the uniform."""

from __future__ import annotations

import math

import numpy as np

from . import design, processes

# (p-value column, label, colour, line style): the F-test, then each statistic and transform,
# asymptotic (solid) and permutation (dashed).
SERIES = [("p_F", "linear F-test", "black", "-")] + [
    (design.p_column(statistic, transform, permutation=permutation),
     f"{statistic} {transform}{' permutation' if permutation else ''}", colour,
     "--" if permutation else "-")
    for permutation in (False, True)
    for (statistic, transform), colour in zip(
        [("T2", "standardise"), ("HJ", "standardise"), ("T2", "ranks"), ("HJ", "ranks")],
        ["tab:blue", "tab:orange", "tab:green", "tab:red"])]


def _figure(panels: int, width: float = 4.0, height: float = 3.2):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    columns = min(4, panels)
    rows = math.ceil(panels / columns)
    figure, axes = plt.subplots(rows, columns, figsize=(width * columns, height * rows),
                                squeeze=False)
    for ax in axes.flat[panels:]:
        ax.set_visible(False)
    return plt, figure, list(axes.flat[:panels])


def _title(name: str) -> str:
    process = processes.process(name)
    return f"{process.label} ({process.kind})"


def plot_rejection_rates(summary, path: str) -> None:
    """Rejection rate at 5 % against N, one panel per process, every test with a 95 %
    Monte Carlo interval (1.96 standard errors); the nominal 5 % dotted."""
    summary = summary[summary["sample"] == "all"]
    names = list(dict.fromkeys(summary["process"]))
    plt, figure, axes = _figure(len(names))
    sizes = sorted(set(summary["N"]))
    handles = {}
    for ax, name in zip(axes, names):
        rows = summary[summary["process"] == name]
        for column, label, colour, style in SERIES:
            points = rows[rows["pvalue"] == column].sort_values("N")
            if points.empty:
                continue
            handle = ax.errorbar(points["N"], points["reject_5pc"],
                                 yerr=1.96 * points["se_5pc"], color=colour, linestyle=style,
                                 marker="x" if style == "--" else "o", markersize=4,
                                 capsize=2, linewidth=1.2)
            handles.setdefault(label, handle)
        ax.axhline(0.05, color="grey", linestyle=":", linewidth=1)
        ax.set_xscale("log")
        ax.set_xticks(sizes)
        ax.set_xticklabels([str(N) for N in sizes])
        ax.minorticks_off()
        ax.set_ylim(-0.02, 1.02)
        ax.set_title(_title(name), fontsize=10)
        ax.set_xlabel("N")
        ax.set_ylabel("rejection rate at 5 %")
        ax.grid(alpha=0.3)
    _finish(plt, figure, handles, path)


def _finish(plt, figure, handles, path: str) -> None:
    """One legend below the panels, then the PNG."""
    figure.legend(list(handles.values()), list(handles), loc="lower center",
                  ncol=min(5, len(handles)), frameon=False)
    figure.tight_layout(rect=(0, 0.06, 1, 1))
    figure.savefig(path, dpi=90)
    plt.close(figure)


def distribution_size(replications) -> int:
    """The sample size of the p-value figure: the largest N with permutation p-values, else
    the largest N."""
    with_permutation = replications.dropna(subset=["perm_p_T2_std"]) \
        if "perm_p_T2_std" in replications.columns else replications.iloc[:0]
    sizes = with_permutation["N"] if not with_permutation.empty else replications["N"]
    return int(sizes.max())


def plot_pvalue_distributions(replications, path: str) -> int:
    """The empirical distribution function of each p-value under each null at one N (returned)
    against the uniform's diagonal; a curve above the diagonal rejects too often."""
    N = distribution_size(replications)
    nulls = replications[(replications["kind"] == "null") & (replications["N"] == N)]
    names = list(dict.fromkeys(nulls["process"]))
    if not names:
        return N
    plt, figure, axes = _figure(len(names), height=3.6)
    handles = {}
    for ax, name in zip(axes, names):
        rows = nulls[nulls["process"] == name]
        ax.plot([0, 1], [0, 1], color="grey", linestyle=":", linewidth=1)
        for column, label, colour, style in SERIES:
            if column not in rows.columns:
                continue
            values = np.sort(rows[column].dropna().to_numpy(dtype=float))
            if values.size == 0:
                continue
            (handle,) = ax.step(np.concatenate([[0.0], values, [1.0]]),
                                np.concatenate([[0.0], np.arange(1, values.size + 1)
                                                / values.size, [1.0]]),
                                where="post", color=colour, linestyle=style, linewidth=1.2)
            handles.setdefault(label, handle)
        ax.set_xlim(0, 1)
        ax.set_ylim(0, 1)
        ax.set_aspect("equal")
        ax.set_title(f"{_title(name)}, N = {N}", fontsize=10)
        ax.set_xlabel("p")
        ax.set_ylabel("share of p-values <= p")
        ax.grid(alpha=0.3)
    _finish(plt, figure, handles, path)
    return N
