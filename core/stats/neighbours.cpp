#include "stats/neighbours.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <mutex>
#include <numeric>
#include <string>

#include "kernels/thread_team.h"
#include "nlgc/error.hpp"

namespace nlgc::stats {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kRowsPerChunk = 64;  // rows a thread takes at a time
constexpr int kLeafSize = 16;      // observations a tree leaf holds at most

struct Candidate {
  double distance;  // never NaN
  int index;
};

bool closer(const Candidate& a, const Candidate& b) {
  return a.distance < b.distance || (a.distance == b.distance && a.index < b.index);
}

// The best candidates of one row so far, as a max-heap on (distance, index): its worst on top.
class NearestList {
 public:
  explicit NearestList(int capacity) : capacity_(static_cast<std::size_t>(capacity)) {
    heap_.reserve(capacity_);
  }

  // No candidate farther than this can enter; +infinity while the list has room.
  double reach() const { return heap_.size() < capacity_ ? kInf : heap_.front().distance; }

  // Whether a candidate at this distance and index would enter.
  bool admits(double distance, int index) const {
    return heap_.size() < capacity_ || closer(Candidate{distance, index}, heap_.front());
  }

  void offer(double distance, int index) {
    const Candidate c{distance, index};
    if (heap_.size() < capacity_) {
      heap_.push_back(c);
      std::push_heap(heap_.begin(), heap_.end(), closer);
    } else if (closer(c, heap_.front())) {
      std::pop_heap(heap_.begin(), heap_.end(), closer);
      heap_.back() = c;
      std::push_heap(heap_.begin(), heap_.end(), closer);
    }
  }

  // Writes the indices in ascending order of (distance, index) and empties the list.
  void drain_into(int* out) {
    std::sort_heap(heap_.begin(), heap_.end(), closer);
    for (std::size_t t = 0; t < heap_.size(); ++t) out[t] = heap_[t].index;
    heap_.clear();
  }

 private:
  std::size_t capacity_;
  std::vector<Candidate> heap_;
};

// Calls row_range(begin, end) for chunks of rows handed out one at a time, on up to `threads`
// threads of the process's pool (the calling one among them); make_worker() gives each chunk
// its own row_range with its own scratch space. Rethrows the first exception a chunk raised,
// after the others have ended; none starts once one has failed.
template <class MakeWorker>
void for_each_row_chunk(int n, int threads, const MakeWorker& make_worker) {
  const int chunks = (n + kRowsPerChunk - 1) / kRowsPerChunk;
  std::exception_ptr failure;
  std::mutex failure_lock;
  std::atomic<bool> failed{false};
  kernels::ThreadTeam team(threads);
  team.for_each_block(
      chunks,
      [&](int chunk) {
        if (failed.load()) return;
        try {
          auto row_range = make_worker();
          const int begin = chunk * kRowsPerChunk;
          row_range(begin, std::min(n, begin + kRowsPerChunk));
        } catch (...) {
          const std::lock_guard<std::mutex> hold(failure_lock);
          if (!failure) failure = std::current_exception();
          failed.store(true);
        }
      },
      [&] { return failed.load(); });
  if (failure) std::rethrow_exception(failure);
}

// The observations as rows of d coordinates each.
std::vector<double> observation_rows(std::span<const double* const> columns, int n) {
  const std::size_t d = columns.size();
  std::vector<double> rows(static_cast<std::size_t>(n) * d);
  for (std::size_t c = 0; c < d; ++c)
    for (int i = 0; i < n; ++i) rows[static_cast<std::size_t>(i) * d + c] = columns[c][i];
  return rows;
}

// A k-d tree on observations whose coordinates are all finite, so that no difference is NaN.
// Each inner node splits its observations at the median of its widest coordinate; the search
// skips a subtree only when no observation in it can enter the list: a lower bound of their
// distance lies beyond the current k-1-th candidate, or at it while their lowest index lies
// above. The bound is the rounded difference to the splitting value, which rounding keeps below
// the rounded difference to every observation behind it, and under the maximum norm the bounds
// of nested subtrees combine by max; so ties are settled by index exactly as in a pass over all
// pairs. Observations that coincide in every coordinate end in one leaf however many they are,
// searched in index order at one distance. With no coordinates at all that is the whole tree.
class MaxNormTree {
 public:
  MaxNormTree(const std::vector<double>& points, int d, std::vector<int> members)
      : d_(d), slot_index_(std::move(members)) {
    if (!slot_index_.empty()) build(points, 0, static_cast<int>(slot_index_.size()));
    coords_.resize(slot_index_.size() * static_cast<std::size_t>(d));
    for (std::size_t s = 0; s < slot_index_.size(); ++s)
      std::copy_n(points.data() + static_cast<std::size_t>(slot_index_[s]) * d, d,
                  coords_.data() + s * d);
  }

