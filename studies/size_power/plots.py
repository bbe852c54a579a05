"""The study's figures (matplotlib, PNG): the rejection rate at 5 % against N for every
process, the distribution of the p-values under every null against the uniform, and the
rejection rates with and without the data sharpening."""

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


def _figure(panels: int, width: float = 4.0, height: float = 3.2, most_columns: int = 4):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    columns = min(most_columns, panels)
    rows = math.ceil(panels / columns)
    figure, axes = plt.subplots(rows, columns, figsize=(width * columns, height * rows),
                                squeeze=False)
    for ax in axes.flat[panels:]:
        ax.set_visible(False)
    return plt, figure, list(axes.flat[:panels])


def _title(name: str) -> str:
    process = processes.process(name)
    return f"{process.label} ({process.hypothesis})"


# The null panels' axis: sizes around 5 %; a rate above the top is marked on the top edge.
NULL_AXIS_TOP = 0.15
NOMINAL = 0.05
# The bands of 5 % +- 2 standard errors, by replication count: the widest palest, drawn first.
BAND_COLOURS = ["#eeeeee", "#dadada", "#c6c6c6"]


def _x_edges(sizes) -> list[float]:
    """Where each N's stretch of a log axis begins and ends: half-way (geometrically) to the
    next N, a little beyond the outer ones."""
    return ([sizes[0] / 1.35] + [math.sqrt(a * b) for a, b in zip(sizes, sizes[1:])]
            + [sizes[-1] * 1.35])


def size_bands(rows, sizes) -> list[tuple[int, list[int]]]:
    """(R, the N where some rate of the panel is over R replications), the smallest R first."""
    counts = sorted(set(int(R) for R in rows["replications"]))
    return [(R, [N for N in sizes if ((rows["N"] == N) & (rows["replications"] == R)).any()])
            for R in counts]


def _draw_size_bands(ax, rows, sizes, handles) -> None:
    """5 % +- 2 standard errors of a rate of 5 % over R replications, sqrt(0.05 * 0.95 / R),
    at every N where a rate of the panel is over R replications."""
    from matplotlib.patches import Patch
    edges = _x_edges(sizes)
    bands = size_bands(rows, sizes)
    for (R, at), colour in zip(bands, BAND_COLOURS[-len(bands):] if len(bands) <= 3
                               else BAND_COLOURS * len(bands)):
        half = 2 * math.sqrt(NOMINAL * (1 - NOMINAL) / R)
        for N in at:
            i = sizes.index(N)
            ax.fill_between([edges[i], edges[i + 1]], NOMINAL - half, NOMINAL + half,
                            color=colour, linewidth=0, zorder=0)
        handles.setdefault(f"5 % ± 2 s.e., R = {R}", Patch(color=colour))


