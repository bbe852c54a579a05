"""The causal network of many series: the test of every ordered pair of columns, each given the
other columns (or none, or a chosen set), run as one batch, with its p-values as a matrix."""

from __future__ import annotations

import dataclasses
import numbers
from typing import TYPE_CHECKING, Any, Mapping, Optional, Sequence, Union

import numpy as np

from ._options import missing_of, transform_of
from ._permutation import Permutation, permutation_of

if TYPE_CHECKING:
    import pandas as pd
    from distributed import Client

    from .batch.plan import PlannedTest
    from .batch.row import Row
    from .batch.table import Table

STATISTICS = ("T2", "HJ")
CONDITIONING_RULES = ("all", "none")
# adjust= of network, by the suffix of the batch's adjusted column (None: unadjusted).
ADJUSTMENTS: dict[Optional[str], Optional[str]] = {
    "fdr_bh": "bh", "bh": "bh", "holm": "holm", "none": None, None: None}
ADJUSTMENT_NAMES = {"bh": "Benjamini-Hochberg adjusted", "holm": "Holm adjusted",
                    None: "unadjusted"}
# The column of the table that holds the p-value of the graph.
PVALUE_COLUMN = "pvalue"

Conditioning = Union[str, Sequence[str]]


@dataclasses.dataclass(frozen=True, eq=False)  # DataFrames do not compare to one truth value
class NetworkResult:
    """The tests of a network: one row per ordered pair of series and its p-value matrix.

    Fields:
        table: a pandas DataFrame, one row per ordered pair (cause, then effect, in the
            columns' order) with the columns of a batch's table (nlgc.batch.run) and, last,
            ``pvalue``: the p-value of the graph (see below).
        pvalues: the ``pvalue`` column as a DataFrame with a row per cause and a column per
            effect, NaN on the diagonal and where a test failed.
        names: the series, in the order of the matrix.
        statistic: "T2" or "HJ", the statistic of ``pvalue``.
        pvalue: "asymptotic" or "permutation", the kind of ``pvalue``.
        adjust: "fdr_bh", "holm" or None: the adjustment of ``pvalue`` over every pair.
        conditioning: "all", "none" or the tuple of conditioning columns asked for.
    """

    table: pd.DataFrame
    pvalues: pd.DataFrame
    names: tuple[str, ...]
    statistic: str
    pvalue: str
    adjust: Optional[str]
    conditioning: Union[str, tuple[str, ...]]

    def matrix(self, column: str) -> pd.DataFrame:
        """Any numeric column of the table (e.g. "T2_z", "p_HJ", "n") as a cause x effect
        DataFrame, NaN on the diagonal."""
        if column not in self.table.columns:
            raise ValueError(f"the table has no column {column!r}")
        return _matrix(self.table, self.names, column)

    def edges(self, alpha: float = 0.05) -> pd.DataFrame:
        """The rows of the pairs whose ``pvalue`` lies below alpha, the smallest first."""
        from .plot import _level
        level = _level(alpha)
        below = self.table[self.table[PVALUE_COLUMN] < level]
        return below.sort_values(PVALUE_COLUMN, kind="stable")

    def __repr__(self) -> str:
        failed = len(self.failed)
        return (f"NetworkResult({len(self.names)} series: {', '.join(self.names)}; "
                f"{len(self.table)} pairs, {len(self.edges(0.05))} below 0.05 in "
                f"{self.pvalue} p-values of {self.statistic}, "
                f"{self.adjust or 'unadjusted'}" + (f"; {failed} failed" if failed else "")
                + ")")

    @property
    def failed(self) -> pd.DataFrame:
        """The rows of the tests that could not run, with their errors."""
        return self.table[self.table["error"].notna()]


