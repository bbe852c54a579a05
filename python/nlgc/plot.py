"""Pictures of the answers, with matplotlib (imported when a function is called); each
function draws into a new Figure and returns it.

    frame = nlgc.rolling(x, y, [q], window=250, step=10)
    nlgc.plot.rolling(frame).savefig("rolling.png")
    nlgc.plot.rolling(pandas.read_csv("windows.csv"))   # one test of a batch with --window
    nlgc.plot.pvalue_matrix(pandas.read_csv("results.csv"))   # a batch table
    r = nlgc.test(x, y, [q], pvalue="permutation", keep_surrogates=True)
    nlgc.plot.surrogates(r)
    nlgc.plot.network(nlgc.network(frame_of_series))   # the graph of every ordered pair

From the command line: python3 -m nlgc plot results.csv --out matrix.png
"""

from __future__ import annotations

import math
from typing import Any, Optional

import numpy as np

_STATISTICS = ("T2", "HJ")
_COLOURS = {"T2": "tab:blue", "HJ": "tab:orange"}


def _pyplot() -> Any:
    from ._extras import require
    require("nlgc.plot", ["matplotlib"])
    import matplotlib
    import matplotlib.figure
    return matplotlib


def _figure(width: float, height: float) -> Any:
    # A Figure of its own, not pyplot's: nothing is shown or kept open behind the caller's back.
    matplotlib = _pyplot()
    return matplotlib.figure.Figure(figsize=(width, height), layout="constrained")


def _level(alpha: Any, name: str = "alpha") -> float:
    """``alpha`` as a float, refused unless a number strictly between 0 and 1."""
    if isinstance(alpha, (bool, np.bool_)) or not isinstance(alpha, (int, float, np.integer,
                                                                      np.floating)):
        raise TypeError(f"{name} must be a number between 0 and 1, not {type(alpha).__name__}")
    value = float(alpha)
    if not 0 < value < 1:  # NaN included
        raise ValueError(f"{name} must lie between 0 and 1 (both excluded), not {value:g}")
    return value


def _data_frame(frame: Any, name: str, what: str) -> None:
    try:
        import pandas
        is_frame = isinstance(frame, pandas.DataFrame)
    except ImportError:  # without pandas nothing is a DataFrame
        is_frame = False
    if not is_frame:
        raise TypeError(f"{name} must be a pandas DataFrame ({what}), not {type(frame).__name__}")


def _has(frame: Any, column: str) -> bool:
    return column in frame.columns and frame[column].notna().any()


