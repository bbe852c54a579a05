// One sharpened coordinate of one point per call: a full pass over all observations with
// the joint kernel over every coordinate of the run.
#include <cmath>

#include "reference/general_reference.h"

namespace nlgc_ref::general {

double sharpen(const Columns& v, int c, int j, double eps2, double C2) {
  const int d = static_cast<int>(v.size());
  const int n = static_cast<int>(v[0].size());
  double num = 0.0;
  double den = 0.0;
  for (int i = 0; i < n; i++) {
    // The negated squares, subtracted from left to right in coordinate order.
    double diff = v[0][i] - v[0][j];
    double minus_distance = -diff * diff;
    for (int m = 1; m < d; m++) {
      diff = v[m][i] - v[m][j];
      minus_distance = minus_distance - (diff * diff);
    }
    double e = minus_distance / ((2.0 * eps2) * eps2);
    double Ki = std::exp(e);
    num = ((v[c][i] - v[c][j]) * Ki) + num;
    den = den + Ki;
  }
  return ((C2 * num) / den) + v[c][j];
}

}  // namespace nlgc_ref::general
