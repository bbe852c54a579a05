// Internal to the core: the steps of testcaus that follow redun, on their own so that they
// can be checked with hand-made densities and projections.
#pragma once

#include "nlgc.h"

namespace nlgc::detail {

// Bartlett-weighted long-run covariance matrix of the four centred density arrays, from the
// shared n, A, K and ohm. Every entry is summed on its own; V[a][b] and V[b][a] come out equal
// bit for bit because their terms are built from the same two products.
void hj_covariance(double V[kGroups][kGroups]);

// Standardises HJ and T2 and forms their p-values from the shared n, A, C, Q, T2, h, K and
// ohm (ohm holds K weights); writes cov, HJ_TVAL, T2_TVAL, p_HJ and p_T2.
void standardise_results();

}  // namespace nlgc::detail