def rolling(frame: Any, *, alpha: float = 0.05, title: Optional[str] = None) -> Any:
    """The p-values of a rolling run over time: p_T2 and p_HJ on a log scale, the permutation
    p-values (dashed) where the run has them with their floor 1/(B + 1) (a grey line), and a
    line at alpha.

    Args:
        frame: nlgc.rolling's DataFrame; a batch table with windows (one test's rows) is drawn
            as well: it is read through nlgc.batch.rolling_frame.
        alpha: the level at which the line is drawn, between 0 and 1.
        title: the title of the picture (None: one made from the test).

    Returns:
        matplotlib.figure.Figure: one Axes.

    Raises:
        TypeError: for a frame that is not a DataFrame, or an alpha that is not a number.
        ValueError: for an alpha outside (0, 1), and for a table without windows (a batch
            run without --window: its rows are different tests) or of several tests.
    """
    _data_frame(frame, "frame", "nlgc.rolling's, or one test's rows of a batch table with windows")
    alpha = _level(alpha)
    if "end" in frame.columns and "start" in frame.columns:
        from .batch.rolling_frame import rolling_frame
        frame = rolling_frame(frame)
    elif "start" not in frame.columns and frame.index.name != "end":
        # A batch table without windows: its rows are different tests, not one over time.
        raise ValueError("the frame has no windows (no start and end): draw nlgc.rolling's "
                         "frame or a batch table run with --window; a table of tests is "
                         "drawn by nlgc.plot.pvalue_matrix")
    figure = _figure(9, 4)
    axes = figure.add_subplot()
    where = frame.index
    floor = 1.0
    for statistic in _STATISTICS:
        for column, style, label in ((f"p_{statistic}", "-o", f"{statistic}, asymptotic"),
                                     (f"perm_p_{statistic}", "--s" if statistic == "T2" else
                                      ":^", f"{statistic}, permutation")):
            if not _has(frame, column):
                continue
            values = frame[column].astype(float).to_numpy()
            positive = values[values > 0]
            if positive.size:
                floor = min(floor, float(np.nanmin(positive)))
            axes.plot(where, np.clip(values, 1e-300, None), style, color=_COLOURS[statistic],
                      label=label, linewidth=1.4, markersize=3 if len(frame) < 60 else 0)
    axes.axhline(alpha, color="tab:red", linewidth=1.2, linestyle="-.",
                 label=f"{alpha:g} level")
    for B in _surrogate_counts(frame):
        # A permutation p-value is never below 1/(B + 1): the curves on this line say "at
        # least this significant", not "this p-value".
        axes.axhline(1 / (B + 1), color="0.55", linewidth=3, alpha=0.45, zorder=1,
                     label=f"permutation floor\n1/(B + 1) = {1 / (B + 1):.3g}, B = {B}")
    axes.set_yscale("log")
    axes.set_ylim(min(floor, alpha) / 3, 1.5)
    axes.set_ylabel("p-value (log scale)")
    axes.set_xlabel(f"last observation of the window ({where.name})" if where.name
                    else "last observation of the window")
    if len(frame):
        first = frame.iloc[0]
        given = ", ".join(first["conditioning"]) if len(first["conditioning"]) else ""
        default = f"{first['cause']} \u2192 {first['effect']}" + (f" given {given}" if given else "")
        low, high = int(frame["n"].min()), int(frame["n"].max())
        observations = f"n = {low}" if low == high else f"n = {low} to {high}"
        axes.set_title(title if title is not None else
                       f"{default}: {len(frame)} rolling windows, {observations} observations each")
    axes.grid(True, which="major", alpha=0.3)
    axes.legend(loc="upper left", bbox_to_anchor=(1.01, 1.0), fontsize="small")
    for label in axes.get_xticklabels():
        label.set_rotation(30)
        label.set_horizontalalignment("right")
    return figure


def _surrogate_counts(frame: Any) -> list[int]:
    """The surrogate counts B of the windows that have permutation p-values, each once."""
    if "perm_surrogates" not in frame.columns or not _has(frame, "perm_p_T2"):
        return []
    values = frame.loc[frame["perm_p_T2"].notna(), "perm_surrogates"].dropna().astype(float)
    return sorted({int(B) for B in values if B > 0})


def _pvalue_column(table: Any, statistic: str, pvalue: Optional[str],
                   adjusted: Optional[str]) -> str:
    permutation = f"perm_p_{statistic}"
    if pvalue is None:
        pvalue = "permutation" if _has(table, permutation) else "asymptotic"
    if pvalue not in ("asymptotic", "permutation"):
        raise ValueError(f"pvalue must be 'asymptotic', 'permutation' or None, not {pvalue!r}")
    column = permutation if pvalue == "permutation" else f"p_{statistic}"
    if adjusted is not None:
        if adjusted not in ("bh", "holm"):
            raise ValueError(f"adjusted must be 'bh', 'holm' or None, not {adjusted!r}")
        column += f"_{adjusted}"
    if column not in table.columns:
        raise ValueError(f"the table has no column {column!r}")
    return column


def _lag_text(lags: tuple[object, ...]) -> str:
    cause, effect, conditioning = lags
    text = f"lags cause={cause}, effect={effect}"
    return text + (f", conditioning={conditioning}" if conditioning not in ("", None) and
                   not (isinstance(conditioning, float) and math.isnan(conditioning)) else "")


