"""Statistics that condition on the conditioning coordinates before they measure dependence,
calibrated by the same local-permutation surrogates as T2, on the study's replications.

Observations of lag 1, t = 0 .. n-1 (n = N - 1), every series standardised over the sample:
the cause X_t = x_t, the effect Y_t = y_t+1 and the conditioning coordinates
Z_t = (y_t, q_t [, u_t]). Surrogate b replaces X by X[donors_b]; the donors are those of the
"weighted_adaptive" neighbourhood (studies/size_power/candidates.py: k nearest neighbours in
the maximum norm of the coordinate-weighted Z, k from the cause's R^2 on Z), drawn from the
replication's seed. Every statistic below is computed on the observed sample (b = 0) and on
each surrogate the same way, and its p-value is (1 + #{b >= 1 : S_b >= S_0}) / (B + 1).

Statistics (``STATISTICS``):

t2              the test's standardised T2 (nlgc.test) on the surrogate series;
hsic_nw         Nadaraya-Watson residuals of X and of Y on Z (Gaussian kernel of standard
                deviation h = the test's bandwidth 2.4 N^r per coordinate, leave-one-out),
                then HSIC of the two residuals: sum((K o HLH)) / n^2, K and L Gaussian kernels
                at the median-heuristic bandwidths (median pairwise distance) of each residual;
hsic_nw_half    the same with h halved;
hsic_nw_y       only Y residualised: HSIC of X and the residual of Y;
hsic_ll         local linear residuals (the same kernel and h) in place of Nadaraya-Watson;
kcr             kernel residuals in feature space: R = lam (K_Z + lam I)^-1 (K_Z Gaussian of
                standard deviation h on Z, lam = LAMBDA), statistic trace(R K_X R R L R) with
                K_X, L the Gaussian kernels of X and Y at median-heuristic bandwidths;
kcr_xz          the same with the cause's kernel on (X, Z): K_X o K_Z.

``--variants`` computes the statistics of ``VARIANTS`` in place of those: HSIC of residuals
with other smoothers (local linear, OLS, Nadaraya-Watson of the OLS residuals), kernel widths,
windows, the cause left raw, and the test's T2 with the cause replaced by its residual.

    python -m studies.power.residual OUT.csv N [--processes a,b] [--workers 6] [--variants ..]
    python -m studies.power.residual --summarise OUT.csv [OUT2.csv ...] --to TABLE.csv
"""

from __future__ import annotations

import argparse
import csv
import os
import time
import warnings
from concurrent.futures import ProcessPoolExecutor

for _name in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_name, "1")

import numpy as np  # noqa: E402

from . import cells  # noqa: E402
from ..size_power import candidates, processes  # noqa: E402

SURROGATES = 99
REPLICATIONS = 200
CHUNK = 10
LAMBDA = 1.0
STATISTICS = ("t2", "hsic_nw", "hsic_nw_half", "hsic_nw_y", "hsic_ll", "kcr", "kcr_xz")
# A stream of the replication's seed of its own, apart from the candidates' schemes.
DONOR_STREAM = candidates.SCHEMES.index("weighted_adaptive")


def process_of(name: str):
    return cells.BY_NAME.get(name) or processes.process(name)


def standardised(s: np.ndarray) -> np.ndarray:
    sd = s.std()
    return (s - s.mean()) / (sd if sd > 0 else 1.0)


def observations(x, y, conditioning):
    X = standardised(x)[:-1]
    Y = standardised(y)[1:]
    Z = candidates.conditioning_space(y, conditioning)
    return X, Y, Z


def weighted_adaptive_donors(X, Z, seed: int, surrogates: int) -> np.ndarray:
    """(surrogates, n) donors of the weighted_adaptive neighbourhood."""
    k = candidates.adaptive_neighbours(candidates.r_squared(X, Z))
    near = candidates.neighbours(Z * candidates.coordinate_weights(X, Z), k)
    rng = np.random.Generator(np.random.PCG64([seed, DONOR_STREAM]))
    return np.array([candidates.local_donors(near, rng) for _ in range(surrogates)])


def gaussian_weights(Z: np.ndarray, h: float) -> np.ndarray:
    squared = ((Z[:, None, :] - Z[None, :, :]) ** 2).sum(axis=2)
    return np.exp(-squared / (2 * h * h))


