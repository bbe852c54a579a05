/// @file
/// The nonparametric test of conditional Granger causality, as a library.
///
/// ```cpp
/// nlgc::Result r = nlgc::run_test(x, y, {q});   // X on Y given Q, the programs' defaults
/// if (r.p_T2 < 0.05) ...
/// ```
///
/// One call runs one test on spans of doubles and returns a value. The library keeps no
/// global estimation state: calls on different threads share nothing but read-only tables,
/// and give the same bits as the same calls one after the other. Nothing prints, nothing
/// exits; refused arguments, a failed allocation and a cancelled call throw nlgc::Error.
///
/// Floating point contract: every result is bit-identical to the straightforward order of
/// operations (each operation rounded on its own, sums over observations in ascending index
/// order, the platform's exp, erfc, pow and sqrt), on every instruction set and thread count.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <vector>

#include "nlgc/error.hpp"
#include "nlgc/options.hpp"
#include "nlgc/report_lines.hpp"
#include "nlgc/result.hpp"

namespace nlgc {

/// One series of N values, read in place during the call and not kept after it.
using Series = std::span<const double>;

/// The number d of coordinates of one observation, for these lags and that many
/// conditioning series (an empty lags.conditioning: lag 1 for each).
///
/// The coordinates come in the order in which squared differences are added: the cause lags
/// (x_t, x_{t-1}, ...), the effect lags (y_t, y_{t-1}, ...), the lead y_{t+1}, then each
/// conditioning series' lags in turn (q_t, q_{t-1}, ..., u_t, ...). For lag 1 that is
/// x y z q [u]. The kernel groups are: all coordinates; all but the lead; all but the cause;
/// the effect and conditioning ones alone.
int coordinates(const Lags& lags, int conditioning_series);

/// The two bandwidths of the default rule, as default_bandwidths gives them.
struct Bandwidths {
  double test;        ///< epsilon of the test kernel: 2.4 * N^r, r = -2 / (d + 8)
  double sharpening;  ///< of the data sharpening: 4.0 * N^s, s = -1 / (d + 3)
};

/// The default rule for a series of N values and d coordinates. For d = 4 and d = 5 the rates
/// are the programs' own decimals (-0.16666667 and -0.14285714; -0.153846 and -0.125).
Bandwidths default_bandwidths(int N, int d);

/// floor(N^(1/4)), the default number of lags of the long-run variances.
int default_variance_lags(int N);

/// One test of "cause does not Granger-cause effect given the conditioning series". Every
/// series holds the same number N of values; the run uses n = N - L observations, L the
/// largest lag (n = N - 1 - L with Transform::differences, on the N - 1 differences). Throws
/// Error for arguments it refuses.
Result run_test(Series cause, Series effect, std::span<const Series> conditioning,
                const Options& options = {});
/// The conditioning series as a braced list: run_test(x, y, {q, u}).
using SeriesList = std::initializer_list<Series>;
/// The braced list as the span that the calls take.
inline std::span<const Series> as_span(SeriesList list) { return {list.begin(), list.size()}; }

/// run_test with the conditioning series as a braced list: run_test(x, y, {q}).
inline Result run_test(Series cause, Series effect, SeriesList conditioning,
                       const Options& options = {}) {
  return run_test(cause, effect, as_span(conditioning), options);
}

/// The flags of the input series and the pairs of identical series that run_test reports in
/// its diagnostics, without running the test; the arguments are checked as run_test checks them.
Diagnostics check_inputs(Series cause, Series effect, std::span<const Series> conditioning,
                         const Options& options = {});
/// check_inputs with the conditioning series as a braced list.
inline Diagnostics check_inputs(Series cause, Series effect, SeriesList conditioning,
                                const Options& options = {}) {
  return check_inputs(cause, effect, as_span(conditioning), options);
}

/// What run_both_directions tells of each of its runs (0 to 3) as it goes, on the calling
/// thread; an empty member is not called.
struct RunObserver {
  /// Before the run's computation, with the run's flags for its input series (known then).
  std::function<void(int run, const Diagnostics& inputs)> before_run;
  /// After the run's computation, with its result.
  std::function<void(int run, const Result& result)> after_run;
};

/// The programs' four runs, computed exactly as they compute them, in this order:
///
/// | run | test   | values                                      |
/// |-----|--------|---------------------------------------------|
/// | 0   | x on y | standardised                                |
/// | 1   | x on y | ranks of the values that run 0 standardised |
/// | 2   | y on x | standardised                                |
/// | 3   | y on x | ranks of the values that run 2 standardised |
///
/// Ranking the standardised values equals ranking the raw ones except where standardising
/// makes two distinct values equal (1 and 1 + 2^-52 beside values near -1000, say), so runs 1
/// and 3 can differ there from run_test with Transform::ranks.
///
/// options.lags follow the roles: in runs 2 and 3 the cause lag applies to y and the effect
/// lag to x. options.transform is ignored; the permutation surrogates run only when asked
/// for. The observer, when given, hears about each run (see RunObserver).
std::array<Result, 4> run_both_directions(Series x, Series y, std::span<const Series> conditioning,
                                          const Options& options = {},
                                          const RunObserver& observer = {});
/// run_both_directions with the conditioning series as a braced list.
inline std::array<Result, 4> run_both_directions(Series x, Series y, SeriesList conditioning,
                                                 const Options& options = {},
                                                 const RunObserver& observer = {}) {
  return run_both_directions(x, y, as_span(conditioning), options, observer);
}

/// The standardised statistics of a range of permutation surrogates (surrogate_statistics).
struct SurrogateStatistics {
  /// @var T2_z
  /// The standardised T2 of each surrogate, in surrogate order.
  /// @var HJ_z
  /// The standardised HJ of each surrogate, in surrogate order.
  std::vector<double> T2_z, HJ_z;
  /// k, the neighbours the surrogates were exchanged among (PermutationResult::neighbours_used);
  /// the same for every range of one test, 0 in statistics put together by the caller.
  int neighbours_used = 0;
  /// The R2 behind that k (PermutationResult::r_squared).
  double r_squared = 0.0;
};
/// The surrogates of a permutation test in pieces, for callers that spread them over
/// machines: the standardised T2 and HJ of surrogates first .. first + count - 1, with
/// options.permutation's seed and neighbours (options.permutation.surrogates is ignored).
/// The range must hold first >= 0, count >= 0 and first + count <= INT_MAX (Error
/// bad_permutation naming "first" or "count"), and its count * 16 bytes of statistics must
/// fit in the memory the process may have (Error out_of_memory naming "count"), both checked
/// before any work. Surrogate b depends only on the seed and b. run_test with options.permutation.surrogates
/// = B gives the same bits as surrogate_statistics(..., 0, B) followed by
/// summarise_surrogates.
SurrogateStatistics surrogate_statistics(Series cause, Series effect,
                                         std::span<const Series> conditioning,
                                         const Options& options, int first, int count);
/// surrogate_statistics with the conditioning series as a braced list.
inline SurrogateStatistics surrogate_statistics(Series cause, Series effect,
                                                SeriesList conditioning, const Options& options,
                                                int first, int count) {
  return surrogate_statistics(cause, effect, as_span(conditioning), options, first, count);
}
/// The permutation p-values of a test whose observed standardised statistics are T2_z and
/// HJ_z (Result::T2_z and Result::HJ_z of the test run without surrogates) from the statistics
/// of all its surrogates, 0 .. B - 1 in order, made with `permutation`. Throws Error
/// (bad_permutation, argument "all") for no surrogates and for T2_z and HJ_z of other sizes.
/// The neighbours used and R2 of the result are those of `all`.
PermutationResult summarise_surrogates(double T2_z, double HJ_z, const SurrogateStatistics& all,
                                       const Permutation& permutation);
/// summarise_surrogates with the observed statistics of `observed`.
inline PermutationResult summarise_surrogates(const Result& observed,
                                              const SurrogateStatistics& all,
                                              const Permutation& permutation) {
  return summarise_surrogates(observed.T2_z, observed.HJ_z, all, permutation);
}

}  // namespace nlgc

