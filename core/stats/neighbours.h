// The k nearest neighbours of every observation in the conditioning space, by the maximum norm.
// Computed once per test; every surrogate draws its donors from these lists.
#pragma once

#include <span>
#include <vector>

namespace nlgc::stats {

// columns: the conditioning space, one pointer per coordinate to its n values (already
// transformed). Returns n*k indices; row i holds observation i itself first, then the k-1
// nearest other observations in ascending order of (distance, index). The distance of two
// observations is the largest fabs(a - b) over the coordinates, +infinity when any of these
// differences is NaN; so an observation with a NaN or infinite coordinate lies at +infinity
// from every other one. With no coordinates at all every distance is 0.
//
// Requires 1 <= k <= n (nlgc::Error bad_permutation otherwise) and threads >= 1 (bad_threads).
// Rows are shared out among the threads; every row is the same whatever the thread count.
std::vector<int> nearest_neighbours(std::span<const double* const> columns, int n, int k,
                                    int threads);

// Throws nlgc::Error bad_permutation unless 1 <= k <= n.
void check_neighbour_count(int k, int n);

}  // namespace nlgc::stats
