// The neighbourhood in which a test's surrogates exchange the cause block. The adaptive one
// stretches each conditioning coordinate by how much it predicts the cause and takes fewer
// neighbours the better the conditioning predicts it: where the cause is nearly a function of
// the conditioning, the nearest neighbours in the plain maximum norm differ in the cause by
// more than the conditioning explains, and the surrogates break a relation that the null keeps.
#pragma once

#include <span>
#include <vector>

#include "nlgc/options.hpp"

namespace nlgc::stats {

struct NeighbourhoodChoice {
  std::vector<double> weights;  // one per conditioning coordinate
  double r_squared = 0.0;       // the largest R2 of a cause column on the conditioning
  int neighbours = 0;           // k of the neighbour lists
};

// space: the d conditioning columns, cause: the cause block's columns, each of n transformed
// values; K the neighbours asked for. Neighbourhood::nearest gives weights 1, R2 0 and k = K.
// Neighbourhood::adaptive, for each cause column c: the least squares of c on [1, Z] over the
// observations whose c and Z are all finite (every column centred by its mean, sums in
// ascending index order; modified Gram-Schmidt over Z's columns in coordinate order, a column
// dropped with coefficient 0 when its residual norm is at most 1e-12 times its centred norm;
// back substitution), R2_c = 1 - RSS / TSS clamped to [0, 1], 0 when TSS is 0 or R2_c is not
// finite. R2 = max R2_c, b_j = max |coefficient of Z_j|, top = max b_j; w_j = 1 unless top is
// finite and positive, then (1 - R2) + R2 * b_j / top; k = K below R2 0.5, min(K, 3) below 0.9,
// min(K, 2) from there. With d = 0, or fewer than d + 2 complete observations for any cause
// column: weights 1, R2 0 and k = K.
NeighbourhoodChoice choose_neighbourhood(Neighbourhood scheme,
                                         std::span<const double* const> space,
                                         std::span<const double* const> cause, int n, int K);

// The columns w_j * Z_j, each product rounded once.
std::vector<std::vector<double>> weighted_columns(std::span<const double* const> space,
                                                  std::span<const double> weights, int n);

}  // namespace nlgc::stats