def pvalue_matrix(table: Any, *, adjusted: Optional[str] = "bh", pvalue: Optional[str] = None,
                  alpha: float = 0.05, title: Optional[str] = None) -> Any:
    """The p-values of a batch over many series as cause x effect matrices, one panel per
    statistic and lag combination; cells below alpha are marked with a star and a frame.

    Args:
        table: the batch's table as a pandas DataFrame, e.g. ``pandas.read_csv`` of the
            output. Each (cause, effect) pair must have one row per panel: filter the table
            first (e.g. by conditioning, transform or window) if not.
        adjusted: "bh" (the default: Benjamini-Hochberg over the batch), "holm", or None for
            the unadjusted p-values.
        pvalue: "asymptotic", "permutation", or None (the default: the permutation p-values
            when the table has them).
        alpha: the level below which a cell is marked, between 0 and 1.
        title: the title of the picture (None: the conditioning series, when every row has
            the same).

    Returns:
        matplotlib.figure.Figure: one Axes per panel, titled by its statistic and, below,
        its lags (e.g. "lags cause=1, effect=1").

    Raises:
        TypeError: for a table that is not a DataFrame, or an alpha that is not a number.
        ValueError: for an alpha outside (0, 1), an empty table, a missing p-value column,
            or several rows of one pair in a panel.
    """
    _data_frame(table, "table", "a batch table, e.g. pandas.read_csv of its output")
    alpha = _level(alpha)
    matplotlib = _pyplot()
    from matplotlib.colors import LogNorm

    if len(table) == 0:
        raise ValueError("the table has no rows")
    names = list(dict.fromkeys(list(table["cause"]) + list(table["effect"])))
    lag_columns = [c for c in ("lag_cause", "lag_effect", "lag_conditioning") if c in table.columns]
    groups = list(table.groupby(lag_columns, sort=True, dropna=False)) if lag_columns else [((), table)]
    panels = [(statistic, key, rows) for key, rows in groups for statistic in _STATISTICS]
    # A line per lag combination, a column per statistic.
    columns = len(_STATISTICS)
    lines = math.ceil(len(panels) / columns)
    size = max(2.8, 0.55 * len(names) + 1.4)
    figure = _figure(size * columns + 1.2, size * lines + 0.6)
    grid = figure.subplots(lines, columns, squeeze=False)
    norm = LogNorm(vmin=1e-4, vmax=1.0)
    cmap = matplotlib.colormaps["viridis_r"].with_extremes(bad="0.88", under="#fde725")
    image = None
    for axes, (statistic, key, rows) in zip(grid.flat, panels):
        column = _pvalue_column(table, statistic, pvalue, adjusted)
        matrix = np.full((len(names), len(names)), np.nan)
        duplicated = rows.duplicated(["cause", "effect"])
        if duplicated.any():
            pair = rows[duplicated].iloc[0]
            raise ValueError(
                f"the table has several rows for {pair['cause']} -> {pair['effect']} with the "
                "same lags; select one (by conditioning, transform, bandwidth or window) first")
        for _, row in rows.iterrows():
            value = row[column]
            if value is not None and not (isinstance(value, float) and math.isnan(value)):
                matrix[names.index(row["cause"]), names.index(row["effect"])] = float(value)
        image = axes.imshow(np.clip(matrix, 1e-4, 1.0), norm=norm, cmap=cmap)
        for (i, j), value in np.ndenumerate(matrix):
            if math.isnan(value):
                continue
            significant = value < alpha
            text = f"{value:.2g}" if value >= 0.001 else f"{value:.0e}"
            axes.text(j, i, text + ("*" if significant else ""), ha="center", va="center",
                      fontsize=8, color="black" if value < 0.01 else "white",
                      fontweight="bold" if significant else "normal")
            if significant:
                axes.add_patch(matplotlib.patches.Rectangle(
                    (j - 0.5, i - 0.5), 1, 1, fill=False, edgecolor="tab:red", linewidth=2))
        axes.set_xticks(range(len(names)), names, rotation=45, ha="right")
        axes.set_yticks(range(len(names)), names)
        axes.set_xlabel("effect")
        axes.set_ylabel("cause")
        lag_key = key if isinstance(key, tuple) else (key,)
        axes.set_title(f"{statistic}\n{_lag_text(lag_key)}" if len(lag_key) == 3 else statistic,
                       fontsize="medium")
    for axes in list(grid.flat)[len(panels):]:
        axes.set_visible(False)
    label = {"bh": "Benjamini-Hochberg adjusted p-value", "holm": "Holm adjusted p-value",
             None: "p-value"}[adjusted]
    figure.colorbar(image, ax=grid, shrink=0.8, label=f"{label} (* below {alpha:g})")
    if title is None and "conditioning" in table.columns:
        given = {str(c) for c in table["conditioning"].fillna("")}
        if len(given) == 1:
            (only,) = given
            title = ("given " + only.replace(";", ", ")) if only else "without conditioning series"
    if title:
        figure.suptitle(title)
    return figure


