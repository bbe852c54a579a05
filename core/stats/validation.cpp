/*
 * Turns the raw arguments of a test into series and settings it can run on, or refuses them with
 * an error that names the argument. A TestSeries is built first, because check_arguments counts
 * lags and observations on series that are already differenced. check_arguments then goes from
 * lengths to lags to observation counts to defaults, and each stage relies on the bounds set
 * before it. check_permutation needs the observation count that results. The code after each
 * refuse call relies on that call not returning.
 */
#include "stats/validation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "stats/embedding.h"
#include "kernels/shape.h"
#include "kernels/thread_team.h"
#include "stats/argument_checks.h"
#include "stats/transforms.h"

namespace nlgc::stats {

TestSeries::TestSeries(Series cause_, Series effect_, std::span<const Series> conditioning_,
                       Transform transform)
    : cause(cause_), effect(effect_), conditioning(conditioning_.begin(), conditioning_.end()) {
  if (transform != Transform::differences) return;
  const std::size_t N = cause.size();
  if (N == 0 || effect.size() != N) return;
  for (const Series s : conditioning)
    if (s.size() != N) return;
  // Reached only once all lengths agree, so a cause of 1 value beside an effect of 5 is left for
  // check_arguments to report as a length mismatch.
  if (N == 1)
    refuse(ErrorCode::too_few_values, "cause",
           "cause: 1 value has no first difference; a test needs at least 2 observations");
  // All differences are computed before any span is replaced, because the loop still reads the
  // original conditioning series. The order fixes the indices used below: cause at 0, effect at 1,
  // conditioning series i at 2 + i.
  differenced_.push_back(first_differences(cause));
  differenced_.push_back(first_differences(effect));
  for (const Series s : conditioning) differenced_.push_back(first_differences(s));
  cause = differenced_[0];
  effect = differenced_[1];
  for (std::size_t i = 0; i < conditioning.size(); ++i) conditioning[i] = differenced_[2 + i];
}

// Outside differences the span points at the caller's own transform, so that object must outlive
// the span; a temporary argument would leave it dangling. The differences case points at static
// storage.
std::span<const Transform> column_transforms(const Transform& transform) {
  static constexpr Transform kStandardise[] = {Transform::standardise};
  if (transform == Transform::differences) return kStandardise;
  return {&transform, 1};
}

Settings check_arguments(Series cause, Series effect, std::span<const Series> conditioning,
                         const Options& options) {
  Settings s;
  const std::size_t N = cause.size();
  if (N == 0) refuse(ErrorCode::too_few_values, "cause", "cause: the series is empty");
  if (effect.size() != N)
    refuse(ErrorCode::length_mismatch, "effect", "effect: " + std::to_string(effect.size()) +
                                           " values, but the cause has " + std::to_string(N));
  for (std::size_t i = 0; i < conditioning.size(); ++i) {
    if (conditioning[i].empty())
      refuse(ErrorCode::bad_conditioning, "conditioning",
             "conditioning[" + std::to_string(i) + "]: the series is empty", static_cast<int>(i));
    if (conditioning[i].size() != N)
      refuse(ErrorCode::length_mismatch, "conditioning",
             "conditioning[" + std::to_string(i) + "]: " + std::to_string(conditioning[i].size()) +
                 " values, but the cause has " + std::to_string(N),
             static_cast<int>(i));
  }
  // This bound is what lets N, and the n derived from it, be narrowed to int further down.
  if (N > static_cast<std::size_t>(1) << 30)
    refuse(ErrorCode::too_many_values, "cause", "cause: " + std::to_string(N) +
                                           " values; at most 2^30 are supported");

  const Lags& lags = options.lags;
  // An empty lag list passes whatever the number of conditioning series; conditioning_lags is
  // given that number below and supplies the lags that are counted.
  if (!lags.conditioning.empty() && lags.conditioning.size() != conditioning.size())
    refuse(ErrorCode::bad_conditioning, "lags.conditioning",
           "lags.conditioning: " +
               count_of(static_cast<long long>(lags.conditioning.size()), "lag") + " for " +
               std::to_string(conditioning.size()) + " conditioning series");
  auto check_lag = [](const char* argument, const std::string& name, int lag, int index) {
    if (lag < 1)
      refuse(ErrorCode::bad_lag, argument,
             name + ": " + std::to_string(lag) + "; a lag must be at least 1", index);
  };
  check_lag("lags.cause", "lags.cause", lags.cause, -1);
  check_lag("lags.effect", "lags.effect", lags.effect, -1);
  for (std::size_t i = 0; i < lags.conditioning.size(); ++i)
    check_lag("lags.conditioning", "lags.conditioning[" + std::to_string(i) + "]",
              lags.conditioning[i], static_cast<int>(i));

  // Summed as long long because each lag may be as large as an int allows, and the limit is tested
  // before the narrowing to int. Lags of 1 for the cause, 1 for the effect and 2 for one
  // conditioning series give 1 + 1 + 1 + 2 = 5 coordinates and a largest lag of 2.
  long long coords = static_cast<long long>(lags.cause) + lags.effect + 1;
  int largest = std::max(lags.cause, lags.effect);
  for (const int l : conditioning_lags(lags, static_cast<int>(conditioning.size()))) {
    coords += l;
    largest = std::max(largest, l);
  }
  if (coords > kernels::kMaxCoords)
    refuse(ErrorCode::bad_lag, "lags", "lags: " + std::to_string(coords) +
                                   " coordinates in all; at most " + std::to_string(kernels::kMaxCoords) +
                                   " are supported");
  // The first `largest` values have no full history, so N = 100 with a largest lag of 2 leaves 98
  // observations. A lag longer than the series makes n negative, which is why it is signed and the
  // message clamps it to 0.
  const long long n = static_cast<long long>(N) - largest;
  const char* const unit =
      options.transform == Transform::differences ? "first difference" : "value";
  if (n < 2)
    refuse(ErrorCode::too_few_values, "cause",
           "cause: " + count_of(static_cast<long long>(N), unit) +
               (N == 1 ? " leaves " : " leave ") + count_of(std::max(n, 0LL), "observation") +
               " for a largest lag of " + std::to_string(largest) + "; a test needs at least 2");

  s.N = static_cast<int>(N);
  s.d = static_cast<int>(coords);
  s.n = static_cast<int>(n);
  if (options.missing == Missing::drop) {
    s.drop = true;
    s.kept = complete_observations(cause, effect, conditioning, lags);
    // s.n still holds the full count here, so this must precede its update. With N = 100, a
    // largest lag of 2 and 5 incomplete observations, dropped is 5, s.n becomes 93 and s.N becomes
    // 95, which keeps s.N - s.n equal to the largest lag. The defaults below then follow the
    // reduced length.
    s.dropped = s.n - static_cast<int>(s.kept.size());
    s.n = static_cast<int>(s.kept.size());
    s.N = s.n + largest;
    if (s.n < 2)
      refuse(ErrorCode::too_few_values, "missing",
             "missing: " + count_of(s.n, "complete observation") + " left of " +
                 std::to_string(n) + " (" + std::to_string(s.dropped) +
                 " hold a NaN or an infinity); a test needs at least 2");
  }
  check_bandwidth("bandwidth", options.bandwidth);
  check_bandwidth("sharpening_bandwidth", options.sharpening_bandwidth);
  const Bandwidths defaults = default_bandwidths(s.N, s.d);
  // Exactly 0 selects the default. Turning sharpening off then overrides even a given sharpening
  // bandwidth, though that value has already been checked.
  s.bandwidth = options.bandwidth != 0.0 ? options.bandwidth : defaults.test;
  s.sharpening_bandwidth =
      options.sharpening_bandwidth != 0.0 ? options.sharpening_bandwidth : defaults.sharpening;
  if (!options.sharpening) s.sharpening_bandwidth = 0.0;

  s.variance_lags =
      options.variance_lags != 0 ? options.variance_lags : default_variance_lags(s.N);
  // Tested after the default is resolved and observations are dropped, since a short series can
  // make the default itself too large; the message then says the number was not the caller's.
  if (s.variance_lags < 1 || s.variance_lags >= s.n)
    refuse(ErrorCode::bad_variance_lags, "variance_lags",
           "variance_lags: " + std::to_string(s.variance_lags) +
               (options.variance_lags != 0 ? "" : " (the default for this length)") +
               "; it must be at least 1 and below the number of observations, " +
               std::to_string(s.n));

  if (options.threads < 0 || options.threads > kMaxThreads)
    refuse(ErrorCode::bad_threads, "threads", "threads: " + std::to_string(options.threads) +
                                       "; it must be 0 (every thread the process may use) or "
                                       "from 1 to " + std::to_string(kMaxThreads));
  // Negative counts were refused above, so only 0 takes the default.
  s.threads = options.threads > 0 ? options.threads : kernels::default_thread_count();
  return s;
}

// n is the number of observations actually used, after any are dropped, because neighbours are
// chosen among those.
void check_permutation(const Permutation& permutation, int n) {
  if (permutation.surrogates < 1)
    refuse(ErrorCode::bad_permutation, "permutation.surrogates",
           "permutation.surrogates: " +
                                           std::to_string(permutation.surrogates) +
                                           "; at least 1 surrogate is needed");
  if (permutation.neighbours < 1 || permutation.neighbours > n)
    refuse(ErrorCode::bad_permutation, "permutation.neighbours",
           "permutation.neighbours: " + std::to_string(permutation.neighbours) +
               "; it must be at least 1 and at most the number of observations, " +
               std::to_string(n));
  // An enum can carry a value outside its enumerators through a cast, so it is checked like a
  // number.
  if (permutation.neighbourhood != Neighbourhood::adaptive &&
      permutation.neighbourhood != Neighbourhood::nearest)
    refuse(ErrorCode::bad_permutation, "permutation.neighbourhood",
           "permutation.neighbourhood: " +
               std::to_string(static_cast<int>(permutation.neighbourhood)) +
               "; it must be adaptive or nearest");
}

}  // namespace nlgc::stats
