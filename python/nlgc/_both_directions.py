"""The four runs of the nlgc and nlgc_4vars programs, as one call."""

from __future__ import annotations

from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, Iterator, Sequence, Union, overload

from . import _flags, _native, _options
from ._report import report_lines
from ._results import Lags, TestResult, persistence, test_result
from ._run import Call
from ._series import ConditioningLike, SeriesLike, collect

if TYPE_CHECKING:
    import pandas


@dataclass(frozen=True, repr=False)
class BothDirections(Sequence[TestResult]):
    """The programs' four runs, in their order: x on y standardised, x on y ranks (of the
    values that run 0 standardised), y on x standardised, y on x ranks. A sequence of four
    TestResults: ``report[0]``, ``len(report)``, ``for run in report``.

    Fields:
        runs: the four TestResults as a tuple.
    """

    runs: tuple[TestResult, ...]

    @overload
    def __getitem__(self, index: int) -> TestResult: ...
    @overload
    def __getitem__(self, index: slice) -> Sequence[TestResult]: ...

    def __getitem__(self, index: Any) -> Any:
        return self.runs[index]

    def __len__(self) -> int:
        return len(self.runs)

    def __iter__(self) -> Iterator[TestResult]:
        return iter(self.runs)

    def __repr__(self) -> str:
        return "BothDirections(\n" + "".join(f"  {run!r},\n" for run in self.runs) + ")"

    def lines(self, names: Sequence[str] | None = None) -> list[str]:
        """The report lines that the programs print: ``epsilon=...``, then for each run an empty
        line, ``<cause> does not granger cause <effect> (corrected for the presence of ...)``
        (ending in ``- UNIF`` for the ranks) and
        ``lX=lY=lQ=1, p_T2=... T_T2=..., p_HJ=... T_HJ=...``.
        ``"\\n".join(lines) + "\\n"`` is the programs' report text.

        Args:
            names: the names to print for x, y and each conditioning series (the programs
                print X and Y by the stem of their file name, Q and U by the name as typed:
                for the example, ``("x", "y", "q.txt")``). None: the results' labels.

        Returns:
            list[str]: the lines, without line ends.

        Raises:
            ValueError: for names that are not one per series.
        """
        first = self.runs[0]
        if names is None:
            names = (first.cause, first.effect, *first.conditioning)
        names = tuple(names)
        if len(names) != 2 + len(first.conditioning):
            raise ValueError(
                f"names must hold {2 + len(first.conditioning)} names (x, y and each "
                f"conditioning series), not {len(names)}")
        return report_lines(self.runs, names[0], names[1], names[2:])

    def to_frame(self) -> "pandas.DataFrame":
        """The four results as a pandas DataFrame, one row each, with the columns of
        TestResult.as_dict (needs pandas).

        Returns:
            pandas.DataFrame: four rows, in the order of the runs.
        """
        from ._extras import require
        require("to_frame", ["pandas"])
        import pandas

        return pandas.DataFrame([run.as_dict() for run in self.runs])


def both_directions(x: SeriesLike, y: SeriesLike, conditioning: ConditioningLike = (), *,
                    bandwidth: float | None = None, sharpening_bandwidth: float | None = None,
                    variance_lags: int | None = None, threads: int | None = None,
                    sharpening: bool = True, scheduler: Any = None,
                    split: Union[str, int] = "auto") -> BothDirections:
    """The four runs of the nlgc (one conditioning series) and nlgc_4vars (two) programs, with
    the same numbers: x on y standardised, then the ranks of the values that run standardised,
    then y on x from the values as given, in both forms. Lag 1 for every series. Ranking the
    standardised values equals ranking the raw ones (test(..., transform="ranks")) except where
    standardising makes two distinct values equal, so runs 1 and 3 can differ from test there.

    Degenerate data raise one RuntimeWarning per series, worded as the programs' warnings.

    Args:
        x, y, conditioning: the series, as for test (``help(nlgc.test)``); any number of
            conditioning series.
        bandwidth, sharpening_bandwidth, variance_lags, threads, sharpening, scheduler,
            split: as for test (with a scheduler the four runs go to the cluster at once).

    Returns:
        BothDirections: the four TestResults; ``report.lines(names)`` gives the programs'
        report lines, ``report.to_frame()`` a pandas DataFrame.

    Raises:
        ValueError: for arguments the test cannot use, as test raises it.
    """
    inputs = collect(x, y, conditioning)
    options = _options.options(bandwidth=bandwidth, sharpening_bandwidth=sharpening_bandwidth,
                               variance_lags=variance_lags, threads=threads,
                               sharpening=sharpening)
    from . import _cluster
    blocks = _cluster.split_of(split)
    if scheduler is None:
        natives = _native.run_both_directions(inputs.cause, inputs.effect, inputs.conditioning,
                                              options)
    else:
        call = Call(options, "standardise", Lags(1, 1, (1,) * len(inputs.conditioning)))
        tests = [_native.BlockTest.both_directions_run(inputs.cause, inputs.effect,
                                                       inputs.conditioning, options, run)
                 for run in range(4)]
        natives = _cluster.run_jobs(inputs, [_cluster.Job(test, call) for test in tests],
                                    scheduler, blocks)
    lags = Lags(1, 1, (1,) * len(inputs.conditioning))
    forward = (inputs.cause_label, inputs.effect_label, *inputs.conditioning_labels)
    backward = (inputs.effect_label, inputs.cause_label, *inputs.conditioning_labels)
    runs = tuple(
        test_result(native, labels, transform, lags)
        for native, labels, transform in zip(
            natives, (forward, forward, backward, backward),
            ("standardise", "ranks", "standardise", "ranks")))
    _flags.warn([run.flags for run in runs], stacklevel=2,
                persistence=[persistence(run) for run in runs])
    return BothDirections(runs)
