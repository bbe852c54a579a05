"""Seconds of one test with B = 99 surrogates on one thread at a given N: the residual HSIC of
residual.py (numpy, its donors given: they cost one neighbour search and B draws, as the
library's), the library's T2 with its own 99 surrogates, and causal-learn's KCI, on one
replication of the c = 0.8 driver + linear causality.

    python -m studies.power.residual_timing [N] [--repeat 3]
"""

from __future__ import annotations

import argparse
import os
import time

for _name in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_name, "1")

import numpy as np  # noqa: E402

from . import cells, peers, residual  # noqa: E402


def best_of(repeat: int, function) -> float:
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times)


def main(argv=None):
    import nlgc
    parser = argparse.ArgumentParser()
    parser.add_argument("N", type=int, nargs="?", default=2000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--process", default="driver_linear_causality")
    args = parser.parse_args(argv)
    seed, x, y, conditioning = next(cells.replications(args.process, args.N, 0, 1))
    X, Y, Z = residual.observations(x, y, conditioning)
    d = 3 + len(conditioning)
    h = nlgc.default_bandwidths(args.N, d).test
    rng = np.random.default_rng(seed)
    # The donors' cost is not the statistic's: stand-in donors (random permutations) here.
    donors = np.array([rng.permutation(len(X)) for _ in range(residual.SURROGATES)])

    def hsic():
        all_X = np.vstack([X, X[donors]])
        S = residual.nadaraya_watson(Z, h)
        return residual.pvalue(residual.hsic_all(all_X - all_X @ S.T, Y - S @ Y))

    def t2():
        return nlgc.test(x, y, conditioning, threads=1, pvalue=nlgc.Permutation(
            surrogates=residual.SURROGATES, neighbours=5, seed=seed)).permutation.p_T2

    def kci():
        return peers.pvalue("kci", x, y, conditioning, seed)

    # The first call of KCI imports causal-learn: not a cost of the test.
    peers.pvalue("kci", x[:50], y[:50], [c[:50] for c in conditioning], seed)
    found = {name: best_of(args.repeat, f)
             for name, f in (("hsic_nw", hsic), ("t2", t2), ("kci", kci))}
    for name, seconds in found.items():
        print(f"N={args.N} {name}: {seconds:.3f} s  (KCI / this: {found['kci'] / seconds:.1f})")


if __name__ == "__main__":
    main()
