"""A first test through the Python module: every public function once, on the example series.

    python examples/python/first_test.py [folder with x.txt, y.txt, q.txt]
"""

import dataclasses
import pathlib
import sys

import numpy as np

import nlgc


def main(folder: pathlib.Path) -> None:
    x, y, q = (np.loadtxt(folder / f"{name}.txt") for name in "xyq")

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

    # The four runs of the nlgc program, and its report.
    report: nlgc.BothDirections = nlgc.both_directions(x, y, [q])
    print("\n".join(report.lines(["x", "y", "q.txt"])))


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[1]))
