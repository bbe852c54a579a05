/*
 * Draws one donor per observation from its neighbour row, preferring donors that nobody has taken
 * yet. The sizes and the index are checked first, then a single stream supplies the shuffle and
 * after it the donor draws, so adding, removing or reordering a draw changes the donors that a
 * given seed produces.
 */
#include "stats/surrogate_donors.h"

#include <cstddef>
#include <numeric>
#include <string>
#include <utility>

#include "stats/neighbours.h"
#include "nlgc/error.hpp"
#include "stats/random_stream.h"

namespace nlgc::stats {

std::vector<int> surrogate_donors(std::span<const int> neighbours, int n, int k,
                                  std::uint64_t seed, int b) {
  check_neighbour_count(k, n);
  // Widened before multiplying, since n*k can exceed an int: 100000 * 50000 is 5000000000.
  const std::size_t entries = static_cast<std::size_t>(n) * static_cast<std::size_t>(k);
  if (neighbours.size() != entries)
    throw Error(ErrorCode::bad_permutation,
                "neighbour table of " + std::to_string(neighbours.size()) +
                    " entries, expected n*k = " + std::to_string(entries),
                "permutation.neighbours");
  if (b < 0)
    throw Error(ErrorCode::bad_permutation,
                "surrogate index b = " + std::to_string(b) + " is negative", "first");
  RandomStream stream(seed, static_cast<std::uint64_t>(b));

  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  for (int i = n - 1; i >= 1; --i) {
    // The bound i + 1 lets j equal i, so an entry may stay in place; without that the orders would
    // not be equally likely.
    const auto j = static_cast<int>(stream.below(static_cast<std::uint64_t>(i) + 1));
    std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
  }

  std::vector<char> used(static_cast<std::size_t>(n), 0);
  std::vector<int> unused(static_cast<std::size_t>(k));
  std::vector<int> donors(static_cast<std::size_t>(n));
  for (const int i : order) {
    const int* row = neighbours.data() + static_cast<std::size_t>(i) * k;
    // Restarting count reuses the buffer; only the first count entries of unused belong to this
    // row. With row {4, 7} and 4 taken, unused starts with 7 and count is 1, and below(1) still
    // consumes an output.
    int count = 0;
    for (int t = 0; t < k; ++t)
      if (!used[static_cast<std::size_t>(row[t])]) unused[static_cast<std::size_t>(count++)] = row[t];
    const int donor = count > 0
                          ? unused[stream.below(static_cast<std::uint64_t>(count))]
                          : row[stream.below(static_cast<std::uint64_t>(k))];
    used[static_cast<std::size_t>(donor)] = 1;
    donors[static_cast<std::size_t>(i)] = donor;
  }
  return donors;
}

}  // namespace nlgc::stats