def nadaraya_watson(Z: np.ndarray, h: float) -> np.ndarray:
    """Leave-one-out smoother matrix S: (S v)_i = sum_j!=i w_ij v_j / sum_j!=i w_ij."""
    W = gaussian_weights(Z, h)
    np.fill_diagonal(W, 0.0)
    return W / np.maximum(W.sum(axis=1, keepdims=True), 1e-300)


def local_linear(Z: np.ndarray, h: float) -> np.ndarray:
    """Leave-one-out local linear smoother matrix: row i = e1' (A' W A)^-1 A' W with
    A = [1, Z - Z_i]."""
    n, d = Z.shape
    W = gaussian_weights(Z, h)
    np.fill_diagonal(W, 0.0)
    S = np.empty((n, n))
    ridge = 1e-8 * np.eye(d + 1)
    for i in range(n):
        A = np.column_stack([np.ones(n), Z - Z[i]])
        AW = A.T * W[i]
        S[i] = np.linalg.solve(AW @ A + ridge, AW)[0]
    return S


def median_bandwidth(v: np.ndarray) -> np.ndarray:
    """Median pairwise distance of each row of v (rows: samples of one variable)."""
    n = v.shape[-1]
    iu = np.triu_indices(n, 1)
    distances = np.abs(v[..., :, None] - v[..., None, :])[..., iu[0], iu[1]]
    m = np.median(distances, axis=-1)
    return np.where(m > 0, m, 1.0)


def gaussian_gram(v: np.ndarray, width: float = 1.0) -> np.ndarray:
    """Gram matrices exp(-(v_i - v_j)^2 / (2 m^2)), m = width times the median heuristic, of
    each row."""
    m = width * median_bandwidth(v)
    d = v[..., :, None] - v[..., None, :]
    return np.exp(-(d * d) / (2 * (m * m)[..., None, None]))


def centred(L: np.ndarray) -> np.ndarray:
    return L - L.mean(axis=0, keepdims=True) - L.mean(axis=1, keepdims=True) + L.mean()


def hsic_all(A: np.ndarray, b: np.ndarray, width: float = 1.0) -> np.ndarray:
    """HSIC of each row of A with b."""
    Lc = centred(gaussian_gram(b, width))
    n = len(b)
    return np.array([float((gaussian_gram(a, width) * Lc).sum()) / (n * n) for a in A])


# Variants: (smoother, factor of h, factor of the median-heuristic widths, X residualised,
# window). Smoothers: "nw" Nadaraya-Watson, "ll" local linear, "lnw" Nadaraya-Watson of the
# residuals of the OLS regression on [1, Z], "ols" those OLS residuals alone; all leave one
# out. A window w > 1 keeps only the pairs of observations at least w steps apart in HSIC's
# double sum ("auto": w = ceil(-1 / ln rho), rho the largest lag-1 autocorrelation of the
# coordinates of Z, 1 for rho <= 0, at most n / 4).
VARIANTS = {
    "hsic_nw": ("nw", 1.0, 1.0, True, 1),  # as in STATISTICS
    "hsic_nw_w2": ("nw", 1.0, 2.0, True, 1),
    "hsic_nw_w05": ("nw", 1.0, 0.5, True, 1),
    "hsic_nw_h15": ("nw", 1.5, 1.0, True, 1),
    "hsic_nw_y_w2": ("nw", 1.0, 2.0, False, 1),
    "hsic_lnw": ("lnw", 1.0, 1.0, True, 1),
    "hsic_lnw_half": ("lnw", 0.5, 1.0, True, 1),
    "hsic_lnw_window": ("lnw", 1.0, 1.0, True, "auto"),
    "hsic_ll_window": ("ll", 1.0, 1.0, True, "auto"),
    "hsic_nw_window": ("nw", 1.0, 1.0, True, "auto"),
    "hsic_ll_h15": ("ll", 1.5, 1.0, True, 1),
    "hsic_ols": ("ols", 1.0, 1.0, True, 1),
    "hsic_nw_w3": ("nw", 1.0, 3.0, True, 1),
    "hsic_y_nw_w3": ("nw", 1.0, 3.0, False, 1),
    "hsic_y_ll": ("ll", 1.0, 1.0, False, 1),
    "hsic_y_ll_w2": ("ll", 1.0, 2.0, False, 1),
    "hsic_y_lnw": ("lnw", 1.0, 1.0, False, 1),
    "hsic_y_lnw_w2": ("lnw", 1.0, 2.0, False, 1),
    "hsic_y_ols_w2": ("ols", 1.0, 2.0, False, 1),
    # The cause by Nadaraya-Watson, the effect by Nadaraya-Watson of its OLS residuals.
    "hsic_mixed": (("nw", "lnw"), 1.0, 1.0, True, 1),
    # Smoothers that leave out the observations within the window of each fitted one.
    "hsic_nw_apart": ("nw_apart", 1.0, 1.0, True, 1),
    "hsic_lnw_apart": ("lnw_apart", 1.0, 1.0, True, 1),
    "hsic_nw_apart_w2": ("nw_apart", 1.0, 2.0, True, 1),
    # The test's own T2 with the cause replaced by its residual (smoother, factor of h).
    "t2": ("t2", "none", 1.0),  # as in STATISTICS: the cause left as it is
    "t2_rx_nw": ("t2", "nw", 1.0),
    "t2_rx_ols": ("t2", "ols", 1.0),
    "t2_rx_lnw": ("t2", "lnw", 1.0),
    "t2_rx_ll": ("t2", "ll", 1.0),
}


