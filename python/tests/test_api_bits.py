"""The module returns the C++ API's results bit for bit: the same configurations run through
nlgc.test / nlgc.both_directions and through a small C++ program over the API."""

import struct
import subprocess

import pytest

import nlgc
from package_support import built, random_series

# Series 0 and 1 are x and y, 2 to 4 further series, 5 a constant, 6 a copy of x, 7 a random
# walk (persistent).
CONSTANT, COPY_OF_X, WALK = 5, 6, 7
# (the conditioning series, keyword arguments of nlgc.test or "both" for both_directions)
CONFIGURATIONS = [
    ((), dict()),
    ((), dict(lags=3, transform="ranks")),
    ((2,), dict(lags={"cause": 2}, transform="none", bandwidth=0.9)),
    ((2,), dict(lags={"effect": 3}, sharpening_bandwidth=1.3, variance_lags=3)),
    ((2, 3), dict(lags={"cause": 1, "effect": 2, "conditioning": [3, 1]}, transform="ranks")),
    ((2, 3), dict(lags=2, transform="none", bandwidth=1.7, sharpening_bandwidth=0.6)),
    ((2, 3, 4), dict(lags={"conditioning": [1, 3, 2]})),
    ((2, 3, 4), dict(transform="ranks", threads=2)),
    ((2,), dict(pvalue=nlgc.Permutation(9, 3, 7))),
    ((2, 3), dict(lags=2, transform="ranks", pvalue=nlgc.Permutation(5, seed=2**64 - 1))),
    ((2,), dict(sharpening=False, bandwidth=0.8, pvalue=nlgc.Permutation(5, seed=3))),
    ((CONSTANT, COPY_OF_X), dict()),
    ((), "both"),
    ((2,), "both"),
    ((2, 3), "both"),
    ((2, 3, 4), "both"),
    ((CONSTANT,), "both"),
    ((WALK, 2), dict(lags={"conditioning": [2, 1]})),
    ((WALK,), "both"),
    ((WALK, 2), dict(lags={"cause": 2}, transform="differences",
                     pvalue=nlgc.Permutation(7, 4, 5))),
]


def bits(value: float) -> str:
    return "%016x" % struct.unpack("<Q", struct.pack("<d", value))[0]


def fixture_line(indices: tuple, options) -> str:
    """The configuration in the C++ program's input format."""
    conditioning = ",".join(map(str, indices)) or "-"
    if options == "both":
        return f"both 0 1 {conditioning} 0 0 0"
    k = len(indices)
    sharpening = ("off" if options.get("sharpening") is False
                  else float(options.get("sharpening_bandwidth", 0.0)).hex())
    bandwidths = (f"{float(options.get('bandwidth', 0.0)).hex()} {sharpening} "
                  f"{options.get('variance_lags', 0)}")
    lags = options.get("lags", 1)
    if isinstance(lags, int):
        lags = {"cause": lags, "effect": lags, "conditioning": lags}
    conditioning_lags = lags.get("conditioning", 1)
    if isinstance(conditioning_lags, int):
        conditioning_lags = [conditioning_lags] * k
    settings = options.get("pvalue")
    permutation = (f"{settings.surrogates} {settings.neighbours} {settings.seed}"
                   if isinstance(settings, nlgc.Permutation) else "0 5 0")
    return (f"test 0 1 {conditioning} {options.get('transform', 'standardise')} "
            f"{lags.get('cause', 1)} {lags.get('effect', 1)} {','.join(map(str, conditioning_lags)) or '-'} "
            f"{bandwidths} {permutation}")


