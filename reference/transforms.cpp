// Standardisation and uniform scores, one series at a time, in place.
#include <cmath>
#include <vector>

#include "reference/nlgc_ref.h"

namespace nlgc_ref {

void normalise(double* x, int n) {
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

void InsertionSort(double* values, int* rank, int n) {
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
  for (int k = 0; k < n; k++) rank[idx[k]] = k;
}

void uniform(double* x, int n) {
  std::vector<int> rank(static_cast<std::size_t>(n));
  InsertionSort(x, rank.data(), n);
  for (int t = 0; t < n; t++) {
    // 3.464101615 is sqrt(12) cut to ten digits; the scores use exactly this double.
    x[t] = (static_cast<double>(rank[t]) / static_cast<double>(n)) * 3.464101615;
  }
}

}  // namespace nlgc_ref