def network(result: Any, *, alpha: float = 0.05, title: Optional[str] = None) -> Any:
    """The graph of a network: its series on a circle, an arrow from cause to effect for
    every pair whose p-value lies below alpha, coloured by the p-value (on the log scale of
    pvalue_matrix) and as wide as the pair's standardised statistic is large.

    Args:
        result: an nlgc.NetworkResult (nlgc.network); its p-values are the graph's.
        alpha: the level below which a link is drawn, between 0 and 1.
        title: the title of the picture (None: one made from the result).

    Returns:
        matplotlib.figure.Figure: one Axes with the graph, and the colour bar.

    Raises:
        TypeError: for a result that is not a NetworkResult, or an alpha that is not a
            number.
        ValueError: for an alpha outside (0, 1).
    """
    from ._network import ADJUSTMENT_NAMES, ADJUSTMENTS, PVALUE_COLUMN, NetworkResult
    if not isinstance(result, NetworkResult):
        raise TypeError(f"result must be an nlgc.NetworkResult (of nlgc.network), not "
                        f"{type(result).__name__}")
    alpha = _level(alpha)
    matplotlib = _pyplot()
    from matplotlib.colors import LogNorm, ListedColormap
    from matplotlib.lines import Line2D
    from matplotlib.patches import FancyArrowPatch

    names = list(result.names)
    angles = np.pi / 2 - 2 * np.pi * np.arange(len(names)) / len(names)  # clockwise from the top
    where = {name: (math.cos(a), math.sin(a)) for name, a in zip(names, angles)}
    figure = _figure(7.4, 6.2)
    axes = figure.add_subplot()
    # viridis without its palest yellows, which vanish on white: the darkest link is the
    # smallest p-value.
    cmap = ListedColormap(matplotlib.colormaps["viridis"](np.linspace(0.0, 0.82, 256)))
    score = f"{result.statistic}_z"
    links = result.edges(alpha)
    # The scale reaches down to the smallest p-value drawn (at most 1e-16, a tenth of alpha
    # at least), so that the links' colours differ.
    smallest = float(links[PVALUE_COLUMN].min()) if len(links) else alpha
    low = min(alpha / 10, max(smallest, 1e-16))
    norm = LogNorm(vmin=low, vmax=alpha)
    strengths = links[score].astype(float).to_numpy()
    finite = strengths[np.isfinite(strengths)]
    weakest, strongest = (float(finite.min()), float(finite.max())) if finite.size else (0.0, 0.0)

    def width(z: float) -> float:
        if not math.isfinite(z) or strongest == weakest:
            return 3.0
        return 1.0 + 5.0 * (z - weakest) / (strongest - weakest)

    node_size = 1100 if len(names) <= 12 else 400
    gap = math.sqrt(node_size) / 2 + 3  # points from a node's centre to an arrow's end
    for cause, effect, p, z in zip(links["cause"], links["effect"], links[PVALUE_COLUMN],
                                   strengths):
        # Curved, so that x -> y and y -> x are two arrows side by side.
        axes.add_patch(FancyArrowPatch(
            where[cause], where[effect], connectionstyle="arc3,rad=0.14", arrowstyle="-|>",
            mutation_scale=(14 if len(names) <= 12 else 9) + 1.5 * width(z),
            linewidth=width(z),
            color=cmap(norm(max(float(p), low))), shrinkA=gap,
            shrinkB=gap + width(z), zorder=2))  # a wide head reaches past its end point
    xs, ys = zip(*(where[name] for name in names))
    axes.scatter(xs, ys, s=node_size, color="white", edgecolors="0.25", linewidths=1.5,
                 zorder=3)
    # Short names inside their nodes; longer ones outside the circle, away from the arrows.
    inside = all(len(name) <= 4 for name in names)
    for name in names:
        x, y = where[name]
        if inside:
            axes.text(x, y, name, ha="center", va="center", fontsize=9, zorder=4)
        else:
            axes.text(1.13 * x, 1.13 * y, name, fontsize=8, zorder=4,
                      ha="center" if abs(x) < 0.3 else "left" if x > 0 else "right",
                      va="center" if abs(y) < 0.3 else "bottom" if y > 0 else "top")
    reach = 1.3 if inside else 1.6
    axes.set_xlim(-reach, reach)
    axes.set_ylim(-reach, reach)
    axes.set_aspect("equal")
    axes.axis("off")
    if not len(links):
        axes.text(0, 0, f"no link below {alpha:g}", ha="center", va="center", color="0.4")
    elif finite.size:
        shown = [weakest] if strongest == weakest else [weakest, strongest]
        axes.legend([Line2D([], [], color="0.3", linewidth=width(z)) for z in shown],
                    [f"{score} = {z:.3g}" for z in shown], loc="lower left",
                    bbox_to_anchor=(-0.02, -0.04), fontsize="small", title="width",
                    title_fontsize="small", frameon=False)
    bar = matplotlib.cm.ScalarMappable(norm=norm, cmap=cmap)
    adjusted = ADJUSTMENT_NAMES[ADJUSTMENTS[result.adjust]]
    kind = "permutation " if result.pvalue == "permutation" else ""
    figure.colorbar(bar, ax=axes, shrink=0.7, extend="min",
                    label=f"{adjusted} {kind}p-value of {result.statistic}")
    if title is None:
        given = result.conditioning
        condition = ("each given the other series" if given == "all" else
                     "bivariate tests" if given == "none" or not given else
                     "each given " + ", ".join(given))
        title = (f"{len(links)} of {len(names) * (len(names) - 1)} links below {alpha:g}, "
                 f"{condition}")
    if title:
        axes.set_title(title, fontsize="medium")
    return figure