def network(frame: Any, *, lags: Any = 1, conditioning: Conditioning = "all",
            columns: Optional[Sequence[str]] = None, transform: str = "standardise",
            bandwidth: Optional[float] = None, sharpening_bandwidth: Optional[float] = None,
            variance_lags: Optional[int] = None, sharpening: bool = True,
            missing: str = "refuse", pvalue: Union[str, Permutation] = "asymptotic",
            statistic: str = "T2", adjust: Optional[str] = "fdr_bh",
            cores: Optional[int] = None, scheduler: Optional[str] = None,
            scheduler_file: Optional[str] = None, client: Optional[Client] = None,
            surrogate_group: Optional[int] = None, worker_timeout: Optional[float] = None,
            journal: Optional[str] = None, resume: bool = False, repair: bool = False,
            progress: bool = False) -> NetworkResult:
    """The Granger-causal network of the columns of ``frame``: for every ordered pair of
    columns (x, y), the test of x on y given the conditioning series, run as one batch on
    all local cores or a Dask cluster (nlgc.batch), with p-values adjusted over every pair.

    Each test is exactly ``nlgc.test(frame[x], frame[y], [frame[c] for c in given], ...)``
    with the same settings, bit for bit.

    Args:
        frame: a pandas DataFrame, one column per series (or an nlgc.batch.Table).
        lags: an int (every series), or a dict with keys "cause", "effect", "conditioning" of
            ints, as nlgc.test takes it; the conditioning lag is one number, given to every
            conditioning series.
        conditioning: "all" (the default: every other column of the frame, the full
            conditional graph), "none" (bivariate tests), or a list of columns, given to
            every test without x and y.
        columns: the nodes of the network (default: every column); with "all" the tests are
            still given every other column of the frame.
        transform, bandwidth, sharpening_bandwidth, variance_lags, sharpening, missing: as in
            nlgc.test, the same for every test.
        pvalue: "asymptotic", "permutation" or an nlgc.Permutation, as in nlgc.test.
        statistic: "T2" (the default) or "HJ": the statistic of the graph's p-values.
        adjust: "fdr_bh" (the default: Benjamini-Hochberg over the k (k - 1) tests), "holm",
            or None for the unadjusted p-values.
        cores, scheduler, scheduler_file, client, surrogate_group, worker_timeout, journal,
            resume, repair, progress: the engine and the journal of finished tests, as
            nlgc.batch.run takes them.

    Returns:
        NetworkResult: the table (one row per ordered pair) and the p-value matrix.

    Raises:
        TypeError: for a frame that is not a DataFrame, or settings of the wrong type.
        ValueError: for fewer than two columns, unknown or repeated column names, a column
            that does not hold numbers, or settings out of range.
        ModuleNotFoundError: without the batch extra (pandas, statsmodels; distributed for
            a cluster), before any test.
    """
    from ._extras import require
    # Before any test: the adjustment over the pairs runs at the end.
    require("nlgc.network", ["pandas", "statsmodels"] + (
        ["distributed"] if scheduler or scheduler_file or client else []), extra="batch")
    import pandas as pd

    from .batch.table import Table
    if isinstance(frame, Table):
        table = frame
    elif isinstance(frame, pd.DataFrame):
        table = Table.from_frame(frame)
    else:
        raise TypeError(f"frame must be a pandas DataFrame, one column per series, not "
                        f"{type(frame).__name__}")
    rows, columns_out, names = network_rows(
        table, lags=lags, conditioning=conditioning, columns=columns, transform=transform,
        bandwidth=bandwidth, sharpening_bandwidth=sharpening_bandwidth,
        variance_lags=variance_lags, sharpening=sharpening, missing=missing, pvalue=pvalue,
        statistic=statistic, adjust=adjust, engine=dict(
            cores=cores, scheduler=scheduler, scheduler_file=scheduler_file, client=client,
            surrogate_group=surrogate_group, worker_timeout=worker_timeout,
            journal=journal, resume=resume, repair=repair, progress=progress))
    return network_result(rows, columns_out, names, statistic=statistic,
                          pvalue=pvalue, adjust=adjust, conditioning=conditioning)


