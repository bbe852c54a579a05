// The donors of a surrogate sample: each observation receives the cause block (all the cause's
// lags) of an observation close to it in the conditioning space, so that the surrogate keeps
// every relation of the sample except the one between the cause and the effect's next value.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace nlgc::stats {

// neighbours: the n*k table of nearest_neighbours. Returns the donor of every observation in
// surrogate b (observation i takes the cause block of donors[i]), from RandomStream(seed, b):
//  1. a random order of 0..n-1 by Fisher-Yates: from the identity, for i = n-1 down to 1,
//     j = below(i + 1) and swap(order[i], order[j]) (n-1 draws);
//  2. the observations in that order each take a neighbour not used yet as a donor, drawn
//     uniformly among those of its row (below(count), counted in row order), and mark it used;
//     when all k are used, a neighbour of the whole row (below(k)). One draw each.
// Requires 1 <= k <= n, a table of n*k entries and b >= 0 (nlgc::Error bad_permutation).
std::vector<int> surrogate_donors(std::span<const int> neighbours, int n, int k,
                                  std::uint64_t seed, int b);

}  // namespace nlgc::stats