def plot_rejection_rates(summary, path: str) -> None:
    """Rejection rate at 5 % against N, one panel per process, every test with a 95 %
    Monte Carlo interval (1.96 standard errors); the nominal 5 % dotted. A null's panel has
    its own axis, 0 to 15 %, with the band of 5 % +- 2 standard errors for the replication
    counts of its rates; a rate above 15 % is a triangle on the top edge."""
    from matplotlib.lines import Line2D
    from matplotlib.ticker import PercentFormatter

    summary = summary[summary["sample"] == "all"]
    names = list(dict.fromkeys(summary["process"]))
    plt, figure, axes = _figure(len(names))
    sizes = sorted(set(int(N) for N in summary["N"]))
    edges = _x_edges(sizes)
    handles, bands = {}, {}
    clipped = False
    for ax, name in zip(axes, names):
        rows = summary[summary["process"] == name]
        null = processes.process(name).kind == processes.SIZE
        top = NULL_AXIS_TOP if null else 1.0
        if null:
            _draw_size_bands(ax, rows, sizes, bands)
        above = {N: [] for N in sizes}  # the colours of the rates above the axis, by N
        for column, label, colour, style in SERIES:
            points = rows[rows["pvalue"] == column].sort_values("N")
            if points.empty:
                continue
            handle = ax.errorbar(points["N"], points["reject_5pc"],
                                 yerr=1.96 * points["se_5pc"], color=colour, linestyle=style,
                                 marker="x" if style == "--" else "o", markersize=4,
                                 capsize=2, linewidth=1.2)
            handles.setdefault(label, handle)
            for N in points[points["reject_5pc"] > top]["N"]:
                above[int(N)].append(colour)
        for N, colours in above.items():
            # Side by side, so that every curve that leaves the axis shows its colour.
            for j, colour in enumerate(colours):
                clipped = True
                ax.plot([N * math.exp(0.045 * (j - (len(colours) - 1) / 2))], [top],
                        linestyle="", marker="^", markersize=5, color=colour, clip_on=False,
                        zorder=5)
        ax.axhline(NOMINAL, color="grey", linestyle=":", linewidth=1)
        ax.set_xscale("log")
        ax.set_xlim(edges[0], edges[-1])
        ax.set_xticks(sizes)
        ax.set_xticklabels([str(N) for N in sizes])
        ax.minorticks_off()
        if null:
            ax.set_ylim(-0.004, top)
            ax.set_yticks([0, 0.05, 0.10, 0.15])
        else:
            ax.set_ylim(-0.02, 1.02)
        ax.yaxis.set_major_formatter(PercentFormatter(1.0, decimals=0))
        ax.set_title(_title(name), fontsize=10, pad=9 if null else 6)
        ax.grid(alpha=0.3)
    _label_outer(axes, "N", "rejection rate at 5 %")
    if clipped:
        handles[f"above {100 * NULL_AXIS_TOP:.0f} % (null panels)"] = Line2D(
            [], [], color="black", marker="^", linestyle="")
    handles.update(sorted(bands.items(), key=lambda item: -int(item[0].rsplit(" ", 1)[1])))
    _finish(plt, figure, handles, path, legend_rows=math.ceil(len(handles) / 5))


def _label_outer(axes, xlabel: str, ylabel: str, most_columns: int = 4) -> None:
    """Axis labels on the left column and under the lowest panel of each column only."""
    columns = min(most_columns, len(axes))
    for i, ax in enumerate(axes):
        if i % columns == 0:
            ax.set_ylabel(ylabel)
        if i + columns >= len(axes):
            ax.set_xlabel(xlabel)


def _finish(plt, figure, handles, path: str, legend_rows: int | None = None) -> None:
    """One legend below the panels, then the PNG; legend_rows: the lines of legend to make
    room for (default: a share of the height that holds two on the study's figures)."""
    figure.legend(list(handles.values()), list(handles), loc="lower center",
                  ncol=min(5, len(handles)), frameon=False)
    bottom = 0.06
    if legend_rows is not None:
        bottom = (0.15 + 0.3 * legend_rows) / figure.get_size_inches()[1]
    figure.tight_layout(rect=(0, bottom, 1, 1))
    figure.savefig(path, dpi=90)
    plt.close(figure)


def distribution_size(replications) -> int:
    """The sample size of the p-value figure: of the sizes where the most nulls have
    permutation p-values, the largest; without any, the largest N."""
    nulls = replications[replications["kind"] == processes.SIZE]
    if "perm_p_T2_std" not in replications.columns or nulls["perm_p_T2_std"].isna().all():
        return int(replications["N"].max())
    with_permutation = nulls.dropna(subset=["perm_p_T2_std"])
    counts = with_permutation.groupby("N")["process"].nunique()
    return int(counts[counts == counts.max()].index.max())


def plot_pvalue_distributions(replications, path: str) -> int:
    """The empirical distribution function of each p-value under each null at one N (returned)
    against the uniform's diagonal; a curve above the diagonal rejects too often."""
    N = distribution_size(replications)
    nulls = replications[(replications["kind"] == processes.SIZE)
                         & (replications["N"] == N)]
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
        ax.set_title(_title(name), fontsize=10)
        ax.grid(alpha=0.3)
    _label_outer(axes, "p", "share of p-values <= p")
    figure.suptitle(f"N = {N}: " + _replication_counts(nulls), fontsize=11)
    _finish(plt, figure, handles, path)
    return N


