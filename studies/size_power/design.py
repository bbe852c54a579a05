"""What the study runs: the settings, the cells (one process at one sample size), which
replications of a cell also get permutation p-values, the other bandwidths or the test
without sharpening, and the columns of a replication's row."""

from __future__ import annotations

import dataclasses
import functools
from typing import Sequence

from . import processes, seeds
from .processes import PROCESSES

TRANSFORM_TAGS = {"standardise": "std", "ranks": "rank", "none": "raw"}
STATISTICS = ("T2", "HJ")
DEFAULT_FACTOR = 2.4  # the factor of the default bandwidth rule, epsilon = 2.4 N**r


@dataclasses.dataclass(frozen=True)
class Settings:
    """Everything that decides the study's numbers (written to study.json beside the
    results; a resumed study must have the same).

    replications: per cell under the nulls; alternative_replications under the
        alternatives.
    permutation_*: replications of permutation_processes at N <= permutation_max_n also get
        permutation p-values from ``surrogates`` local-permutation surrogates among
        ``neighbours`` neighbours of the ``neighbourhood`` ("adaptive", the library's default,
        or "nearest", the scheme of results made before it): every replication at N <= permutation_all_max_n, the first
        permutation_replications above it; so do the first permutation_replications of
        permutation_large_processes at the permutation_large_sizes. permutation_replications_at
        holds (N, R) pairs: R in place of either rule at that N. Only the transforms in
        permutation_transforms get them.
    bandwidth_*: replications of these processes at these N also run with the test
        bandwidth factor * N**r in place of 2.4 * N**r, for each factor.
    sharpening_*: replications of these processes at these N also run without the data
        sharpening (default bandwidths).
    panel_permutation_*: the bandwidth and sharpening runs of a replication that has
        permutation p-values get them too, at these sizes, on the first
        panel_permutation_replications of those replications (None: all of them).
    seed: the study's seed, from which every replication's seed is derived.
    """

    processes: tuple[str, ...] = tuple(p.name for p in processes.PROCESSES)
    sizes: tuple[int, ...] = (200, 500, 1000, 2000)
    replications: int = 1000
    alternative_replications: int = 300
    transforms: tuple[str, ...] = ("standardise", "ranks")
    permutation_processes: tuple[str, ...] = tuple(p.name for p in PROCESSES)
    permutation_replications: int = 300
    permutation_max_n: int = 1000
    permutation_all_max_n: int = 500
    permutation_large_processes: tuple[str, ...] = ("common_driver_0.8", "nonlinear_driver",
                                                    "nonlinear_causality")
    permutation_large_sizes: tuple[int, ...] = (2000,)
    permutation_transforms: tuple[str, ...] = ("standardise", "ranks")
    permutation_replications_at: tuple[tuple[int, int], ...] = ()
    surrogates: int = 99
    neighbours: int = 5
    neighbourhood: str = "adaptive"
    bandwidth_processes: tuple[str, ...] = ("independent", "common_driver_0.8",
                                            "nonlinear_causality")
    bandwidth_sizes: tuple[int, ...] = (500, 1000)
    bandwidth_factors: tuple[float, ...] = (1.0, 1.5)
    sharpening_processes: tuple[str, ...] = ("independent", "common_driver_0.8",
                                             "nonlinear_driver", "nonlinear_causality")
    sharpening_sizes: tuple[int, ...] = (500, 1000)
    panel_permutation_sizes: tuple[int, ...] = (500, 1000)
    panel_permutation_replications: int | None = None
    seed: int = 20240617

    def __post_init__(self):
        for name in (self.processes + self.permutation_processes + self.bandwidth_processes
                     + self.permutation_large_processes + self.sharpening_processes):
            processes.process(name)
        if not self.processes:
            raise ValueError("processes is empty")
        if len(set(self.processes)) != len(self.processes):
            raise ValueError(f"processes names one twice: {', '.join(self.processes)}")
        if not self.sizes or len(set(self.sizes)) != len(self.sizes):
            raise ValueError(f"sizes must be distinct and at least one, not {self.sizes}")
        for N in (self.sizes + self.bandwidth_sizes + self.permutation_large_sizes
                  + self.sharpening_sizes):
            _at_least(N, "a sample size", 10)
        _at_least(self.replications, "replications", 1)
        _at_least(self.alternative_replications, "alternative_replications", 1)
        _at_least(self.permutation_replications, "permutation_replications", 0)
        _at_least(self.permutation_max_n, "permutation_max_n", 0)
        _at_least(self.permutation_all_max_n, "permutation_all_max_n", 0)
        # JSON gives the pairs back as lists.
        pairs = tuple(tuple(pair) for pair in self.permutation_replications_at)
        object.__setattr__(self, "permutation_replications_at", pairs)
        for pair in pairs:
            if len(pair) != 2:
                raise ValueError(f"permutation_replications_at holds (N, R) pairs, not {pair}")
            _at_least(pair[0], "a sample size", 10)
            _at_least(pair[1], "permutation replications", 0)
        if self.panel_permutation_replications is not None:
            _at_least(self.panel_permutation_replications, "panel_permutation_replications", 0)
        _at_least(self.surrogates, "surrogates", 1)
        _at_least(self.neighbours, "neighbours", 1)
        if self.neighbourhood not in ("adaptive", "nearest"):
            raise ValueError(f"neighbourhood must be adaptive or nearest, not "
                             f"{self.neighbourhood!r}")
        _at_least(self.seed, "seed", 0)
        if not self.transforms:
            raise ValueError("transforms is empty")
        for transform in self.transforms:
            if transform not in TRANSFORM_TAGS:
                raise ValueError(f"transform {transform!r} is not one of "
                                 f"{', '.join(TRANSFORM_TAGS)}")
        for transform in self.permutation_transforms:
            if transform not in self.transforms:
                raise ValueError(f"permutation transform {transform!r} is not among the "
                                 f"transforms ({', '.join(self.transforms)})")
        for factor in self.bandwidth_factors:
            if not (isinstance(factor, float) and 0 < factor < float("inf")):
                raise ValueError(f"a bandwidth factor must be a positive float, not {factor!r}")

    def as_dict(self) -> dict:
        def plain(value):
            return [plain(item) for item in value] if isinstance(value, tuple) else value
        return {key: plain(value) for key, value in dataclasses.asdict(self).items()}

    @classmethod
    def from_dict(cls, values: dict) -> "Settings":
        fields = {f.name for f in dataclasses.fields(cls)}
        unknown = set(values) - fields
        if unknown:
            raise ValueError(f"unknown settings: {', '.join(sorted(unknown))}")
        return cls(**{key: tuple(value) if isinstance(value, list) else value
                      for key, value in values.items()})


