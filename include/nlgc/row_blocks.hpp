/// @file
/// One test with its O(n^2) pair loops cut into blocks of whole rows, for callers that spread
/// them over processes or machines (the Python package's scheduler= does so on Dask):
///
/// ```cpp
/// nlgc::BlockTest test(x, y, {q}, options);    // checks, embeds and transforms, once
/// // For each stage of block_stages(test.layout()) in turn, every block [begin, end) of
/// // rows, anywhere and in any order, on the test's columns and the earlier stages' values:
/// nlgc::block_rows(test.layout(), stage, columns, sharpened, densities, begin, end, out);
/// // ... the blocks' values joined in row order give the next stage its input ...
/// nlgc::Result r = test.finish(densities, h);  // the bits of run_test
/// ```
///
/// A stage's loops form every row's sums whole, over the other index in ascending order,
/// exactly as the threads of run_test form them: any cut into blocks, any machine (of any
/// instruction set the library runs on) gives the bits of run_test. The stages:
///
/// | stage       | per row                  | joined, it becomes                              |
/// |-------------|--------------------------|-------------------------------------------------|
/// | sharpening  | d sharpened coordinates  | `sharpened`: d columns (with the sharpening)    |
/// | densities   | 4 kernel sums            | `densities`: 4 columns, by densities_from_sums  |
/// | cross       | 1 value of h             | `h`, which finish takes with `densities`        |
///
/// Every column handed to block_rows holds padded_rows(n) values, zeros after the n-th.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "nlgc/nlgc.hpp"

namespace nlgc {

/// What the blocks of a test read besides its columns: plain values, to be sent with them.
struct BlockLayout {
  int cause = 1;         ///< cause coordinates of an observation
  int effect = 1;        ///< effect coordinates (the lead not counted)
  int conditioning = 1;  ///< conditioning coordinates
  int n = 0;             ///< observations
  double bandwidth = 0.0;
  double sharpening_bandwidth = 0.0;  ///< 0: no sharpening stage
  int coordinates() const { return cause + effect + 1 + conditioning; }
};

/// The pair loops' stages, in the order they run.
enum class BlockStage : int { sharpening = 0, densities = 1, cross = 2 };

/// The stages a test of this layout runs: without sharpening, densities and cross alone.
std::vector<BlockStage> block_stages(const BlockLayout& layout);

/// Blocks start at a multiple of this many rows.
inline constexpr int kBlockAlignment = 8;

/// The length of every column that the blocks read: n rounded up to kBlockAlignment.
int padded_rows(int n);

/// The values that stage gives per row: d, 4 or 1.
int values_per_row(const BlockLayout& layout, BlockStage stage);

/// The values of rows begin .. end - 1 (begin a multiple of kBlockAlignment, begin < end <= n)
/// of one stage into out, value by value and row by row within each (out[v * (end - begin) +
/// r] for row begin + r): the sharpened coordinates (sharpening), the kernel sums of the four
/// groups before their division by n - 1 (densities), h after the cross terms (cross).
/// columns: the test's d columns (BlockTest::columns); sharpened: the joined sharpening stage
/// (empty without sharpening); densities: the four joined density columns of
/// densities_from_sums (cross only, else empty). Runs on the calling thread. Throws
/// std::invalid_argument for a range or column count that does not fit.
void block_rows(const BlockLayout& layout, BlockStage stage,
                std::span<const double* const> columns, std::span<const double* const> sharpened,
                std::span<const double* const> densities, int begin, int end, double* out);

/// The densities from the joined kernel sums of the densities stage (4 columns of
/// padded_rows(n) values), in place.
void densities_from_sums(int n, std::span<double* const> sums);

/// A test prepared for its blocks: checked, embedded and transformed as run_test does, once.
class BlockTest {
 public:
  /// The arguments of run_test, checked as run_test checks them (throws Error).
  BlockTest(Series cause, Series effect, std::span<const Series> conditioning,
            const Options& options = {});
  /// Run `run` (0 to 3) of run_both_directions(x, y, conditioning, options), prepared as it
  /// prepares that run (its direction, its transforms; both directions checked).
  static BlockTest both_directions_run(Series x, Series y, std::span<const Series> conditioning,
                                       const Options& options, int run);
  BlockTest(BlockTest&&) noexcept;
  BlockTest& operator=(BlockTest&&) noexcept;
  ~BlockTest();

  const BlockLayout& layout() const;
  /// The transformed columns the blocks read, padded_rows(n) values each.
  const std::vector<std::vector<double>>& columns() const;
  /// False when a NaN (or, with the sharpening, an infinity) makes every kernel sum the same
  /// NaN: finish then needs no stage at all (empty spans and a null h).
  bool needs_blocks() const;
  /// Whether finish needs the statistics of options.permutation.surrogates surrogates
  /// (surrogate_statistics of the same arguments, 0 .. B - 1).
  int surrogates() const;

  /// The result of run_test with the same arguments, from the joined densities (4 columns)
  /// and h of the stages and, when surrogates() > 0, the surrogates' statistics. Throws
  /// std::invalid_argument for columns or statistics that do not fit.
  Result finish(std::span<const double* const> densities, const double* h,
                const SurrogateStatistics* surrogates = nullptr) const;

 private:
  BlockTest(Series cause, Series effect, std::span<const Series> conditioning,
            const Options& options, Transform series, std::span<const Transform> transforms);
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace nlgc
