/*
 * Prepares surrogate samples in two stages: a table of nearest neighbours, then for each surrogate
 * a seeded walk that gives every observation a donor from its own row. The table is flat, with row
 * i starting at i * k, so both stages must get the same n and k. Shuffle and donor choices share
 * one stream, so the order of the draws is part of the result.
 */
#include "reference/surrogates_reference.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace nlgc_ref {

namespace {

double max_norm_distance(const std::vector<std::vector<double>>& columns, int i, int j) {
  double distance = 0;
  for (const std::vector<double>& column : columns) {
    double diff = std::fabs(column[i] - column[j]);
    // Without this, std::max would keep the old distance and hide the NaN, which also arises from
    // infinity minus infinity.
    if (std::isnan(diff)) diff = std::numeric_limits<double>::infinity();
    distance = std::max(distance, diff);
  }
  return distance;
}

}  // namespace

std::vector<int> nearest_neighbours(const std::vector<std::vector<double>>& columns, int n,
                                    int k) {
  std::vector<int> table;
  for (int i = 0; i < n; ++i) {
    std::vector<double> distance(n);
    for (int j = 0; j < n; ++j) distance[j] = max_norm_distance(columns, i, j);
    std::vector<int> others;
    for (int j = 0; j < n; ++j)
      if (j != i) others.push_back(j);
    // the others are in index order, so a stable sort by distance breaks ties by index
    std::stable_sort(others.begin(), others.end(),
                     [&](int a, int b) { return distance[a] < distance[b]; });
    // Placed first by hand, since a duplicate observation with a lower index also has distance 0.
    // Only n - 1 others exist, so k may not exceed n.
    table.push_back(i);
    for (int t = 0; t < k - 1; ++t) table.push_back(others[t]);
  }
  return table;
}

SurrogateStream::SurrogateStream(std::uint64_t seed, int b) {
  const std::uint64_t b64 = static_cast<std::uint64_t>(b);
  std::seed_seq seq{static_cast<std::uint32_t>(seed & 0xffffffffu),
                    static_cast<std::uint32_t>(seed >> 32),
                    static_cast<std::uint32_t>(b64 & 0xffffffffu),
                    static_cast<std::uint32_t>(b64 >> 32)};
  engine.seed(seq);
}

std::uint64_t SurrogateStream::output() { return engine(); }

// Rejection below the largest multiple of m that fits in 2^64, in 128-bit arithmetic.
std::uint64_t SurrogateStream::draw(std::uint64_t m) {
  const unsigned __int128 two64 = static_cast<unsigned __int128>(1) << 64;
  // For m = 3 the limit is 2^64 - 1 and one output is rejected; for a power of two it is 2^64
  // itself, which needs the wider type. m must not be 0.
  const unsigned __int128 limit = two64 - two64 % m;
  while (true) {
    const std::uint64_t r = output();
    if (r < limit) return r % m;
  }
}

std::vector<int> surrogate_donors(const std::vector<int>& neighbours, int n, int k,
                                  std::uint64_t seed, int b) {
  SurrogateStream stream(seed, b);

  // Step 1: a random order by Fisher-Yates.
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  for (int i = n - 1; i >= 1; --i) {
    const int j = static_cast<int>(stream.draw(i + 1));
    std::swap(order[i], order[j]);
  }

  // Step 2: each visited observation takes a neighbour not used yet, or any neighbour.
  std::vector<bool> used(n, false);
  std::vector<int> donors(n, -1);
  for (int t = 0; t < n; ++t) {
    const int i = order[t];
    std::vector<int> row(neighbours.begin() + i * k, neighbours.begin() + (i + 1) * k);
    std::vector<int> not_used;
    for (int j : row)
      if (!used[j]) not_used.push_back(j);
    int donor;
    // A donor repeats only when the whole row is used. Even a single candidate costs a draw, which
    // keeps the stream in step.
    if (!not_used.empty())
      donor = not_used[stream.draw(not_used.size())];
    else
      donor = row[stream.draw(k)];
    used[donor] = true;
    donors[i] = donor;
  }
  return donors;
}

}  // namespace nlgc_ref
