"""What the study runs: the settings, the cells (one process at one sample size), which
replications of a cell also get permutation p-values or the other bandwidths, and the
columns of a replication's row."""

from __future__ import annotations

import dataclasses
from typing import Sequence

from . import processes

TRANSFORM_TAGS = {"standardise": "std", "ranks": "rank", "none": "raw"}
STATISTICS = ("T2", "HJ")
DEFAULT_FACTOR = 2.4  # the factor of the default bandwidth rule, epsilon = 2.4 N**r


@dataclasses.dataclass(frozen=True)
class Settings:
    """Everything that decides the study's numbers (written to study.json beside the
    results; a resumed study must have the same).

    replications: per cell under the nulls; alternative_replications under the
        alternatives.
    permutation_*: the first permutation_replications replications of these processes at
        N <= permutation_max_n also get permutation p-values from ``surrogates``
        local-permutation surrogates among ``neighbours`` neighbours.
    bandwidth_*: replications of these processes at these N also run with the test
        bandwidth factor * N**r in place of 2.4 * N**r, for each factor.
    seed: the study's seed, from which every replication's seed is derived.
    """

    processes: tuple[str, ...] = tuple(p.name for p in processes.PROCESSES)
    sizes: tuple[int, ...] = (200, 500, 1000, 2000)
    replications: int = 1000
    alternative_replications: int = 300
    transforms: tuple[str, ...] = ("standardise", "ranks")
    permutation_processes: tuple[str, ...] = ("independent", "common_driver_0.8",
                                              "correlated_innovations", "nonlinear_causality")
    permutation_replications: int = 300
    permutation_max_n: int = 1000
    surrogates: int = 99
    neighbours: int = 5
    bandwidth_processes: tuple[str, ...] = ("independent", "common_driver_0.8",
                                            "nonlinear_causality")
    bandwidth_sizes: tuple[int, ...] = (500, 1000)
    bandwidth_factors: tuple[float, ...] = (1.0, 1.5)
    seed: int = 20240617

    def __post_init__(self):
        for name in self.processes + self.permutation_processes + self.bandwidth_processes:
            processes.process(name)
        if not self.processes:
            raise ValueError("processes is empty")
        if len(set(self.processes)) != len(self.processes):
            raise ValueError(f"processes names one twice: {', '.join(self.processes)}")
        if not self.sizes or len(set(self.sizes)) != len(self.sizes):
            raise ValueError(f"sizes must be distinct and at least one, not {self.sizes}")
        for N in self.sizes + self.bandwidth_sizes:
            _at_least(N, "a sample size", 10)
        _at_least(self.replications, "replications", 1)
        _at_least(self.alternative_replications, "alternative_replications", 1)
        _at_least(self.permutation_replications, "permutation_replications", 0)
        _at_least(self.permutation_max_n, "permutation_max_n", 0)
        _at_least(self.surrogates, "surrogates", 1)
        _at_least(self.neighbours, "neighbours", 1)
        _at_least(self.seed, "seed", 0)
        if not self.transforms:
            raise ValueError("transforms is empty")
        for transform in self.transforms:
            if transform not in TRANSFORM_TAGS:
                raise ValueError(f"transform {transform!r} is not one of "
                                 f"{', '.join(TRANSFORM_TAGS)}")
        for factor in self.bandwidth_factors:
            if not (isinstance(factor, float) and 0 < factor < float("inf")):
                raise ValueError(f"a bandwidth factor must be a positive float, not {factor!r}")

    def as_dict(self) -> dict:
        return {key: list(value) if isinstance(value, tuple) else value
                for key, value in dataclasses.asdict(self).items()}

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
    if cell.process.kind == "null":
        return settings.replications
    return settings.alternative_replications


def permutation_replications(settings: Settings, cell: Cell) -> int:
    """How many of the cell's first replications get permutation p-values."""
    if cell.process.name not in settings.permutation_processes:
        return 0
    if cell.N > settings.permutation_max_n:
        return 0
    return min(settings.permutation_replications, replications(settings, cell))


def bandwidth_factors(settings: Settings, cell: Cell) -> tuple[float, ...]:
    if cell.process.name in settings.bandwidth_processes and cell.N in settings.bandwidth_sizes:
        return settings.bandwidth_factors
    return ()


def with_permutation(settings: Settings) -> bool:
    return settings.permutation_replications > 0 and any(
        permutation_replications(settings, cell) > 0 for cell in cells(settings))


def with_bandwidths(settings: Settings) -> tuple[float, ...]:
    used = any(bandwidth_factors(settings, cell) for cell in cells(settings))
    return settings.bandwidth_factors if used else ()


def p_column(statistic: str, transform: str, *, permutation: bool = False,
             factor: float | None = None) -> str:
    """The name of a p-value's column: p_T2_std, perm_p_HJ_rank, p_T2_std_f1.0, ..."""
    name = f"{'perm_' if permutation else ''}p_{statistic}_{TRANSFORM_TAGS[transform]}"
    return name if factor is None else f"{name}_f{factor}"


def row_columns(settings: Settings) -> tuple[str, ...]:
    """The columns of a replication's row, in order."""
    columns = ["process", "kind", "N", "replication", "seed", "n", "bandwidth", "F", "p_F"]
    for transform in settings.transforms:
        tag = TRANSFORM_TAGS[transform]
        for statistic in STATISTICS:
            columns += [f"{statistic}_z_{tag}", p_column(statistic, transform)]
    if with_permutation(settings):
        columns += ["surrogates", "neighbours"]
        for transform in settings.transforms:
            tag = TRANSFORM_TAGS[transform]
            for statistic in STATISTICS:
                columns += [p_column(statistic, transform, permutation=True),
                            f"perm_{statistic}_mean_{tag}", f"perm_{statistic}_sd_{tag}"]
    for factor in with_bandwidths(settings):
        columns.append(f"bandwidth_f{factor}")
        for transform in settings.transforms:
            for statistic in STATISTICS:
                columns.append(p_column(statistic, transform, factor=factor))
    return tuple(columns + ["flags", "error"])


def p_value_columns(columns: Sequence[str]) -> list[str]:
    return [name for name in columns if name == "p_F" or name.startswith(("p_", "perm_p_"))]
