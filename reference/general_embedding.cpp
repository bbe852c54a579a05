// The coordinate columns of a run and the coordinates of each kernel group.
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "reference/general_reference.h"

namespace nlgc_ref::general {

// Throws std::invalid_argument at the first rule that fails. The order matters: the length of
// lag_conditioning is settled before conditioning_lag indexes it, and the series lengths before
// one N stands for them all.
void check(const Config& config) {
  const std::size_t N = config.cause.size();
  const int k = static_cast<int>(config.conditioning.size());
  if (config.effect.size() != N) {
    throw std::invalid_argument("effect has " + std::to_string(config.effect.size()) +
                                " values, cause has " + std::to_string(N));
  }
  for (int i = 0; i < k; i++) {
    if (config.conditioning[i].size() != N) {
      throw std::invalid_argument("conditioning series " + std::to_string(i) + " has " +
                                  std::to_string(config.conditioning[i].size()) +
                                  " values, cause has " + std::to_string(N));
    }
  }
  // An empty list is allowed and means lag 1 for every conditioning series.
  if (!config.lag_conditioning.empty() && static_cast<int>(config.lag_conditioning.size()) != k) {
    throw std::invalid_argument("lag_conditioning has " +
                                std::to_string(config.lag_conditioning.size()) + " entries for " +
                                std::to_string(k) + " conditioning series");
  }
  if (config.lag_cause < 1) throw std::invalid_argument("lag of the cause is below 1");
  if (config.lag_effect < 1) throw std::invalid_argument("lag of the effect is below 1");
  for (int i = 0; i < k; i++) {
    if (conditioning_lag(config, i) < 1) {
      throw std::invalid_argument("lag of conditioning series " + std::to_string(i) +
                                  " is below 1");
    }
  }
  // Signed arithmetic keeps a short series from wrapping round: 3 values with a largest lag of 5
  // give -2 observations, which the test below refuses.
  const long long n = static_cast<long long>(N) - largest_lag(config);
  if (n < 2) {
    throw std::invalid_argument(std::to_string(N) + " values leave " + std::to_string(n) +
                                " observations for the largest lag " +
                                std::to_string(largest_lag(config)) + "; at least 2 needed");
  }
  if (config.variance_lags < 0) throw std::invalid_argument("variance_lags is negative");
}

// The index is not checked here; a non-empty list must have an entry for every series, as check
// ensures.
int conditioning_lag(const Config& config, int series) {
  if (config.lag_conditioning.empty()) return 1;
  return config.lag_conditioning[series];
}

int largest_lag(const Config& config) {
  int L = config.lag_cause;
  if (config.lag_effect > L) L = config.lag_effect;
  for (int i = 0; i < static_cast<int>(config.conditioning.size()); i++) {
    if (conditioning_lag(config, i) > L) L = conditioning_lag(config, i);
  }
  return L;
}

// The extra 1 is the lead of the effect. Lags of 2 for the cause, 3 for the effect and 1 for one
// conditioning series give 2 + 3 + 1 + 1 = 7.
int coordinate_count(const Config& config) {
  int d = config.lag_cause + config.lag_effect + 1;
  for (int i = 0; i < static_cast<int>(config.conditioning.size()); i++) {
    d = d + conditioning_lag(config, i);
  }
  return d;
}

namespace {

// The window s[t - m] for t = L - 1 .. L - 1 + n - 1: the column of lag m (m = -1: the lead).
Column window(const std::vector<double>& s, int L, int n, int m) {
  Column out(static_cast<std::size_t>(n));
  // With 10 values and L = 3, n is 7: lag 0 reads s[2] to s[8], lag 2 reads s[0] to s[6], and the
  // lead reads s[3] to s[9]. Since m runs from -1 to L - 1, the index stays within the series.
  for (int i = 0; i < n; i++) out[i] = s[static_cast<std::size_t>(L - 1 + i - m)];
  return out;
}

}  // namespace

// Row i of every column belongs to the same time, because all windows share L and n. The column
// order (cause lags, effect lags, lead, conditioning lags) is what kernel_groups relies on; change
// both together. The config must have passed check, or n may be negative.
Columns embed(const Config& config) {
  const int L = largest_lag(config);
  const int n = static_cast<int>(config.cause.size()) - L;
  Columns columns;
  for (int m = 0; m < config.lag_cause; m++) columns.push_back(window(config.cause, L, n, m));
  for (int m = 0; m < config.lag_effect; m++) columns.push_back(window(config.effect, L, n, m));
  columns.push_back(window(config.effect, L, n, -1));
  for (int i = 0; i < static_cast<int>(config.conditioning.size()); i++) {
    for (int m = 0; m < conditioning_lag(config, i); m++) {
      columns.push_back(window(config.conditioning[i], L, n, m));
    }
  }
  return columns;
}

// Drops a row from all columns when any of them has a NaN or an infinity there, so the columns
// stay aligned. One bad effect value at an effect lag of 3 can cost four rows, as it appears in
// three lags and the lead. The result may have fewer than the 2 rows that check asks for, even
// none, but keeps its number of columns.
Columns complete_rows(const Columns& columns) {
  Columns out(columns.size());
  const int n = columns.empty() ? 0 : static_cast<int>(columns[0].size());
  for (int i = 0; i < n; i++) {
    bool complete = true;
    for (const Column& column : columns) {
      if (!std::isfinite(column[i])) complete = false;
    }
    if (!complete) continue;
    for (std::size_t c = 0; c < columns.size(); c++) out[c].push_back(columns[c][i]);
  }
  return out;
}

// Lists column numbers of embed for four groups: all coordinates, all but the lead, all but the
// cause, and all but both. With lags 2 and 3 and one conditioning series of lag 1, the lead is
// column 5 and the groups are 0 to 6; 0 to 4 and 6; 2 to 6; and 2, 3, 4 and 6.
std::array<std::vector<int>, 4> kernel_groups(const Config& config) {
  const int d = coordinate_count(config);
  const int first_effect = config.lag_cause;  // the cause coordinates come first
  const int lead = config.lag_cause + config.lag_effect;
  std::array<std::vector<int>, 4> groups;
  for (int c = 0; c < d; c++) {
    const bool is_cause = c < first_effect;
    const bool is_lead = c == lead;
    groups[0].push_back(c);
    if (!is_lead) groups[1].push_back(c);
    if (!is_cause) groups[2].push_back(c);
    if (!is_cause && !is_lead) groups[3].push_back(c);
  }
  return groups;
}

}  // namespace nlgc_ref::general