def network_rows(table: Table, *, lags: Any = 1, conditioning: Conditioning = "all",
                 columns: Optional[Sequence[str]] = None, transform: str = "standardise",
                 bandwidth: Optional[float] = None,
                 sharpening_bandwidth: Optional[float] = None,
                 variance_lags: Optional[int] = None, sharpening: bool = True,
                 missing: str = "refuse", pvalue: Union[str, Permutation] = "asymptotic",
                 statistic: str = "T2", adjust: Optional[str] = "fdr_bh",
                 engine: Optional[Mapping[str, Any]] = None,
                 ) -> tuple[list[Row], tuple[str, ...], tuple[str, ...]]:
    """The batch rows of the network on ``table`` (each with the graph's ``pvalue``), the
    columns of its table, and the nodes. ``engine``: the keyword arguments of
    nlgc.batch.batch_rows that choose and drive the engine."""
    tests, names = network_tests(
        table, lags=lags, conditioning=conditioning, columns=columns, transform=transform,
        bandwidth=bandwidth, sharpening_bandwidth=sharpening_bandwidth,
        variance_lags=variance_lags, sharpening=sharpening, missing=missing, pvalue=pvalue)
    source = pvalue_source(statistic, pvalue, adjust)
    from .batch.runner import batch_rows, output_columns
    rows = batch_rows(tests, table, **dict(engine or {}))
    for row in rows:
        row[PVALUE_COLUMN] = row.get(source)
    return rows, output_columns(tests) + (PVALUE_COLUMN,), names


def pvalue_source(statistic: str, pvalue: Union[str, Permutation], adjust: Optional[str]) -> str:
    """The column of a batch row that the graph's p-value is taken from."""
    if statistic not in STATISTICS:
        raise ValueError(f"statistic must be 'T2' or 'HJ', not {statistic!r}")
    if not isinstance(adjust, (str, type(None))) or adjust not in ADJUSTMENTS:
        raise ValueError(f"adjust must be 'fdr_bh', 'holm' or None, not {adjust!r}")
    suffix = ADJUSTMENTS[adjust]
    permutation = permutation_of(pvalue)
    return ("perm_" if permutation is not None else "") + f"p_{statistic}" + (
        f"_{suffix}" if suffix else "")


def network_tests(table: Table, *, lags: Any = 1, conditioning: Conditioning = "all",
                  columns: Optional[Sequence[str]] = None, transform: str = "standardise",
                  bandwidth: Optional[float] = None,
                  sharpening_bandwidth: Optional[float] = None,
                  variance_lags: Optional[int] = None, sharpening: bool = True,
                  missing: str = "refuse", pvalue: Union[str, Permutation] = "asymptotic",
                  ) -> tuple[list[PlannedTest], tuple[str, ...]]:
    """The tests of the network, by cause then effect in the nodes' order, and the nodes.
    Each pair is a plan of its own: its conditioning series are the pair's."""
    from .batch.plan import Plan
    available = list(table.names)
    names = _nodes(columns, available)
    given = _conditioning(conditioning, available)
    for name in names + [c for c in given if c not in names]:
        if name in table.errors:
            raise ValueError(table.errors[name])
    lags = _lag_setting(lags)
    permutation = permutation_of(pvalue)
    if not isinstance(sharpening, bool):
        raise TypeError(f"sharpening must be True or False, not {sharpening!r}")
    if not isinstance(missing, str):
        raise TypeError(f"missing must be 'refuse' or 'drop', not {missing!r}")
    if not isinstance(transform, str):
        raise TypeError(f"transform must be a text, not {type(transform).__name__}")
    transform_of(transform)  # refused under this function's own names, before any test
    missing_of(missing)
    settings = permutation or Permutation()  # its fields count only with surrogates
    surrogates = permutation.surrogates if permutation is not None else 0
    tests: list[PlannedTest] = []
    for cause in names:
        for effect in names:
            if cause == effect:
                continue
            plan = Plan(pairs=[(cause, effect)],
                        conditioning=[c for c in given if c not in (cause, effect)],
                        lags=[lags], transforms=[transform], bandwidths=[bandwidth],
                        sharpening_bandwidths=[sharpening_bandwidth], sharpening=[sharpening],
                        variance_lags=variance_lags, missing=[missing],
                        surrogates=surrogates, neighbours=settings.neighbours,
                        seed=settings.seed, neighbourhood=settings.neighbourhood)
            tests.extend(plan.tests(available))
    return tests, tuple(names)


