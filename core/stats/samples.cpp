// A test on samples that the caller has lagged: the columns go into the embedding as given,
// the effect after the first effect_past conditioning columns, so that the kernels, the
// sharpening, the long-run variances and the surrogates run as for the Granger test.
#include "stats/samples.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "kernels/shape.h"
#include "kernels/thread_team.h"
#include "stats/argument_checks.h"
#include "stats/transforms.h"

namespace nlgc::stats {
namespace {

// The columns in the order of the coordinates, with the input each comes from (its index
// among cause, effect, conditioning columns, as Diagnostics::series counts them).
struct Ordered {
  std::vector<Series> columns;
  std::vector<int> source;
};

// Cause columns come first, then the effect's past, the effect, and the remaining conditioning
// columns. With 2 cause columns, 3 conditioning columns and effect_past 1, the sources read 0, 1,
// 3, 2, 4, 5. It indexes conditioning up to effect_past unchecked, so check_columns has to run
// before it.
Ordered ordered_columns(const Samples& s) {
  Ordered o;
  const int cause = static_cast<int>(s.cause.size());
  for (int c = 0; c < cause; ++c) {
    o.columns.push_back(s.cause[c]);
    o.source.push_back(c);
  }
  for (int c = 0; c < s.effect_past; ++c) {
    o.columns.push_back(s.conditioning[c]);
    o.source.push_back(cause + 1 + c);
  }
  o.columns.push_back(s.effect);
  o.source.push_back(cause);
  for (int c = s.effect_past; c < static_cast<int>(s.conditioning.size()); ++c) {
    o.columns.push_back(s.conditioning[c]);
    o.source.push_back(cause + 1 + c);
  }
  return o;
}

// cause[0] sets the length that every other column must have, so its existence is checked before
// anything reads it. Later code relies on these checks when it indexes all columns by one row
// number.
void check_columns(const Samples& s) {
  if (s.cause.empty())
    refuse(ErrorCode::too_few_values, "cause",
           "cause: no columns; the cause block needs at least 1");
  const std::size_t n = s.cause[0].size();
  if (n == 0) refuse(ErrorCode::too_few_values, "cause", "cause[0]: the column is empty", 0);
  auto check_length = [n](const char* argument, Series column, int index) {
    if (column.size() == n) return;
    std::string name = argument;
    // An index of -1 marks the effect, a single column, whose name is printed without brackets.
    if (index >= 0) name += '[' + std::to_string(index) + ']';
    refuse(ErrorCode::length_mismatch, argument,
           name + ": " + std::to_string(column.size()) + " values, but cause[0] has " +
               std::to_string(n),
           index);
  };
  for (std::size_t c = 1; c < s.cause.size(); ++c)
    check_length("cause", s.cause[c], static_cast<int>(c));
  check_length("effect", s.effect, -1);
  for (std::size_t c = 0; c < s.conditioning.size(); ++c)
    check_length("conditioning", s.conditioning[c], static_cast<int>(c));
  // Keeps the row count within int, to which prepare_samples converts it.
  if (n > static_cast<std::size_t>(1) << 30)
    refuse(ErrorCode::too_many_values, "cause",
           "cause: " + std::to_string(n) + " observations; at most 2^30 are supported");
  // The 1 is the effect column; each column given is one coordinate.
  const std::size_t coords = s.cause.size() + 1 + s.conditioning.size();
  if (coords > static_cast<std::size_t>(kernels::kMaxCoords))
    refuse(ErrorCode::bad_conditioning, "conditioning",
           "conditioning: " + std::to_string(coords) + " columns in all; at most " +
               std::to_string(kernels::kMaxCoords) + " are supported");
  // The negative case is tested first, since a negative effect_past would turn into a huge value
  // in the cast.
  if (s.effect_past < 0 || static_cast<std::size_t>(s.effect_past) > s.conditioning.size())
    refuse(ErrorCode::bad_conditioning, "effect_past",
           "effect_past: " + std::to_string(s.effect_past) + "; it must be from 0 to the " +
               count_of(static_cast<long long>(s.conditioning.size()), "conditioning column"));
}

}  // namespace

PreparedSamples prepare_samples(const Samples& samples, const Options& options) {
  check_columns(samples);
  const Lags& lags = options.lags;
  // Nothing below reads the lags, so any other setting would be silently ignored if it were not
  // refused here.
  if (lags.cause != 1 || lags.effect != 1 || !lags.conditioning.empty())
    refuse(ErrorCode::bad_lag, "lags",
           "lags: the samples are lagged already; leave the lags at their defaults");
  // Differences are taken of series, in time order, before they are lagged; rows of samples
  // need not be a time order.
  if (options.transform == Transform::differences)
    refuse(ErrorCode::bad_lag, "transform",
           "transform: differences are taken of the series before they are lagged; difference "
           "the series, then lag them into samples");
  const int rows = static_cast<int>(samples.cause[0].size());
  const int L = samples.largest_lag;
  if (L < 0)
    refuse(ErrorCode::bad_lag, "largest_lag",
           "largest_lag: " + std::to_string(L) + "; it must be at least 0");

  const Ordered ordered = ordered_columns(samples);
  PreparedSamples p;
  Settings& s = p.settings;
  Embedding& e = p.embedding;
  // The layout's effect counts only the past columns, not the effect itself. In the example of 2
  // cause and 3 conditioning columns with effect_past 1 it becomes 2, 1, 2: five of the six
  // columns, the sixth being the effect.
  e.layout.cause = static_cast<int>(samples.cause.size());
  e.layout.effect = samples.effect_past;
  e.layout.conditioning = static_cast<int>(samples.conditioning.size()) - samples.effect_past;
  e.largest_lag = L;
  e.source = ordered.source;

  s.d = e.layout.coords();
  s.n = rows;
  // A row stays only if it is finite in every column. Of 5 rows with a NaN in row 1 of one column
  // and an infinity in row 3 of another, kept is 0, 2, 4, dropped is 2 and n becomes 3.
  if (options.missing == Missing::drop) {
    s.drop = true;
    for (int i = 0; i < rows; ++i)
      if (std::all_of(ordered.columns.begin(), ordered.columns.end(),
                      [i](Series c) { return std::isfinite(c[static_cast<std::size_t>(i)]); }))
        s.kept.push_back(i);
    s.dropped = rows - static_cast<int>(s.kept.size());
    s.n = static_cast<int>(s.kept.size());
  }
  // Tested after the dropping, so that it covers both too short an input and one with too few
  // complete rows; the message tells which.
  if (s.n < 2) {
    if (s.drop)
      refuse(ErrorCode::too_few_values, "missing",
             "missing: " + count_of(s.n, "complete observation") + " left of " +
                 std::to_string(rows) + " (" + std::to_string(s.dropped) +
                 " hold a NaN or an infinity); a test needs at least 2");
    refuse(ErrorCode::too_few_values, "cause",
           "cause: " + count_of(rows, "observation") + "; a test needs at least 2");
  }
  // The length the defaults below are based on: 98 rows with a largest lag of 2 count as 100,
  // since a series of 100 values lagged by up to 2 leaves 98 rows. It uses n after dropping.
  s.N = s.n + L;
  e.n = s.n;
  for (const Series column : ordered.columns) {
    if (s.drop) {
      std::vector<double> kept(static_cast<std::size_t>(s.n));
      // The same kept list filters every column, so row j remains one observation across all of
      // them.
      for (int j = 0; j < s.n; ++j) kept[j] = column[static_cast<std::size_t>(s.kept[j])];
      e.columns.push_back(std::move(kept));
    } else {
      e.columns.emplace_back(column.begin(), column.end());
    }
  }

  check_bandwidth("bandwidth", options.bandwidth);
  check_bandwidth("sharpening_bandwidth", options.sharpening_bandwidth);
  const Bandwidths defaults = default_bandwidths(s.N, s.d);
  // An option of 0 asks for the default, which depends on N and the number of coordinates.
  s.bandwidth = options.bandwidth != 0.0 ? options.bandwidth : defaults.test;
  s.sharpening_bandwidth =
      options.sharpening_bandwidth != 0.0 ? options.sharpening_bandwidth : defaults.sharpening;
  // Has to follow the assignment above, where 0 still means the default. From here on 0 means no
  // sharpening, which is how run_on_columns reads it, and a bandwidth given along with sharpening
  // off is discarded.
  if (!options.sharpening) s.sharpening_bandwidth = 0.0;
  s.variance_lags =
      options.variance_lags != 0 ? options.variance_lags : default_variance_lags(s.N);
  // The default is held to the same bounds as a given value, because it may be too large for a
  // short sample. The limit is n, not N: with 5 observations, 1 to 4 pass.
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
  s.threads = options.threads > 0 ? options.threads : kernels::default_thread_count();
  return p;
}

// With no conditioning columns all distances are 0 and nearest_neighbours breaks the ties by
// index. With 5 observations and 3 neighbours, row 4 would draw from 4, 0, 1 and row 0 from 0, 1,
// 2, favouring low indices; only a full list avoids that.
void check_samples_permutation(const Permutation& permutation, const Embedding& embedding) {
  check_permutation(permutation, embedding.n);
  if (embedding.layout.effect + embedding.layout.conditioning == 0 &&
      permutation.neighbours != embedding.n)
    refuse(ErrorCode::bad_permutation, "permutation.neighbours",
           "permutation.neighbours: " + std::to_string(permutation.neighbours) +
               "; without conditioning columns every observation is as near as any other, so "
               "the surrogates need all " + std::to_string(embedding.n) +
               " (a full permutation)");
}

// The flags describe the embedded columns, after any dropping, while the identical pairs are
// sought in the full input columns, dropped rows included.
Diagnostics samples_diagnostics(const Samples& samples, const Embedding& embedding) {
  Diagnostics d;
  d.series.resize(embedding.columns.size());
  // Each input is exactly one coordinate here, so source sends every column to a slot of its own
  // and no flags need merging.
  for (std::size_t c = 0; c < embedding.columns.size(); ++c)
    d.series[static_cast<std::size_t>(embedding.source[c])] =
        flags_of(embedding.columns[c].data(), embedding.n);
  // This order must match the numbering in source, since the pairs below report positions in this
  // list.
  std::vector<Series> inputs(samples.cause.begin(), samples.cause.end());
  inputs.push_back(samples.effect);
  inputs.insert(inputs.end(), samples.conditioning.begin(), samples.conditioning.end());
  // Two NaNs at the same row count as equal, which == alone would deny. Only a's length is
  // consulted, as check_columns requires equal lengths.
  auto same = [](Series a, Series b) {
    for (std::size_t t = 0; t < a.size(); ++t)
      if (!(a[t] == b[t] || (std::isnan(a[t]) && std::isnan(b[t])))) return false;
    return true;
  };
  // Each pair is reported once with the smaller index first; three equal columns 0, 1, 2 give (0,
  // 1), (0, 2) and (1, 2).
  for (std::size_t a = 0; a < inputs.size(); ++a)
    for (std::size_t b = a + 1; b < inputs.size(); ++b)
      if (same(inputs[a], inputs[b]))
        d.identical.emplace_back(static_cast<int>(a), static_cast<int>(b));
  return d;
}

}  // namespace nlgc::stats
