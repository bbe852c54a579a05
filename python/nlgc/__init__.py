"""A nonparametric test of conditional Granger causality, on arrays.

    import nlgc
    x, y, q, u = nlgc.example().values()      # the programs' example series, as arrays
    r = nlgc.test(x, y, conditioning=[q])     # does x Granger-cause y given q?
    r.p_T2, r.T2_z, r.p_HJ, r.HJ_z, r.n, r.bandwidth
    nlgc.test(x, y)                           # the bivariate test
    nlgc.test(x, y, [q, u], lags={"cause": 2, "effect": 2}, transform="ranks", bandwidth=1.0)
    nlgc.test(x, y, [q], pvalue="permutation")   # adds local-permutation p-values
    nlgc.test(x, y, [q], pvalue=nlgc.Permutation(surrogates=999, seed=1))
    r.statistic, r.pvalue                     # T2_z and the p-value of T2 asked for
    print(r.summary())
    report = nlgc.both_directions(x, y, [q])  # the four runs of the nlgc program
    nlgc.test(x, y, [q], missing="drop")      # leaves out observations with NaN or inf
    frame = nlgc.rolling(x, y, [q], window=250, step=20)   # one row per window
    nlgc.test_many({"x": x, "y": y, "q": q},  # many tests side by side, a result each
                   [{"x": "x", "y": "y", "conditioning": ["q"]}, {"x": "y", "y": "x", "lags": 2}])
    nlgc.test_on_samples(X, Y, Z)             # X independent of Y given Z, rows lagged already
    net = nlgc.network(nlgc.example(as_frame=True))   # every ordered pair, given the others
    nlgc.plot.rolling(frame)                  # pictures (matplotlib): see help(nlgc.plot)

The joint densities of the observations are estimated with a Gaussian product kernel after a
data-sharpening step; two statistics, T2 and HJ, compare the densities with and without x, and
each is standardised by a long-run standard error into a one-sided p-value. See help(nlgc.test)
for every argument and the default bandwidths.

Functions: test, test_many, test_on_samples, rolling, both_directions, surrogate_statistics,
summarise_surrogates, default_bandwidths, default_variance_lags, example, network. Settings:
Permutation. Results: TestResult, SamplesResult, PermutationResult, BothDirections,
NetworkResult, Lags, Bandwidths.
"""

try:
    from . import _native  # noqa: F401  (the compiled library)
    from ._version import __version__  # written by the build from the project's version
except ImportError as error:  # pragma: no cover - a source tree without the build
    raise ImportError(
        f"nlgc's compiled part cannot be loaded ({error}); install the package with "
        "'pip install .' from the top of the repository (see docs/python.md)") from error

from ._both_directions import BothDirections, both_directions
from ._defaults import Bandwidths, default_bandwidths, default_variance_lags
from ._example import example
from ._network import NetworkResult, network
from ._run import summarise_surrogates, surrogate_statistics, test
from ._permutation import Permutation
from ._results import Lags, PermutationResult, TestResult
from ._rolling import rolling
from ._many import test_many
from ._samples import SamplesResult, test_on_samples
from . import plot  # noqa: E402  (matplotlib itself is imported when a picture is drawn)

__all__ = [
    "Bandwidths",
    "BothDirections",
    "Lags",
    "NetworkResult",
    "Permutation",
    "PermutationResult",
    "SamplesResult",
    "TestResult",
    "__version__",
    "both_directions",
    "default_bandwidths",
    "default_variance_lags",
    "example",
    "network",
    "rolling",
    "summarise_surrogates",
    "surrogate_statistics",
    "test",
    "test_many",
    "test_on_samples",
]