def _at_least(value, what: str, low: int) -> None:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{what} must be an int, not {value!r}")
    if value < low:
        raise ValueError(f"{what} must be at least {low}, not {value}")


@dataclasses.dataclass(frozen=True)
class Cell:
    process: processes.Process
    N: int

    @property
    def name(self) -> str:
        return f"{self.process.name}_N{self.N}"


def cells(settings: Settings) -> list[Cell]:
    """Every cell, the smallest sample size first, processes in the order given."""
    return [Cell(processes.process(name), N)
            for N in sorted(settings.sizes) for name in settings.processes]


def replications(settings: Settings, cell: Cell) -> int:
    if cell.process.kind == processes.SIZE:
        return settings.replications
    return settings.alternative_replications


def permutation_replications(settings: Settings, cell: Cell) -> int:
    """How many of the cell's first replications get permutation p-values."""
    if not settings.permutation_transforms:
        return 0
    name, N, every = cell.process.name, cell.N, replications(settings, cell)
    explicit = dict(settings.permutation_replications_at)
    if name in settings.permutation_processes and N <= settings.permutation_max_n:
        if N <= settings.permutation_all_max_n and N not in explicit:
            return every
    elif not (name in settings.permutation_large_processes
              and N in settings.permutation_large_sizes):
        return 0
    return min(explicit.get(N, settings.permutation_replications), every)


def panel_permutation_replications(settings: Settings, cell: Cell) -> int:
    """How many of the cell's first replications get permutation p-values in the bandwidth
    and sharpening runs too."""
    if cell.N not in settings.panel_permutation_sizes:
        return 0
    count = permutation_replications(settings, cell)
    limit = settings.panel_permutation_replications
    return count if limit is None else min(count, limit)


def bandwidth_factors(settings: Settings, cell: Cell) -> tuple[float, ...]:
    if cell.process.name in settings.bandwidth_processes and cell.N in settings.bandwidth_sizes:
        return settings.bandwidth_factors
    return ()