def described(r: nlgc.TestResult) -> tuple:
    """A result as the C++ program writes it, FLAGS aside (compared on their own)."""
    numbers = [str(r.n), str(r.d), str(r.variance_lags)] + [
        bits(v) for v in (r.bandwidth, r.sharpening_bandwidth, r.T2, r.T2_z, r.p_T2, r.HJ,
                          r.HJ_z, r.p_HJ)]
    p = r.permutation
    permutation = "-" if p is None else ",".join(
        [str(p.surrogates), str(p.neighbours), str(p.seed)] +
        [bits(v) for v in (p.p_T2, p.p_HJ, p.T2_mean, p.T2_sd, p.HJ_mean, p.HJ_sd)])
    return " ".join(numbers + [permutation])


def expected_flags(field: str, labels: list[str]) -> tuple:
    """The flags the module must report for the C++ program's FLAGS field."""
    series, identical, unreliable = field.split(";")
    flags = []
    for label, of_series in zip(labels, series.split(",")):
        digits = of_series.partition(":")[0]
        flags += [f"{name}:{label}" for name, digit in
                  zip(("not_finite", "no_variance", "too_large"), digits) if digit == "1"]
        flags += [f"persistent:{label}"] if digits[3] == "1" else []
    for pair in filter(None, identical.split(",")):
        a, b = map(int, pair.split("-"))
        flags.append(f"identical:{labels[a]},{labels[b]}")
    flags += [name for name, digit in
              zip(("T2_variance_unreliable", "HJ_variance_unreliable"), unreliable) if digit == "1"]
    return tuple(flags)


def persistence_bits(field: str) -> list[str]:
    """The autocorrelation and effective size of each series in the C++ program's FLAGS."""
    return [of_series.partition(":")[2] for of_series in field.split(";")[0].split(",")]


@pytest.fixture(scope="module")
def series_files(tmp_path_factory):
    """The seven series and their files (repr keeps every bit)."""
    series = random_series(seed=77, count=5, N=90)
    series += [series[0] * 0.0 + 3.0, series[0].copy(), series[4].cumsum()]
    folder = tmp_path_factory.mktemp("series")
    paths = []
    for i, values in enumerate(series):
        path = folder / f"s{i}.txt"
        path.write_text("\n".join(repr(float(v)) for v in values) + "\n")
        paths.append(str(path))
    return series, paths


def cpp_lines(paths: list[str]) -> list[list[str]]:
    lines = "".join(fixture_line(indices, options) + "\n" for indices, options in CONFIGURATIONS)
    run = subprocess.run([str(built("python/tests/nlgc_python_api_bits")), *paths], input=lines,
                         capture_output=True, text=True, timeout=120, check=True)
    out = run.stdout.splitlines()
    blocks = []
    for _, options in CONFIGURATIONS:
        count = 4 if options == "both" else 1
        blocks.append(out[:count])
        out = out[count:]
    assert not out
    return blocks


@pytest.mark.filterwarnings("ignore::RuntimeWarning")  # the degenerate configurations warn
def test_the_module_returns_the_cpp_results_bit_for_bit(series_files):
    series, paths = series_files
    for (indices, options), expected in zip(CONFIGURATIONS, cpp_lines(paths)):
        x, y, conditioning = series[0], series[1], [series[i] for i in indices]
        if options == "both":
            results = list(nlgc.both_directions(x, y, conditioning))
        else:
            results = [nlgc.test(x, y, conditioning, **options)]
        assert len(results) == len(expected), (indices, options, expected)
        for r, line in zip(results, expected):
            assert not line.startswith("error"), (indices, options, line)
            *numbers, flags = line.split(" ")
            assert described(r) == " ".join(numbers), (indices, options)
            labels = [r.cause, r.effect, *r.conditioning]
            assert r.flags == expected_flags(flags, labels), (indices, options)
            assert [f"{bits(rho)}:{bits(size)}" for rho, size in
                    zip(r.autocorrelation, r.effective_size)] == persistence_bits(flags)
        # The walk's differences, which the differences transform tests, are not persistent.
        differenced = options != "both" and options.get("transform") == "differences"
        assert any(f.startswith("persistent:") for r in results for f in r.flags) == (
            WALK in indices and not differenced), (indices, options)