namespace nlgc {

/// Observations that the caller has already lagged, for the test of "cause independent of
/// effect given conditioning" (run_test_on_samples): every column holds one value per
/// observation, n in all, in time order. The columns are read in place during the call.
///
/// The Granger test is this test on its own embedding: its cause lags x_t, x_{t-1}, ... are
/// the cause block, its lead y_{t+1} is the effect, and the effect's past y_t, y_{t-1}, ...
/// followed by the conditioning series' lags are the conditioning columns, with effect_past
/// = lags.effect and largest_lag = L.
struct Samples {
  /// X: the cause block, one or more columns.
  std::span<const Series> cause = {};
  /// Y: the effect, the one column whose density is compared with and without the cause.
  Series effect = {};
  /// Z: zero or more columns.
  std::span<const Series> conditioning = {};
  /// How many of the first conditioning columns come before the effect in the order in which
  /// squared differences are added (the coordinates are X, those columns, Y, the rest of Z):
  /// 0 to the number of conditioning columns. The effect's past plays the same role in the
  /// statistic as any other conditioning column, so this changes rounding only; it lets the
  /// Granger test's own order be reproduced bit for bit.
  int effect_past = 0;
  /// L, the largest lag of the caller's embedding, at least 0: the lag-k sums of the long-run
  /// variances run over observations L + k .. n - 1, and the default bandwidths and K take
  /// N = n + L values, as the Granger test with that largest lag takes them.
  int largest_lag = 1;
};

/// The test of "cause independent of effect given conditioning" on prepared samples: the
/// statistics of run_test with the embedding done by the caller, so that run_test(x, y, {q})
/// gives the same bits as this call on its columns. d is the number of columns. Every option
/// applies but the lags, which must keep their defaults, and Transform::differences, which is
/// refused (Error bad_lag, argument "transform": difference the series before lagging them); Missing::drop leaves out every
/// observation with a NaN or an infinity in any column. Diagnostics::series has one entry per
/// column (the cause columns, the effect, the conditioning columns) and identical pairs are
/// of columns. The surrogates exchange the cause block among neighbours in the space of the
/// conditioning columns; without any, options.permutation.neighbours must be n (every
/// observation is as near as any other: a full permutation). Throws Error for arguments it
/// refuses (arguments "cause", "effect" and "conditioning" with the column's index,
/// "effect_past", "largest_lag", "lags", and those of run_test's options).
Result run_test_on_samples(const Samples& samples, const Options& options = {});

}  // namespace nlgc
