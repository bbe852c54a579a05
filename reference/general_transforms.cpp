// Standardisation and uniform scores of one coordinate column, in place, and the first
// differences of the series.
#include <cmath>
#include <cstddef>

#include "reference/general_reference.h"

namespace nlgc_ref::general {

void normalise(Column& x) {
  const int n = static_cast<int>(x.size());
  double sum = 0.0;
  double sumsq = 0.0;
  for (int t = 0; t < n; t++) {
    sum = x[t] + sum;
    sumsq = (x[t] * x[t]) + sumsq;
  }
  double mean = sum / static_cast<double>(n);
  double meansq = sumsq / static_cast<double>(n);
  // Population variance as mean of squares minus squared mean, in one pass.
  double var = meansq - (mean * mean);
  for (int t = 0; t < n; t++) {
    x[t] = (x[t] - mean) / std::sqrt(var);
  }
}

void insertion_sort(Column& values, std::vector<int>& rank) {
  const int n = static_cast<int>(values.size());
  std::vector<int> idx(static_cast<std::size_t>(n));
  for (int k = 0; k < n; k++) idx[k] = k;
  for (int i = 1; i < n; i++) {
    double key = values[i];
    int j = i - 1;
    // Strictly greater: equal values keep their order, and nothing moves past a NaN.
    while (j >= 0 && values[j] > key) {
      values[j + 1] = values[j];
      idx[j + 1] = idx[j];
      j = j - 1;
    }
    values[j + 1] = key;
    idx[j + 1] = i;
  }
  rank.assign(static_cast<std::size_t>(n), 0);
  for (int k = 0; k < n; k++) rank[idx[k]] = k;
}

void uniform(Column& x) {
  const int n = static_cast<int>(x.size());
  std::vector<int> rank;
  insertion_sort(x, rank);
  for (int t = 0; t < n; t++) {
    // 3.464101615 is sqrt(12) cut to ten digits; the scores use exactly this double.
    x[t] = (static_cast<double>(rank[t]) / static_cast<double>(n)) * 3.464101615;
  }
}

Column first_differences(const Column& series) {
  Column d;
  for (std::size_t t = 1; t < series.size(); t++) d.push_back(series[t] - series[t - 1]);
  return d;
}

Config differenced(const Config& config) {
  if (config.transforms.empty() || config.transforms[0] != nlgc::Transform::differences) {
    return config;
  }
  Config d = config;
  d.cause = first_differences(config.cause);
  d.effect = first_differences(config.effect);
  for (Column& series : d.conditioning) series = first_differences(series);
  d.transforms[0] = nlgc::Transform::standardise;
  return d;
}

void transform(Column& column, const std::vector<nlgc::Transform>& transforms) {
  for (nlgc::Transform t : transforms) {
    if (t == nlgc::Transform::standardise) normalise(column);
    if (t == nlgc::Transform::ranks) uniform(column);
  }
}

}  // namespace nlgc_ref::general
