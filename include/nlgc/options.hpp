/// @file
/// The options of one test, with their defaults. A default-constructed Options asks for what
/// the programs do: standardised data, lag 1 everywhere, the default bandwidth rule, the
/// default number of variance lags, and every thread the process may use. Every member has
/// an initializer, so that a designated initializer ({.cause = 2}) may leave any of them out
/// without a -Wmissing-field-initializers warning.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace nlgc {

/// How each coordinate column is prepared before the kernels see it. Each column (a window of
/// n values) is transformed on its own.
enum class Transform : int {
  none,         ///< the values as given (for callers who prepare their own, e.g. residuals)
  standardise,  ///< (value - mean) / sd, with the one-pass variance: the programs' first runs
  ranks,        ///< (rank / n) * 3.464101615, ties ranked by position: uniform scores
  /// First differences of every series before the embedding, d_t = x_{t+1} - x_t for t = 0 ..
  /// N-2 (each subtraction rounded once), then each column standardised as by standardise.
  /// The test is the one on the N - 1 differences, for near-integrated series (see
  /// SeriesFlags::persistent): a test of causality between increments, not between levels.
  /// d_t is the increment that arrives at time t + 1 of the given series, and stands at that
  /// time: the first time point is lost, and an observation holds the increments up to it. A NaN (or an
  /// infinity) enters the two differences beside it, which Missing then treats as any NaN;
  /// the default bandwidths and K, the flags of Diagnostics::series (persistence included)
  /// and the identical pairs are those of the differences.
  differences,
};

/// Lags of the embedding: an observation at time t holds the last `cause` values of the cause
/// up to t, the last `effect` values of the effect and the last conditioning[i] values of
/// conditioning series i; the lead is the effect at t + 1.
struct Lags {
  int cause = 1;   ///< values of the cause in an observation, at least 1
  int effect = 1;  ///< values of the effect in an observation (besides the lead), at least 1
  /// One lag per conditioning series, each at least 1; empty: lag 1 for every one.
  std::vector<int> conditioning = {};
};

/// The conditioning space in which the surrogates exchange the cause block (docs/pvalues.md).
enum class Neighbourhood : int {
  /// each conditioning coordinate weighted by how much it predicts the cause (least squares of
  /// the cause's columns on them), and fewer neighbours the better they predict it: k = K below
  /// R2 0.5, min(K, 3) below 0.9, min(K, 2) above; holds its size when the cause is nearly a
  /// function of the conditioning or the series are persistent with a shared driver
  adaptive,
  /// the K nearest in the unweighted maximum norm: the scheme of results made before adaptive
  nearest,
};

/// Local-permutation surrogates (off while surrogates == 0): the cause block of every
/// observation is exchanged among its nearest neighbours in the conditioning space (as
/// `neighbourhood` defines them), `surrogates` times, and the test is run again on each
/// surrogate sample.
struct Permutation {
  int surrogates = 0;       ///< B; 0: none; the conventional choice is 199
  int neighbours = 5;       ///< K, the observation itself included (adaptive may use fewer)
  std::uint64_t seed = 0;   ///< the same seed gives the same surrogates on every machine
  Neighbourhood neighbourhood = Neighbourhood::adaptive;  ///< which neighbours, how many
};

/// What a test does with an observation that holds a NaN or an infinity in any coordinate.
enum class Missing : int {
  refuse,  ///< nothing is left out: the run flags the series (SeriesFlags::not_finite) and its
           ///< numbers are meaningless, as in the programs; when they are all NaN (a NaN in a
           ///< transformed coordinate, or an infinity with the sharpening) the run returns
           ///< them without its pair loops
  drop,    ///< the observation is left out; the n' complete ones are used as if consecutive,
           ///< and the default bandwidths and K take N' = n' + L values in place of N
};

/// Everything a test is asked to do besides the series; the defaults are the programs'.
struct Options {
  Transform transform = Transform::standardise;  ///< how each coordinate column is prepared
  Missing missing = Missing::refuse;  ///< what becomes of observations with a NaN or infinity
  Lags lags = {};                     ///< lags of the embedding: 1 everywhere by default
  /// epsilon of the test kernel; 0: the default rule (default_bandwidths in nlgc.hpp)
  double bandwidth = 0.0;
  double sharpening_bandwidth = 0.0;  ///< bandwidth of the data sharpening; 0: the default rule
  /// false: the plain kernel test, each observation measured against the others' own values;
  /// sharpening_bandwidth is then checked but unused, and the result reports 0 for it.
  bool sharpening = true;
  int variance_lags = 0;              ///< K of the long-run variances; 0: floor(N^(1/4))
  int threads = 0;                    ///< threads of the call; 0: OMP_NUM_THREADS if set, else
                                      ///< the affinity mask
  Permutation permutation = {};       ///< surrogates for permutation p-values: none by default
  /// Keep the surrogates' standardised statistics in PermutationResult::T2_z and HJ_z: 16
  /// bytes a surrogate, refused before any work (Error out_of_memory, argument
  /// "keep_surrogates") beyond the memory the process may have. Unkept, memory does not grow
  /// with B (beyond 2^20 surrogates they run twice, in pieces, with the same bits).
  bool keep_surrogates = false;
  /// Polled on the calling thread only (never on the call's other threads), between blocks of
  /// work and every 10 ms while it waits for other threads' blocks; returning true stops the
  /// call with Error(ErrorCode::cancelled), surrogates running on other threads within one of
  /// their blocks. Empty: never cancelled.
  std::function<bool()> cancel = {};
};

}  // namespace nlgc