def surrogates(result: Any, *, bins: int = 30, title: Optional[str] = None) -> Any:
    """The surrogate distribution of one permutation test: for T2 and for HJ, the histogram of
    the surrogates' standardised statistics, the observed one, and the permutation and
    asymptotic p-values.

    Args:
        result: a TestResult of ``nlgc.test(..., pvalue="permutation", keep_surrogates=True)``.
        bins: the number of bins of each histogram.
        title: the title of the picture (None: one made from the test).

    Returns:
        matplotlib.figure.Figure: two Axes, T2 and HJ.

    Raises:
        ValueError: for a result without the surrogates' statistics.
    """
    permutation = getattr(result, "permutation", None)
    if permutation is None or permutation.T2_z is None:
        raise ValueError("the result has no surrogate statistics: run the test with "
                         "pvalue='permutation' and keep_surrogates=True")
    figure = _figure(10, 4)
    panels = figure.subplots(1, 2)
    for axes, statistic in zip(panels, _STATISTICS):
        values = np.asarray(getattr(permutation, f"{statistic}_z"), dtype=float)
        observed = float(getattr(result, f"{statistic}_z"))
        finite = values[np.isfinite(values)]
        axes.hist(finite, bins=bins, color="0.7", edgecolor="0.45",
                  label=f"{finite.size} surrogates")
        if math.isfinite(observed):
            axes.axvline(observed, color=_COLOURS[statistic], linewidth=2.5,
                         label=f"observed {statistic}_z = {observed:.3g}")
        axes.set_xlabel(f"standardised {statistic}")
        axes.set_ylabel("surrogates")
        axes.set_title(f"{statistic}: permutation p = {getattr(permutation, f'p_{statistic}'):.3g}"
                       f", asymptotic p = {getattr(result, f'p_{statistic}'):.3g}",
                       fontsize="medium")
        axes.legend(loc="best", fontsize="small")
    cause, effect = getattr(result, "cause", "x"), getattr(result, "effect", "y")
    given = ", ".join(getattr(result, "conditioning", ()))
    figure.suptitle(title if title is not None else
                    f"{cause} \u2192 {effect}" + (f" given {given}" if given else "") +
                    f": {permutation.surrogates} local-permutation surrogates, "
                    f"k = {permutation.neighbours}")
    return figure