  // Offers the list every tree member other than `self` that may enter it.
  void search(const double* q, int self, NearestList& list) const {
    if (!nodes_.empty()) visit(0, q, self, 0.0, list);
  }

 private:
  struct Node {
    int begin, end;           // slots of the node's observations
    int min_index = 0;        // lowest observation index among them
    int dim = -1;             // coordinate split on; -1 for a leaf
    bool coincident = false;  // a leaf whose observations all have the same coordinates
    double left_high = 0;     // largest value of that coordinate in the left child
    double right_low = 0;     // smallest value of it in the right child
    int left = -1, right = -1;
  };

  int build(const std::vector<double>& points, int begin, int end) {
    const int id = static_cast<int>(nodes_.size());
    nodes_.push_back(Node{begin, end});
    auto coord = [&](int slot, int c) {
      return points[static_cast<std::size_t>(slot_index_[slot]) * d_ + c];
    };
    int dim = -1;
    double widest = 0;
    for (int c = 0; c < d_; ++c) {
      double low = coord(begin, c), high = low;
      for (int s = begin + 1; s < end; ++s) {
        low = std::min(low, coord(s, c));
        high = std::max(high, coord(s, c));
      }
      if (high - low > widest) {
        widest = high - low;
        dim = c;
      }
    }
    if (end - begin <= kLeafSize || dim < 0) {
      // in index order, so that a leaf of coincident observations stops at the first that fails
      std::sort(slot_index_.begin() + begin, slot_index_.begin() + end);
      nodes_[id].min_index = slot_index_[begin];
      nodes_[id].coincident = dim < 0;
      return id;
    }
    const int mid = begin + (end - begin) / 2;
    auto by_coord = [&](int a, int b) {
      return points[static_cast<std::size_t>(a) * d_ + dim] <
             points[static_cast<std::size_t>(b) * d_ + dim];
    };
    std::nth_element(slot_index_.begin() + begin, slot_index_.begin() + mid,
                     slot_index_.begin() + end, by_coord);
    double left_high = coord(begin, dim);
    for (int s = begin + 1; s < mid; ++s) left_high = std::max(left_high, coord(s, dim));
    const double right_low = coord(mid, dim);
    const int left = build(points, begin, mid);
    const int right = build(points, mid, end);
    Node& node = nodes_[id];
    node.min_index = std::min(nodes_[left].min_index, nodes_[right].min_index);
    node.dim = dim;
    node.left_high = left_high;
    node.right_low = right_low;
    node.left = left;
    node.right = right;
    return id;
  }

  double distance_to_slot(const double* q, int s, double reach) const {
    const double* p = coords_.data() + static_cast<std::size_t>(s) * d_;
    double distance = 0;
    for (int c = 0; c < d_ && distance <= reach; ++c)
      distance = std::max(distance, std::fabs(q[c] - p[c]));
    return distance;
  }