def _replication_counts(rows) -> str:
    """How many replications of each process the curves have, asymptotic and permutation."""
    def counts(permutation: bool) -> str:
        found = sorted({int(rows[rows["process"] == name][column].notna().sum())
                        for column, _, _, style in SERIES if (style == "--") == permutation
                        and column in rows.columns for name in set(rows["process"])} - {0})
        return "–".join(str(R) for R in found[::max(1, len(found) - 1)])
    text = f"the asymptotic p-values and the F-test of {counts(False)} replications per process"
    permutation = counts(True)
    return text + (f", the permutation p-values (dashed) of {permutation}" if permutation
                   else "")


# The rows of the sharpening figure: each statistic and transform, asymptotic then permutation.
SHARPENING_ROWS = [(statistic, transform, permutation)
                   for permutation in (False, True)
                   for transform in ("standardise", "ranks")
                   for statistic in design.STATISTICS]
SIZE_COLOURS = ["tab:blue", "tab:red", "tab:green", "tab:purple"]


def plot_sharpening(summary, path: str) -> bool:
    """Where the test also ran without the data sharpening: for every process, each p-value's
    rejection rate at 5 % with the sharpening off (open circle) and on (filled), joined, one
    pair per N, with 95 % Monte Carlo intervals; the nominal 5 % dotted. False (and no
    figure) when the study has no such runs."""
    summary = summary[summary["sample"] == "all"]
    off = summary[summary["pvalue"].str.endswith("_nosharp")]
    if off.empty:
        return False
    names = list(dict.fromkeys(off["process"]))
    sizes = sorted(set(off["N"]))
    found = {(row.process, int(row.N), row.pvalue): row
             for row in summary.itertuples(index=False)}
    rows = [(s, t, p) for s, t, p in SHARPENING_ROWS
            if any((name, N, design.p_column(s, t, permutation=p, sharpening=False)) in found
                   for name in names for N in sizes)]
    plt, figure, axes = _figure(len(names), width=4.6, height=0.45 * len(rows) + 1.6,
                                most_columns=2)
    handles = {}
    step = 0.8 / max(1, len(sizes))
    for ax, name in zip(axes, names):
        for y, (statistic, transform, permutation) in enumerate(rows):
            for k, N in enumerate(sizes):
                pair = [found.get((name, N, design.p_column(
                    statistic, transform, permutation=permutation, sharpening=sharpening)))
                    for sharpening in (False, True)]
                if any(record is None for record in pair):
                    continue
                level = y + 0.4 - step * (k + 0.5)
                colour = SIZE_COLOURS[k % len(SIZE_COLOURS)]
                rates = [record.reject_5pc for record in pair]
                ax.plot(rates, [level, level], color=colour, linewidth=1, alpha=0.6)
                for record, filled in zip(pair, (False, True)):
                    handle = ax.errorbar(record.reject_5pc, level, xerr=1.96 * record.se_5pc,
                                         color=colour, marker="o", markersize=5, capsize=2,
                                         linewidth=1,
                                         markerfacecolor=colour if filled else "white")
                    if filled:
                        handles.setdefault(f"N = {N}", handle)
        ax.axvline(0.05, color="grey", linestyle=":", linewidth=1)
        ax.set_yticks(range(len(rows)))
        ax.set_yticklabels([f"{s} {design.TRANSFORM_TAGS[t]}{' perm.' if p else ''}"
                            for s, t, p in rows], fontsize=9)
        ax.set_ylim(len(rows) - 0.5, -0.5)
        ax.set_xlim(-0.02, 1.02)
        ax.set_title(_title(name), fontsize=10)
        ax.grid(axis="x", alpha=0.3)
    _label_outer(axes, "rejection rate at 5 %", "", most_columns=2)
    from matplotlib.lines import Line2D
    handles["sharpening off"] = Line2D([], [], color="black", marker="o", linestyle="",
                                       markerfacecolor="white")
    handles["sharpening on (default)"] = Line2D([], [], color="black", marker="o",
                                                linestyle="")
    _finish(plt, figure, handles, path)
    return True


