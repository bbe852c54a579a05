// Leave-one-out kernel density sums of the four groups, the projection h, T2, Q, C and A.
//
// Kernel groups and their coordinate orders:
//   nlgc:       XYZW = x y z q     XYW = x y q     YZW = y z q     YW = y q
//   nlgc_4vars: XYZW = x y z q u   XYW = x y q u   YZW = y z q u   YW = y q u
// Every group asks phihat for each of its coordinates itself (12 or 16 calls per point) and
// measures its distances against its own sharpened values.
#include <cmath>
#include <vector>

#include "reference/nlgc_ref.h"

namespace nlgc_ref {
namespace {

double square(double d) { return d * d; }

using Column = std::vector<double>;

Column sharpened(const double* x, const double* y, const double* z, const double* q,
                 const char* label) {
  Column out(static_cast<std::size_t>(nlgc_ref::n));
  for (int j = 0; j < nlgc_ref::n; j++) {
    out[j] = phihat(x, y, z, q, label, j, nlgc_ref::n, nlgc_ref::eps2, nlgc_ref::C2);
  }
  return out;
}

Column sharpened(const double* x, const double* y, const double* z, const double* q,
                 const double* u, const char* label) {
  Column out(static_cast<std::size_t>(nlgc_ref::n));
  for (int j = 0; j < nlgc_ref::n; j++) {
    out[j] = phihat(x, y, z, q, u, label, j, nlgc_ref::n, nlgc_ref::eps2, nlgc_ref::C2);
  }
  return out;
}

}  // namespace

void redun(const double* x, const double* y, const double* z, const double* q, int n,
           double EPS) {
  // Clear the projection and the statistics.
  for (int i = 0; i < n; i++) h[i] = 0.0;
  Q = 0.0;
  T2 = 0.0;
  nlgc_ref::n = n;

  // Sharpening, group by group, each coordinate from its own phihat calls.
  // XYZW
  const Column x0 = sharpened(x, y, z, q, "x");
  const Column y0 = sharpened(x, y, z, q, "y");
  const Column z0 = sharpened(x, y, z, q, "z");
  const Column q0 = sharpened(x, y, z, q, "q");
  // XYW
  const Column x1 = sharpened(x, y, z, q, "x");
  const Column y1 = sharpened(x, y, z, q, "y");
  const Column q1 = sharpened(x, y, z, q, "q");
  // YZW
  const Column y2 = sharpened(x, y, z, q, "y");
  const Column z2 = sharpened(x, y, z, q, "z");
  const Column q2 = sharpened(x, y, z, q, "q");
  // YW
  const Column y3 = sharpened(x, y, z, q, "y");
  const Column q3 = sharpened(x, y, z, q, "q");

  Column fXYZW(static_cast<std::size_t>(n)), fXYW(static_cast<std::size_t>(n)),
      fYZW(static_cast<std::size_t>(n)), fYW(static_cast<std::size_t>(n));
  double S_XYZW = 0.0, S_XYW = 0.0, S_YZW = 0.0, S_YW = 0.0;

  // First pass: the four leave-one-out densities of every observation.
  for (int i = 0; i < n; i++) {
    fXYZW[i] = 0.0;
    fXYW[i] = 0.0;
    fYZW[i] = 0.0;
    fYW[i] = 0.0;
    for (int j = 0; j < n; j++) {
      if (j == i) continue;
      double D0 = ((square(x[i] - x0[j]) + square(y[i] - y0[j])) + square(z[i] - z0[j])) +
                  square(q[i] - q0[j]);
      double D1 = (square(x[i] - x1[j]) + square(y[i] - y1[j])) + square(q[i] - q1[j]);
      double D2 = (square(y[i] - y2[j]) + square(z[i] - z2[j])) + square(q[i] - q2[j]);
      double D3 = square(y[i] - y3[j]) + square(q[i] - q3[j]);
      fXYZW[i] = fXYZW[i] + std::exp(-D0 / ((EPS + EPS) * EPS));
      fXYW[i] = fXYW[i] + std::exp(-D1 / ((EPS + EPS) * EPS));
      fYZW[i] = fYZW[i] + std::exp(-D2 / ((EPS + EPS) * EPS));
      fYW[i] = fYW[i] + std::exp(-D3 / ((EPS + EPS) * EPS));
    }
    fXYZW[i] = fXYZW[i] / static_cast<double>(n - 1);
    fXYW[i] = fXYW[i] / static_cast<double>(n - 1);
    fYZW[i] = fYZW[i] / static_cast<double>(n - 1);
    fYW[i] = fYW[i] / static_cast<double>(n - 1);
    h[i] = h[i] + ((((fYW[i] * fXYZW[i]) - (fYZW[i] * fXYW[i])) * 2.0) / 6.0);
  }

  // Second pass: cross terms into h[j], with the kernel values recomputed in the other
  // exponent form; then the density sums and T2.
  for (int i = 0; i < n; i++) {
    for (int j = 0; j < n; j++) {
      if (j == i) continue;
      double D0 = ((square(x[i] - x0[j]) + square(y[i] - y0[j])) + square(z[i] - z0[j])) +
                  square(q[i] - q0[j]);
      double D1 = (square(x[i] - x1[j]) + square(y[i] - y1[j])) + square(q[i] - q1[j]);
      double D2 = (square(y[i] - y2[j]) + square(z[i] - z2[j])) + square(q[i] - q2[j]);
      double D3 = square(y[i] - y3[j]) + square(q[i] - q3[j]);
      double K_XYZW = std::exp(((-D0 / EPS) / EPS) / 2.0);
      double K_XYW = std::exp(((-D1 / EPS) / EPS) / 2.0);
      double K_YZW = std::exp(((-D2 / EPS) / EPS) / 2.0);
      double K_YW = std::exp(((-D3 / EPS) / EPS) / 2.0);
      h[j] = h[j] + (((((((fYW[i] * K_XYZW) + (fXYZW[i] * K_YW)) - (fXYW[i] * K_YZW)) -
                        (fYZW[i] * K_XYW)) *
                       2.0) /
                      static_cast<double>(6 * (n - 1))));
    }
    S_XYZW = S_XYZW + (static_cast<double>(n) * fXYZW[i]);
    S_XYW = S_XYW + (static_cast<double>(n) * fXYW[i]);
    S_YZW = S_YZW + (static_cast<double>(n) * fYZW[i]);
    S_YW = S_YW + (static_cast<double>(n) * fYW[i]);
    T2 = T2 + ((fYW[i] * fXYZW[i]) - (fXYW[i] * fYZW[i]));
  }

  // Scale T2, centre h, and form Q, C and A.
  T2 = T2 / static_cast<double>(n);
  for (int i = 0; i < n; i++) h[i] = h[i] - T2;
  Q = (S_XYZW / S_XYW) - (S_YZW / S_YW);
  C[0] = S_XYZW / static_cast<double>(n * (n - 1));
  C[1] = S_XYW / static_cast<double>(n * (n - 1));
  C[2] = S_YZW / static_cast<double>(n * (n - 1));
  C[3] = S_YW / static_cast<double>(n * (n - 1));
  for (int i = 0; i < n; i++) {
    A[0][i] = fXYZW[i] - C[0];
    A[1][i] = fXYW[i] - C[1];
    A[2][i] = fYZW[i] - C[2];
    A[3][i] = fYW[i] - C[3];
  }
}

void redun(const double* x, const double* y, const double* z, const double* q, const double* u,
           int n, double EPS) {
  // Clear the projection and the statistics.
  for (int i = 0; i < n; i++) h[i] = 0.0;
  Q = 0.0;
  T2 = 0.0;
  nlgc_ref::n = n;

  // Sharpening, group by group, each coordinate from its own phihat calls.
  // XYZW
  const Column x0 = sharpened(x, y, z, q, u, "x");
  const Column y0 = sharpened(x, y, z, q, u, "y");
  const Column z0 = sharpened(x, y, z, q, u, "z");
  const Column q0 = sharpened(x, y, z, q, u, "q");
  const Column u0 = sharpened(x, y, z, q, u, "u");
  // XYW
  const Column x1 = sharpened(x, y, z, q, u, "x");
  const Column y1 = sharpened(x, y, z, q, u, "y");
  const Column q1 = sharpened(x, y, z, q, u, "q");
  const Column u1 = sharpened(x, y, z, q, u, "u");
  // YZW
  const Column y2 = sharpened(x, y, z, q, u, "y");
  const Column z2 = sharpened(x, y, z, q, u, "z");
  const Column q2 = sharpened(x, y, z, q, u, "q");
  const Column u2 = sharpened(x, y, z, q, u, "u");
  // YW
  const Column y3 = sharpened(x, y, z, q, u, "y");
  const Column q3 = sharpened(x, y, z, q, u, "q");
  const Column u3 = sharpened(x, y, z, q, u, "u");

  Column fXYZW(static_cast<std::size_t>(n)), fXYW(static_cast<std::size_t>(n)),
      fYZW(static_cast<std::size_t>(n)), fYW(static_cast<std::size_t>(n));
  double S_XYZW = 0.0, S_XYW = 0.0, S_YZW = 0.0, S_YW = 0.0;

  // First pass: the four leave-one-out densities of every observation.
  for (int i = 0; i < n; i++) {
    fXYZW[i] = 0.0;
    fXYW[i] = 0.0;
    fYZW[i] = 0.0;
    fYW[i] = 0.0;
    for (int j = 0; j < n; j++) {
      if (j == i) continue;
      double D0 = (((square(x[i] - x0[j]) + square(y[i] - y0[j])) + square(z[i] - z0[j])) +
                   square(q[i] - q0[j])) +
                  square(u[i] - u0[j]);
      double D1 = ((square(x[i] - x1[j]) + square(y[i] - y1[j])) + square(q[i] - q1[j])) +
                  square(u[i] - u1[j]);
      double D2 = ((square(y[i] - y2[j]) + square(z[i] - z2[j])) + square(q[i] - q2[j])) +
                  square(u[i] - u2[j]);
      double D3 = (square(y[i] - y3[j]) + square(q[i] - q3[j])) + square(u[i] - u3[j]);
      fXYZW[i] = fXYZW[i] + std::exp(-D0 / ((EPS + EPS) * EPS));
      fXYW[i] = fXYW[i] + std::exp(-D1 / ((EPS + EPS) * EPS));
      fYZW[i] = fYZW[i] + std::exp(-D2 / ((EPS + EPS) * EPS));
      fYW[i] = fYW[i] + std::exp(-D3 / ((EPS + EPS) * EPS));
    }
    fXYZW[i] = fXYZW[i] / static_cast<double>(n - 1);
    fXYW[i] = fXYW[i] / static_cast<double>(n - 1);
    fYZW[i] = fYZW[i] / static_cast<double>(n - 1);
    fYW[i] = fYW[i] / static_cast<double>(n - 1);
    h[i] = h[i] + ((((fYW[i] * fXYZW[i]) - (fYZW[i] * fXYW[i])) * 2.0) / 6.0);
  }

  // Second pass: cross terms into h[j], with the kernel values recomputed in the other
  // exponent form; then the density sums and T2.
  for (int i = 0; i < n; i++) {
    for (int j = 0; j < n; j++) {
      if (j == i) continue;
      double D0 = (((square(x[i] - x0[j]) + square(y[i] - y0[j])) + square(z[i] - z0[j])) +
                   square(q[i] - q0[j])) +
                  square(u[i] - u0[j]);
      double D1 = ((square(x[i] - x1[j]) + square(y[i] - y1[j])) + square(q[i] - q1[j])) +
                  square(u[i] - u1[j]);
      double D2 = ((square(y[i] - y2[j]) + square(z[i] - z2[j])) + square(q[i] - q2[j])) +
                  square(u[i] - u2[j]);
      double D3 = (square(y[i] - y3[j]) + square(q[i] - q3[j])) + square(u[i] - u3[j]);
      double K_XYZW = std::exp(((-D0 / EPS) / EPS) / 2.0);
      double K_XYW = std::exp(((-D1 / EPS) / EPS) / 2.0);
      double K_YZW = std::exp(((-D2 / EPS) / EPS) / 2.0);
      double K_YW = std::exp(((-D3 / EPS) / EPS) / 2.0);
      h[j] = h[j] + (((((((fYW[i] * K_XYZW) + (fXYZW[i] * K_YW)) - (fXYW[i] * K_YZW)) -
                        (fYZW[i] * K_XYW)) *
                       2.0) /
                      static_cast<double>(6 * (n - 1))));
    }
    S_XYZW = S_XYZW + (static_cast<double>(n) * fXYZW[i]);
    S_XYW = S_XYW + (static_cast<double>(n) * fXYW[i]);
    S_YZW = S_YZW + (static_cast<double>(n) * fYZW[i]);
    S_YW = S_YW + (static_cast<double>(n) * fYW[i]);
    T2 = T2 + ((fYW[i] * fXYZW[i]) - (fXYW[i] * fYZW[i]));
  }

  // Scale T2, centre h, and form Q, C and A.
  T2 = T2 / static_cast<double>(n);
  for (int i = 0; i < n; i++) h[i] = h[i] - T2;
  Q = (S_XYZW / S_XYW) - (S_YZW / S_YW);
  C[0] = S_XYZW / static_cast<double>(n * (n - 1));
  C[1] = S_XYW / static_cast<double>(n * (n - 1));
  C[2] = S_YZW / static_cast<double>(n * (n - 1));
  C[3] = S_YW / static_cast<double>(n * (n - 1));
  for (int i = 0; i < n; i++) {
    A[0][i] = fXYZW[i] - C[0];
    A[1][i] = fXYW[i] - C[1];
    A[2][i] = fYZW[i] - C[2];
    A[3][i] = fYW[i] - C[3];
  }
}

}  // namespace nlgc_ref
