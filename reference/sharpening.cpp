// One sharpened coordinate of one point per call: a full pass over all observations with
// the joint kernel over every coordinate of the run.
#include <cmath>
#include <cstring>

#include "reference/nlgc_ref.h"

namespace nlgc_ref {

// Moves v[j] by C2 times the kernel-weighted mean of v[i] - v[j]; the weights use all four
// coordinates, whichever one the label picks. The arrays are only read, so the result for one j
// cannot affect another's. A label that matches none of the four returns 0.
double phihat(const double* x, const double* y, const double* z, const double* q,
              const char* label, int j, int n, double eps2, double C2) {
  const double* v = nullptr;
  if (std::strcmp(label, "x") == 0) v = x;
  if (std::strcmp(label, "y") == 0) v = y;
  if (std::strcmp(label, "z") == 0) v = z;
  if (std::strcmp(label, "q") == 0) v = q;

  double num = 0.0;
  double den = 0.0;
  double result = 0.0;
  for (int i = 0; i < n; i++) {
    double dx = x[i] - x[j];
    double dy = y[i] - y[j];
    double dz = z[i] - z[j];
    double dq = q[i] - q[j];
    // The brackets fix the order of subtraction and division, and with it the rounding; regrouping
    // them can change the last bits.
    double e = ((((-dx * dx) - (dy * dy)) - (dz * dz)) - (dq * dq)) / ((2.0 * eps2) * eps2);
    double Ki = std::exp(e);
    if (v != nullptr) {
      num = ((v[i] - v[j]) * Ki) + num;
      // For finite input the term i = j adds exp(0) = 1, so den cannot be zero even when every
      // other weight underflows.
      den = den + Ki;
    }
  }
  if (v != nullptr) result = ((C2 * num) / den) + v[j];
  return result;
}

// With u as a fifth coordinate, its distance also lowers the weights when another coordinate is
// sharpened.
double phihat(const double* x, const double* y, const double* z, const double* q,
              const double* u, const char* label, int j, int n, double eps2, double C2) {
  const double* v = nullptr;
  if (std::strcmp(label, "x") == 0) v = x;
  if (std::strcmp(label, "y") == 0) v = y;
  if (std::strcmp(label, "z") == 0) v = z;
  if (std::strcmp(label, "q") == 0) v = q;
  if (std::strcmp(label, "u") == 0) v = u;

  double num = 0.0;
  double den = 0.0;
  double result = 0.0;
  for (int i = 0; i < n; i++) {
    double dx = x[i] - x[j];
    double dy = y[i] - y[j];
    double dz = z[i] - z[j];
    double dq = q[i] - q[j];
    double du = u[i] - u[j];
    double e = (((((-dx * dx) - (dy * dy)) - (dz * dz)) - (dq * dq)) - (du * du)) /
               ((2.0 * eps2) * eps2);
    double Ki = std::exp(e);
    if (v != nullptr) {
      num = ((v[i] - v[j]) * Ki) + num;
      den = den + Ki;
    }
  }
  if (v != nullptr) result = ((C2 * num) / den) + v[j];
  return result;
}

}  // namespace nlgc_ref