  void visit(int id, const double* q, int self, double bound, NearestList& list) const {
    const Node& node = nodes_[id];
    if (!list.admits(bound, node.min_index)) return;
    if (node.coincident) {
      const double distance = distance_to_slot(q, node.begin, kInf);
      for (int s = node.begin; s < node.end; ++s) {
        const int j = slot_index_[s];
        if (j == self) continue;
        if (!list.admits(distance, j)) break;  // and so every higher index
        list.offer(distance, j);
      }
      return;
    }
    if (node.dim < 0) {
      for (int s = node.begin; s < node.end; ++s) {
        const int j = slot_index_[s];
        if (j == self) continue;
        const double distance = distance_to_slot(q, s, list.reach());
        if (list.admits(distance, j)) list.offer(distance, j);
      }
      return;
    }
    const double x = q[node.dim];
    const double to_left = x > node.left_high ? x - node.left_high : 0.0;
    const double to_right = x < node.right_low ? node.right_low - x : 0.0;
    if (to_left <= to_right) {
      visit(node.left, q, self, std::max(bound, to_left), list);
      visit(node.right, q, self, std::max(bound, to_right), list);
    } else {
      visit(node.right, q, self, std::max(bound, to_right), list);
      visit(node.left, q, self, std::max(bound, to_left), list);
    }
  }

  int d_;
  std::vector<int> slot_index_;  // observation held by each slot, in tree order
  std::vector<double> coords_;   // coordinates by slot, d per slot
  std::vector<Node> nodes_;      // nodes_[0] is the root
};

// Observations with a NaN or infinite coordinate lie at +infinity from all others: they stay
// out of the tree, and join a row only to fill it, in index order.
void tree_rows(const std::vector<double>& points, int n, int d, int k, int threads, int* out) {
  std::vector<int> finite, nonfinite;
  for (int i = 0; i < n; ++i) {
    const double* p = points.data() + static_cast<std::size_t>(i) * d;
    (std::all_of(p, p + d, [](double v) { return std::isfinite(v); }) ? finite : nonfinite)
        .push_back(i);
  }
  std::vector<char> is_finite(static_cast<std::size_t>(n), 0);
  for (int i : finite) is_finite[static_cast<std::size_t>(i)] = 1;
  const MaxNormTree tree(points, d, std::move(finite));
  const int fillers = std::min(k - 1, static_cast<int>(nonfinite.size()));

  for_each_row_chunk(n, threads, [&] {
    return [&, list = NearestList(k - 1)](int begin, int end) mutable {
      for (int i = begin; i < end; ++i) {
        int* row = out + static_cast<std::size_t>(i) * k;
        row[0] = i;
        if (!is_finite[static_cast<std::size_t>(i)]) {
          // everything is at +infinity: the lowest other indices
          for (int t = 1, j = 0; t < k; ++j)
            if (j != i) row[t++] = j;
          continue;
        }
        tree.search(points.data() + static_cast<std::size_t>(i) * d, i, list);
        for (int t = 0; t < fillers; ++t) list.offer(kInf, nonfinite[static_cast<std::size_t>(t)]);
        list.drain_into(row + 1);
      }
    };
  });
}

}  // namespace

void check_neighbour_count(int k, int n) {
  if (k < 1)
    throw Error(ErrorCode::bad_permutation,
                "neighbours k = " + std::to_string(k) + " is below 1", "permutation.neighbours");
  if (k > n)
    throw Error(ErrorCode::bad_permutation, "neighbours k = " + std::to_string(k) +
                                                " exceeds the " + std::to_string(n) +
                                                " observations",
                "permutation.neighbours");
}

std::vector<int> nearest_neighbours(std::span<const double* const> columns, int n, int k,
                                    int threads) {
  check_neighbour_count(k, n);
  if (threads < 1)
    throw Error(ErrorCode::bad_threads, "threads = " + std::to_string(threads) + " is below 1",
                "threads");
  std::vector<int> rows(static_cast<std::size_t>(n) * static_cast<std::size_t>(k));
  if (k == 1) {
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
  }
  tree_rows(observation_rows(columns, n), n, static_cast<int>(columns.size()), k, threads,
            rows.data());
  return rows;
}

}  // namespace nlgc::stats
