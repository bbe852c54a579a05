// The stages of one test's pair loops in blocks of rows (nlgc/row_blocks.hpp): the loops by
// rows of kernel_sums, one block on the calling thread, so that a block's rows have the bits
// that the threads of run_test give them.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernels/pair_kernels.h"
#include "nlgc/row_blocks.hpp"
#include "stats/kernel_sums.h"

namespace nlgc {
namespace {

// Ties the public block alignment to the kernels' kMaxLanes at compile time, because block_rows
// accepts a begin only at multiples of kBlockAlignment.
static_assert(kBlockAlignment == kernels::kMaxLanes);

kernels::Layout layout_of(const BlockLayout& layout) {
  return {layout.cause, layout.effect, layout.conditioning};
}

// The count must match exactly, so a count of 0 demands an empty span: block_rows uses that to
// refuse input that the stage would not read.
void check_columns(const char* what, std::span<const double* const> columns, std::size_t count) {
  if (columns.size() != count)
    throw std::invalid_argument(std::string(what) + ": " + std::to_string(columns.size()) +
                                " columns, not " + std::to_string(count));
  for (const double* column : columns)
    if (column == nullptr) throw std::invalid_argument(std::string(what) + ": a null column");
}

}  // namespace

// The stages come in the order they must run: densities reads the sharpened columns and cross
// reads the densities. A sharpening bandwidth of 0 means no sharpening, and its stage drops out.
std::vector<BlockStage> block_stages(const BlockLayout& layout) {
  if (layout.sharpening_bandwidth != 0.0)
    return {BlockStage::sharpening, BlockStage::densities, BlockStage::cross};
  return {BlockStage::densities, BlockStage::cross};
}

int padded_rows(int n) { return kernels::padded_count(n); }

// Sizes the caller's output: block_rows writes (end - begin) times this many doubles. Sharpening 8
// rows of 3 coordinates, for example, fills 24.
int values_per_row(const BlockLayout& layout, BlockStage stage) {
  switch (stage) {
    case BlockStage::sharpening: return layout.coordinates();
    case BlockStage::densities: return kernels::kGroups;
    default: return 1;
  }
}

// Writes to out one whole column or group after another, not row by row: value g of row begin + r
// lands at out[g * rows + r]. In a block of 5 rows, value 2 of the second row is out[11].
void block_rows(const BlockLayout& layout, BlockStage stage,
                std::span<const double* const> columns, std::span<const double* const> sharpened,
                std::span<const double* const> densities, int begin, int end, double* out) {
  const int n = layout.n;
  const int d = layout.coordinates();
  if (layout.cause < 1 || layout.effect < 1 || layout.conditioning < 0 ||
      d > kernels::kMaxCoords || n < 2)
    throw std::invalid_argument("block_rows: not the layout of a test");
  // Only begin has to be aligned; end may be any row up to n, so that the last block can stop at n
  // itself.
  if (begin < 0 || begin % kBlockAlignment != 0 || end <= begin || end > n)
    throw std::invalid_argument("block_rows: rows " + std::to_string(begin) + " .. " +
                                std::to_string(end) + " are not a block of the " +
                                std::to_string(n) + " rows");
  const bool sharpening = layout.sharpening_bandwidth != 0.0;
  if (stage == BlockStage::sharpening && !sharpening)
    throw std::invalid_argument("block_rows: a test without sharpening has no sharpening stage");
  check_columns("columns", columns, static_cast<std::size_t>(d));
  // Sharpened columns are input only for the stages after sharpening. In the sharpening stage, and
  // in a test without sharpening, the span must be empty.
  const bool sharp_input = sharpening && stage != BlockStage::sharpening;
  check_columns("sharpened", sharpened, sharp_input ? static_cast<std::size_t>(d) : 0);
  check_columns("densities", densities, stage == BlockStage::cross ? kernels::kGroups : 0);

  const kernels::Layout shape = layout_of(layout);
  const kernels::PairKernels& kernels =
      kernels::implementation_info(kernels::implementation_in_force()).kernels(shape);
  // The last block reaches past n to the kernels' width, as the threads' last block does;
  // its padding lanes form sums of their own, which nobody reads.
  const int width_end = std::min((end + kernels.width - 1) / kernels.width * kernels.width,
                                 padded_rows(n));
  // Only these rows are copied out, though the kernels may compute more: with a width of 4, rows 0
  // to 5 are computed up to row 7, unless padded_rows ends sooner, and 6 are copied.
  const int rows = end - begin;
  const std::size_t padded = static_cast<std::size_t>(padded_rows(n));
  const double* const* obs = columns.data();
  // Without sharpening the observations stand in for their sharpened values, so the later kernels
  // take the same arguments either way.
  const double* const* sharp = sharp_input ? sharpened.data() : columns.data();
  const double EPS = layout.bandwidth;
  switch (stage) {
    case BlockStage::sharpening: {
      // Unlike the other two stages, sharpening writes relative to the block: element 0 of each
      // local column is row begin, hence the copy from local[c].begin().
      const int span = width_end - begin;
      std::vector<std::vector<double>> local(static_cast<std::size_t>(d),
                                             std::vector<double>(static_cast<std::size_t>(span)));
      std::vector<double*> to;
      for (auto& column : local) to.push_back(column.data());
      const double eps2 = layout.sharpening_bandwidth;
      kernels.sharpen(shape, obs, n, eps2, stats::sharpening_factor(EPS, eps2), begin, width_end,
                      to.data());
      for (int c = 0; c < d; ++c)
        std::copy(local[c].begin(), local[c].begin() + rows, out + static_cast<std::size_t>(c) * rows);
      return;
    }
    case BlockStage::densities: {
      // Rows are written at their own index, in arrays of every row.
      std::vector<std::vector<double>> sums(kernels::kGroups, std::vector<double>(padded, 0.0));
      double* to[kernels::kGroups];
      for (int g = 0; g < kernels::kGroups; ++g) to[g] = sums[g].data();
      kernels.densities(shape, obs, sharp, n, EPS, begin, width_end, to);
      for (int g = 0; g < kernels::kGroups; ++g)
        std::copy(sums[g].begin() + begin, sums[g].begin() + end,
                  out + static_cast<std::size_t>(g) * rows);
      return;
    }
    case BlockStage::cross: {
      std::vector<double> h(padded, 0.0);
      // Each row's starting value must be in place before the cross kernel receives h. Padding
      // rows past end start from 0, and their results are not copied.
      for (int j = begin; j < end; ++j) h[j] = stats::projection_start(densities.data(), j);
      kernels.cross(shape, obs, sharp, densities.data(), n, EPS, stats::cross_divisor(n), begin,
                    width_end, h.data());
      std::copy(h.begin() + begin, h.begin() + end, out);
      return;
    }
  }
}

// Turns the sums of the densities stage into densities in place, over all n rows. It belongs after
// the last densities block and before the first cross block, and runs once, since a second call
// would divide again.
void densities_from_sums(int n, std::span<double* const> sums) {
  check_columns("sums", std::span<const double* const>(sums.data(), sums.size()),
                kernels::kGroups);
  stats::divide_first_pass(sums.data(), n);
}

}  // namespace nlgc