# The persistence figure's methods: (method, label, colour, line style).
PERSISTENCE_SERIES = [
    ("F", "linear F-test", "black", "-"),
    ("asymptotic", "T2 standardise", "tab:blue", "-"),
    ("before", "T2 permutation, k = 5 nearest", "tab:blue", "--"),
    ("weighted_adaptive", "T2 permutation, weighted_adaptive (prototype)", "tab:purple", "--"),
    ("after", "T2 permutation, package default", "tab:red", "--"),
]


def plot_persistence(rates, path: str) -> None:
    """The persistence, proxy and switching classes: rejection rate at 5 % against N, one
    panel per class, for the methods of PERSISTENCE_SERIES with 95 % Monte Carlo intervals;
    drawn as plot_rejection_rates draws the published run (a null's axis 0 to 15 % with the
    band of 5 % +- 2 standard errors over 300 replications, a rate above it a triangle on the
    top edge). rates: one row per process, N and method with R, rate and se (shares)."""
    from matplotlib.lines import Line2D
    from matplotlib.patches import Patch
    from matplotlib.ticker import PercentFormatter

    names = list(dict.fromkeys(rates["process"]))
    plt, figure, axes = _figure(len(names), width=3.9, height=2.9, most_columns=5)
    sizes = sorted(set(int(N) for N in rates["N"]))
    edges = _x_edges(sizes)
    handles = {}
    clipped = False
    half = 2 * math.sqrt(NOMINAL * (1 - NOMINAL) / 300)
    for ax, name in zip(axes, names):
        rows = rates[rates["process"] == name]
        null = processes.process(name).kind == processes.SIZE
        top = NULL_AXIS_TOP if null else 1.0
        if null:
            ax.fill_between([edges[0], edges[-1]], NOMINAL - half, NOMINAL + half,
                            color=BAND_COLOURS[1], linewidth=0, zorder=0)
        above = {N: [] for N in sizes}
        for j, (method, label, colour, style) in enumerate(PERSISTENCE_SERIES):
            points = rows[rows["method"] == method].sort_values("N")
            if points.empty:
                continue
            # A small offset per method on the log axis, so that the intervals do not hide
            # one another.
            shift = math.exp(0.03 * (j - (len(PERSISTENCE_SERIES) - 1) / 2))
            inside = points["rate"] <= top
            handle = ax.errorbar(points["N"] * shift, points["rate"].clip(upper=top),
                                 yerr=(1.96 * points["se"]).where(inside, 0.0),
                                 color=colour, linestyle=style,
                                 marker="x" if style == "--" else "o", markersize=3.5,
                                 capsize=2, linewidth=1.1)
            handles.setdefault(label, handle)
            for N in points[points["rate"] > top]["N"]:
                above[int(N)].append(colour)
        for N, colours in above.items():
            for j, colour in enumerate(colours):
                clipped = True
                ax.plot([N * math.exp(0.05 * (j - (len(colours) - 1) / 2))], [top],
                        linestyle="", marker="^", markersize=5, color=colour, clip_on=False,
                        zorder=5)
        ax.axhline(NOMINAL, color="grey", linestyle=":", linewidth=1)
        ax.set_xscale("log")
        ax.set_xlim(edges[0], edges[-1])
        ax.set_xticks(sizes)
        ax.set_xticklabels([str(N) for N in sizes], fontsize=8)
        ax.minorticks_off()
        if null:
            ax.set_ylim(-0.004, top)
            ax.set_yticks([0, 0.05, 0.10, 0.15])
        else:
            ax.set_ylim(-0.02, 1.02)
        ax.yaxis.set_major_formatter(PercentFormatter(1.0, decimals=0))
        ax.set_title(_title(name), fontsize=8.5, pad=9 if null else 6)
        ax.grid(alpha=0.3)
    _label_outer(axes, "N", "rejection rate at 5 %", most_columns=5)
    if clipped:
        handles[f"above {100 * NULL_AXIS_TOP:.0f} % (null panels)"] = Line2D(
            [], [], color="black", marker="^", linestyle="")
    handles["5 % ± 2 s.e., R = 300"] = Patch(color=BAND_COLOURS[1])
    _finish(plt, figure, handles, path, legend_rows=math.ceil(len(handles) / 3))