def _nodes(columns: Optional[Sequence[str]], available: list[str]) -> list[str]:
    if columns is None:
        names = list(available)
    else:
        if isinstance(columns, str):
            raise TypeError(f"columns is a list of column names, not the text {columns!r}")
        names = [str(name) for name in columns]
        _known(names, available, "columns")
    if len(names) < 2:
        raise ValueError(f"a network needs at least two columns, not {len(names)}")
    return names


def _conditioning(conditioning: Conditioning, available: list[str]) -> list[str]:
    if isinstance(conditioning, str):
        if conditioning == "all":
            return list(available)
        if conditioning == "none":
            return []
        raise ValueError(f"conditioning must be 'all', 'none' or a list of column names, not "
                         f"{conditioning!r}")
    try:
        given = [str(name) for name in conditioning]
    except TypeError:
        raise TypeError(f"conditioning must be 'all', 'none' or a list of column names, not "
                        f"{type(conditioning).__name__}") from None
    _known(given, available, "conditioning")
    return given


def _known(names: list[str], available: list[str], what: str) -> None:
    for name in names:
        if name not in available:
            raise ValueError(f"{what}: no column named {name!r} (columns: "
                             f"{', '.join(available)})")
    if len(set(names)) != len(names):
        twice = sorted({name for name in names if names.count(name) > 1})
        raise ValueError(f"{what} names column {', '.join(twice)} twice")


def _lag_setting(lags: Any) -> Union[int, dict[str, Any]]:
    """lags as the batch's plan takes it (numpy integers as ints). The conditioning sets
    differ from pair to pair: one lag for every conditioning series."""
    def plain(value: Any) -> Any:
        return int(value) if isinstance(value, numbers.Integral) and not isinstance(
            value, (bool, np.bool_)) else value
    if isinstance(lags, Mapping):
        given = lags.get("conditioning")
        if given is not None and not isinstance(plain(given), int):
            raise ValueError(f"lags['conditioning'] must be one int in a network (the "
                             f"conditioning series differ from pair to pair), not {given!r}")
        return {key: plain(value) for key, value in lags.items()}
    if isinstance(plain(lags), int):
        return int(lags)
    raise TypeError(f"lags must be an int or a dict with keys 'cause', 'effect', "
                    f"'conditioning', not {type(lags).__name__}")


def network_result(rows: list[Row], columns: Sequence[str], names: Sequence[str], *,
                   statistic: str, pvalue: Union[str, Permutation], adjust: Optional[str],
                   conditioning: Conditioning) -> NetworkResult:
    """The result object of the rows of network_rows."""
    import pandas as pd

    from .batch import row as row_fields
    frame = pd.DataFrame.from_records(rows, columns=list(columns))
    frame = frame.astype({name: _dtype(name, row_fields) for name in frame.columns})
    names = tuple(names)
    kind = "permutation" if permutation_of(pvalue) is not None else "asymptotic"
    given = conditioning if isinstance(conditioning, str) else tuple(
        str(name) for name in conditioning)
    method = {"bh": "fdr_bh", "holm": "holm", None: None}[ADJUSTMENTS[adjust]]
    return NetworkResult(frame, _matrix(frame, names, PVALUE_COLUMN), names, statistic, kind,
                         method, given)


def _dtype(column: str, fields: Any) -> Any:
    # As nlgc.batch.run types its table.
    if column == "perm_seed":
        return "uint64"
    if column in fields.INTEGER_FIELDS:
        return "Int64"
    return object if column in fields.TEXT_FIELDS else "float64"


def _matrix(table: pd.DataFrame, names: tuple[str, ...], column: str) -> pd.DataFrame:
    import numpy as np
    import pandas as pd
    values = np.full((len(names), len(names)), np.nan)
    position = {name: i for i, name in enumerate(names)}
    for cause, effect, value in zip(table["cause"], table["effect"], table[column]):
        if value is not None and not pd.isna(value):
            values[position[cause], position[effect]] = float(value)
    matrix = pd.DataFrame(values, index=pd.Index(names, name="cause"),
                          columns=pd.Index(names, name="effect"))
    return matrix