def nadaraya_watson_apart(Z: np.ndarray, h: float, w: int) -> np.ndarray:
    """Nadaraya-Watson smoother matrix that leaves out of observation t's fit every
    observation less than w steps from t (t itself included)."""
    W = gaussian_weights(Z, h)
    steps = np.abs(np.arange(len(Z))[:, None] - np.arange(len(Z))[None, :])
    W[steps < max(w, 1)] = 0.0
    return W / np.maximum(W.sum(axis=1, keepdims=True), 1e-300)


def residual_operator(Z: np.ndarray, h: float, smoother: str) -> np.ndarray:
    """The matrix A with A v = the residuals of v on Z."""
    n = len(Z)
    identity = np.eye(n)
    if smoother in ("nw_apart", "lnw_apart"):
        apart = identity - nadaraya_watson_apart(Z, h, window_of(Z, "auto"))
        if smoother == "nw_apart":
            return apart
        D = np.column_stack([np.ones(n), Z])
        return apart @ (identity - D @ np.linalg.pinv(D))
    if smoother == "none":
        return identity
    if smoother == "nw":
        return identity - nadaraya_watson(Z, h)
    if smoother == "ll":
        return identity - local_linear(Z, h)
    D = np.column_stack([np.ones(n), Z])
    linear = identity - D @ np.linalg.pinv(D)
    if smoother == "ols":
        return linear
    if smoother == "lnw":
        return (identity - nadaraya_watson(Z, h)) @ linear
    raise ValueError(f"no smoother named {smoother!r}")


def window_of(Z: np.ndarray, window) -> int:
    if window != "auto":
        return int(window)
    rho = max(candidates.lag1_autocorrelation(Z[:, j]) for j in range(Z.shape[1]))
    return candidates.window_decorrelation(rho, len(Z))


def hsic_windowed(A: np.ndarray, b: np.ndarray, width: float, w: int) -> np.ndarray:
    """HSIC of each row of A with b over the pairs at least w steps apart (and i = j)."""
    Lc = centred(gaussian_gram(b, width))
    n = len(b)
    if w > 1:
        steps = np.abs(np.arange(n)[:, None] - np.arange(n)[None, :])
        Lc = np.where((steps >= w) | (steps == 0), Lc, 0.0)
    return np.array([float((gaussian_gram(a, width) * Lc).sum()) / (n * n) for a in A])


def t2_of_residual_cause(all_X, A, x, y, conditioning) -> np.ndarray:
    """T2_z of the test with the cause series x replaced by A X_b (its last value, which no
    observation of lag 1 uses, kept)."""
    import nlgc
    out = []
    for row in all_X @ A.T:
        cause = x.copy()
        cause[:-1] = row
        out.append(nlgc.test(cause, y, conditioning, threads=1).T2_z)
    return np.array(out)


