"""A first test through the Python module: every public function once, on the example series.

    python examples/python/first_test.py [folder with x.txt, y.txt, q.txt, u.txt]

With a folder, the package's copy of the example series is first compared with its files.
"""

import dataclasses
import importlib.util
import pathlib
import sys
from typing import Optional

import numpy as np
import numpy.typing as npt

import nlgc


def main(folder: Optional[pathlib.Path]) -> None:
    series: dict[str, npt.NDArray[np.float64]] = nlgc.example()
    if folder is not None:
        for name, values in series.items():
            assert np.loadtxt(folder / f"{name}.txt").tobytes() == values.tobytes(), name
    if importlib.util.find_spec("pandas") is not None:
        frame = nlgc.example(as_frame=True)
        assert list(frame.columns) == list(series)
    x, y, q = series["x"], series["y"], series["q"]

    # Does x Granger-cause y given q? The defaults are those of the nlgc program.
    r: nlgc.TestResult = nlgc.test(x, y, conditioning=[q])
    print(f"nlgc {nlgc.__version__}: {r}")
    print(f"n={r.n} d={r.d} bandwidth={r.bandwidth:.6f} K={r.variance_lags} lags={r.lags}")

    bandwidths: nlgc.Bandwidths = nlgc.default_bandwidths(len(x), r.d)
    assert (bandwidths.test, nlgc.default_variance_lags(len(x))) == (r.bandwidth, r.variance_lags)

    # Permutation p-values, which hold their size when the cause moves with q.
    settings = nlgc.Permutation(surrogates=99, neighbours=5, seed=1)
    permuted = nlgc.test(x, y, [q], pvalue=settings)
    summary: nlgc.PermutationResult | None = permuted.permutation
    assert summary is not None
    print(f"permutation p-values: T2 {summary.p_T2}, HJ {summary.p_HJ}")
    print(permuted.summary())
    statistic: float = permuted.statistic
    pvalue: float = permuted.pvalue
    print(f"T2_z {statistic}, its permutation p-value {pvalue}")

    # The same surrogates in two pieces, as on two machines, give the same bits.
    pieces = [nlgc.surrogate_statistics(x, y, [q], first=first, count=count, pvalue=settings)
              for first, count in ((0, 50), (50, 49))]
    T2_z = np.concatenate([piece[0] for piece in pieces])
    HJ_z = np.concatenate([piece[1] for piece in pieces])
    joined = nlgc.summarise_surrogates(r, T2_z, HJ_z, settings)
    assert dataclasses.replace(r, permutation=joined) == permuted

    # The same test on columns lagged here: x_t, y_{t+1}, and y_t beside q_t.
    samples: nlgc.SamplesResult = nlgc.test_on_samples(x[:-1], y[1:], [y[:-1], q[:-1]],
                                                       effect_past=1)
    assert (samples.T2_z, samples.p_HJ) == (r.T2_z, r.p_HJ)

    # The four runs of the nlgc program, and its report.
    report: nlgc.BothDirections = nlgc.both_directions(x, y, [q])
    print("\n".join(report.lines(["x", "y", "q.txt"])))


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else None)
