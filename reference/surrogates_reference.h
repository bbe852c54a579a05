// Literal reference of the surrogate samples, for tests only: the neighbour lists and the
// donors written out step by step, slow and plain. It shares no code with the production core,
// not even the bounded draw.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace nlgc_ref {

// columns[c][i]: coordinate c of observation i. Row i: i, then the k-1 other observations
// nearest by the maximum norm, ties by index.
std::vector<int> nearest_neighbours(const std::vector<std::vector<double>>& columns, int n,
                                    int k);

// The random stream of surrogate b.
class SurrogateStream {
 public:
  SurrogateStream(std::uint64_t seed, int b);
  std::uint64_t output();               // the engine's next 64-bit output
  std::uint64_t draw(std::uint64_t m);  // uniform in [0, m)

 private:
  std::mt19937_64 engine;
};

// The adaptive neighbourhood: weights of the conditioning coordinates, the largest R2 of a
// cause column on them, and the k of the neighbour lists, from K asked for.
struct AdaptiveNeighbourhood {
  std::vector<double> weights;
  double r_squared;
  int k;
};
AdaptiveNeighbourhood adaptive_neighbourhood(const std::vector<std::vector<double>>& space,
                                             const std::vector<std::vector<double>>& cause,
                                             int n, int K);

// Donors of surrogate b: the random order, then one neighbour for each observation visited.
std::vector<int> surrogate_donors(const std::vector<int>& neighbours, int n, int k,
                                  std::uint64_t seed, int b);

}  // namespace nlgc_ref