def variant_statistics(X, Y, Z, donors, h, names, series=None) -> dict[str, np.ndarray]:
    all_X = np.vstack([X, X[donors]])
    out = {}
    operators = {}
    for name in names:
        if VARIANTS[name][0] == "t2":
            _, smoother, factor = VARIANTS[name]
            key = (smoother, factor)
            if key not in operators:
                operators[key] = residual_operator(Z, factor * h, smoother)
            out[name] = t2_of_residual_cause(all_X, operators[key], *series)
            continue
        smoother, factor, width, residualised, window = VARIANTS[name]
        for one in smoother if isinstance(smoother, tuple) else (smoother,):
            if (one, factor) not in operators:
                operators[(one, factor)] = residual_operator(Z, factor * h, one)
        cause_smoother, effect_smoother = smoother if isinstance(smoother, tuple) \
            else (smoother, smoother)
        A = operators[(cause_smoother, factor)]
        RX = all_X @ A.T if residualised else all_X
        out[name] = hsic_windowed(RX, operators[(effect_smoother, factor)] @ Y, width,
                                  window_of(Z, window))
    return out


def statistics_of(X, Y, Z, donors, h, x, y, conditioning) -> dict[str, np.ndarray]:
    import nlgc
    all_X = np.vstack([X, X[donors]])  # row 0 observed
    out: dict[str, np.ndarray] = {}
    t2 = [nlgc.test(x, y, conditioning, threads=1).T2_z]
    for d in donors:
        x_b = x.copy()
        x_b[:-1] = x[:-1][d]
        t2.append(nlgc.test(x_b, y, conditioning, threads=1).T2_z)
    out["t2"] = np.array(t2)
    for name, S in (("hsic_nw", nadaraya_watson(Z, h)),
                    ("hsic_nw_half", nadaraya_watson(Z, h / 2)),
                    ("hsic_ll", local_linear(Z, h))):
        out[name] = hsic_all(all_X - all_X @ S.T, Y - S @ Y)
        if name == "hsic_nw":
            out["hsic_nw_y"] = hsic_all(all_X, Y - S @ Y)
    n = len(X)
    KZ = gaussian_weights(Z, h)
    R = LAMBDA * np.linalg.inv(KZ + LAMBDA * np.eye(n))
    RR = R @ R
    M = RR @ gaussian_gram(Y) @ RR
    grams = [gaussian_gram(a) for a in all_X]
    out["kcr"] = np.array([float((K * M).sum()) / n for K in grams])
    MZ = M * KZ
    out["kcr_xz"] = np.array([float((K * MZ).sum()) / n for K in grams])
    return out


def pvalue(s: np.ndarray) -> float:
    s = np.where(np.isnan(s), -np.inf, s)
    return float((1 + np.sum(s[1:] >= s[0])) / len(s))


def chunk_rows(job):
    import nlgc
    name, N, first, count = job[:4]
    variants = job[4] if len(job) > 4 else None
    warnings.filterwarnings("ignore", category=RuntimeWarning)
    process = process_of(name)
    d = 3 + len(process.conditioning)
    h = nlgc.default_bandwidths(N, d).test
    seed_list = [cells.replication_seed(name, N, r) for r in range(first, first + count)]
    series = processes.simulate(process, N, seed_list)
    rows = []
    for i, seed in enumerate(seed_list):
        x, y = series["x"][i], series["y"][i]
        conditioning = [series[c][i] for c in process.conditioning]
        X, Y, Z = observations(x, y, conditioning)
        start = time.perf_counter()
        donors = weighted_adaptive_donors(X, Z, seed, SURROGATES)
        if variants:
            values = variant_statistics(X, Y, Z, donors, h, variants, (x, y, conditioning))
        else:
            values = statistics_of(X, Y, Z, donors, h, x, y, conditioning)
        seconds = time.perf_counter() - start
        for statistic in variants or STATISTICS:
            rows.append(dict(process=name, kind=process.kind, N=N, replication=first + i,
                             seed=seed, statistic=statistic, p=pvalue(values[statistic]),
                             seconds=round(seconds, 4)))
    return rows


DEFAULT_PROCESSES = [p.name for p in cells.PROCESSES] + [p.name for p in processes.PERSISTENCE]