def without_sharpening(settings: Settings, cell: Cell) -> bool:
    return cell.process.name in settings.sharpening_processes and \
        cell.N in settings.sharpening_sizes


@dataclasses.dataclass(frozen=True)
class CellPlan:
    """What one cell runs, decided once: its replications and their seeds, how many of the
    first ones get permutation p-values (in the main runs; in the bandwidth and sharpening
    runs too), the other bandwidths' factors and whether the test runs without sharpening."""

    settings: Settings
    cell: Cell
    replications: int
    permutation_replications: int
    panel_permutation_replications: int
    bandwidth_factors: tuple[float, ...]
    without_sharpening: bool

    @functools.cached_property
    def seeds(self) -> tuple[int, ...]:
        """One per replication, in order (derived when first asked for: the columns of the
        rows need the plans of every cell, not their seeds)."""
        return tuple(seeds.replication_seed(self.settings.seed, self.cell.process.name,
                                            self.cell.N, r) for r in range(self.replications))


def plan(settings: Settings, cell: Cell) -> CellPlan:
    return CellPlan(settings, cell, replications(settings, cell),
                    permutation_replications(settings, cell),
                    panel_permutation_replications(settings, cell),
                    bandwidth_factors(settings, cell), without_sharpening(settings, cell))


def plans(settings: Settings) -> list[CellPlan]:
    """The plan of every cell, in the order of cells."""
    return [plan(settings, cell) for cell in cells(settings)]


def with_permutation(settings: Settings) -> bool:
    return any(p.permutation_replications > 0 for p in plans(settings))


def with_bandwidths(settings: Settings) -> tuple[float, ...]:
    used = any(p.bandwidth_factors for p in plans(settings))
    return settings.bandwidth_factors if used else ()


def with_unsharpened(settings: Settings) -> bool:
    return any(p.without_sharpening for p in plans(settings))


def panel_permutation(settings: Settings) -> bool:
    """Whether the bandwidth and sharpening runs have permutation columns."""
    return any(p.panel_permutation_replications > 0
               and (p.bandwidth_factors or p.without_sharpening) for p in plans(settings))


def p_column(statistic: str, transform: str, *, permutation: bool = False,
             factor: float | None = None, sharpening: bool = True) -> str:
    """The name of a p-value's column: p_T2_std, perm_p_HJ_rank, p_T2_std_f1.0,
    perm_p_T2_std_nosharp, ..."""
    name = f"{'perm_' if permutation else ''}p_{statistic}_{TRANSFORM_TAGS[transform]}"
    if factor is not None:
        name += f"_f{factor}"
    return name if sharpening else f"{name}_nosharp"


def row_columns(settings: Settings) -> tuple[str, ...]:
    """The columns of a replication's row, in order."""
    columns = ["process", "kind", "N", "replication", "seed", "n", "bandwidth", "F", "p_F"]
    for transform in settings.transforms:
        tag = TRANSFORM_TAGS[transform]
        for statistic in STATISTICS:
            columns += [f"{statistic}_z_{tag}", p_column(statistic, transform)]
    if with_permutation(settings):
        columns += ["surrogates", "neighbours"]
        for transform in settings.permutation_transforms:
            tag = TRANSFORM_TAGS[transform]
            for statistic in STATISTICS:
                columns += [p_column(statistic, transform, permutation=True),
                            f"perm_{statistic}_mean_{tag}", f"perm_{statistic}_sd_{tag}"]
    panel = panel_permutation(settings)
    for factor in with_bandwidths(settings):
        columns.append(f"bandwidth_f{factor}")
        for transform in settings.transforms:
            for statistic in STATISTICS:
                columns.append(p_column(statistic, transform, factor=factor))
        if panel:
            columns += [p_column(statistic, transform, permutation=True, factor=factor)
                        for transform in settings.permutation_transforms
                        for statistic in STATISTICS]
    if with_unsharpened(settings):
        columns.append("sharpening_bandwidth")
        columns += [p_column(statistic, transform, sharpening=False)
                    for transform in settings.transforms for statistic in STATISTICS]
        if panel:
            columns += [p_column(statistic, transform, permutation=True, sharpening=False)
                        for transform in settings.permutation_transforms
                        for statistic in STATISTICS]
    return tuple(columns + ["flags", "error"])


def p_value_columns(columns: Sequence[str]) -> list[str]:
    return [name for name in columns if name == "p_F" or name.startswith(("p_", "perm_p_"))]