def summarise(paths: list[str], level: float = 0.05) -> list[dict]:
    """Rejection rate at ``level`` with its standard error, by process, N and statistic."""
    import pandas as pd
    frame = pd.concat([pd.read_csv(p) for p in paths])
    frame = frame.drop_duplicates(["process", "N", "statistic", "replication"])
    order = {name: i for i, name in enumerate(DEFAULT_PROCESSES)}
    out = []
    for (name, N, statistic), group in frame.groupby(["process", "N", "statistic"]):
        R = len(group)
        rejections = int((group["p"] <= level).sum())
        rate = rejections / R
        out.append(dict(process=name, kind=group["kind"].iloc[0], N=int(N), statistic=statistic,
                        R=R, rejections=rejections, rate=round(rate, 4),
                        se=round((rate * (1 - rate) / R) ** 0.5, 4)))
    known = list(dict.fromkeys(list(STATISTICS) + list(VARIANTS)))
    out.sort(key=lambda r: (r["N"], order.get(r["process"], 99), known.index(r["statistic"])))
    return out


def markdown(rows: list[dict], peers_csv: str | None = None,
             columns: list[str] | None = None) -> str:
    """One line per process, one column per statistic (those of ``columns``, or all), and KCI
    from the peers' table."""
    import pandas as pd
    frame = pd.DataFrame(rows)
    statistics = [s for s in columns or list(dict.fromkeys(list(STATISTICS) + list(VARIANTS)))
                  if s in set(frame["statistic"])]
    kci = {}
    if peers_csv:
        peers = pd.read_csv(peers_csv)
        for r in peers[peers["test"] == "kci"].itertuples():
            kci[(r.process, int(r.N))] = f"{100 * r.rate:.1f} ({100 * r.se:.1f})"
    lines = []
    for N, part in frame.groupby("N"):
        header = statistics + (["KCI"] if kci else [])
        lines += [f"N = {N}, rate % at 5 % (standard error)", "",
                  "| process | kind | " + " | ".join(header) + " |",
                  "|" + "---|" * (len(header) + 2)]
        for name in dict.fromkeys(part["process"]):
            found = {r.statistic: r for r in part[part["process"] == name].itertuples()}
            cells = [f"{100 * found[s].rate:.1f} ({100 * found[s].se:.1f})" if s in found else ""
                     for s in statistics]
            if kci:
                cells.append(kci.get((name, int(N)), "–"))
            kind = next(iter(found.values())).kind
            lines.append(f"| {name} | {kind} | " + " | ".join(cells) + " |")
        lines.append("")
    return "\n".join(lines)


def main(argv=None):
    parser = argparse.ArgumentParser()
    parser.add_argument("paths", nargs="+", help="OUT.csv N, or with --summarise the CSVs")
    parser.add_argument("--summarise", action="store_true")
    parser.add_argument("--to")
    parser.add_argument("--peers", default="studies/results/power_peers.csv")
    parser.add_argument("--columns", default="", help="with --summarise: the statistics shown")
    parser.add_argument("--processes", default=",".join(DEFAULT_PROCESSES))
    parser.add_argument("--replications", type=int, default=REPLICATIONS)
    parser.add_argument("--workers", type=int, default=6)
    parser.add_argument("--variants", default="",
                        help="names of VARIANTS to compute in place of STATISTICS")
    args = parser.parse_args(argv)
    if args.summarise:
        rows = summarise(args.paths)
        if args.to:
            with open(args.to, "w", newline="") as f:
                writer = csv.DictWriter(f, list(rows[0]))
                writer.writeheader()
                writer.writerows(rows)
        print(markdown(rows, args.peers, [c for c in args.columns.split(",") if c] or None))
        return
    if len(args.paths) != 2:
        parser.error("give OUT.csv and N")
    args.out, args.N = args.paths[0], int(args.paths[1])
    variants = tuple(v for v in args.variants.split(",") if v)
    for v in variants:
        if v not in VARIANTS:
            parser.error(f"no variant named {v!r} (variants: {', '.join(VARIANTS)})")
    jobs = [(p, args.N, first, min(CHUNK, args.replications - first), variants)
            for p in args.processes.split(",")
            for first in range(0, args.replications, CHUNK)]
    fields = ["process", "kind", "N", "replication", "seed", "statistic", "p", "seconds"]
    with open(args.out, "w", newline="") as f, ProcessPoolExecutor(args.workers) as pool:
        writer = csv.DictWriter(f, fields)
        writer.writeheader()
        for rows in pool.map(chunk_rows, jobs):
            writer.writerows(rows)
            f.flush()


if __name__ == "__main__":
    main()
