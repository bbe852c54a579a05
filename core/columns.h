// Internal to the core: the coordinates of an observation and the four kernel groups, for
// W = 1 (nlgc: conditioning on q) or W = 2 (nlgc_4vars: conditioning on q and u).
//
// Every routine that needs to know the number of series is a template over W and reads the
// coordinate lists from the table below, so both programs run the same code.
#pragma once

#include <array>

#include "nlgc.h"

namespace nlgc::detail {

// Coordinate indices in the order in which squared differences are added: x, y, z, q, u.
inline constexpr int kX = 0;
inline constexpr int kY = 1;
inline constexpr int kZ = 2;
inline constexpr int kQ = 3;  // the conditioning coordinates start here
inline constexpr int kU = 4;

template <int W>
inline constexpr int kCoords = 3 + W;

// The run's series, one pointer per coordinate, in coordinate order (read only).
template <int W>
using Columns = std::array<const double*, kCoords<W>>;

// One kernel group: its coordinates in the order their squared differences are added.
template <int W>
struct KernelGroup {
  int size;
  std::array<int, kCoords<W>> coord;
};

// The groups in the order of A and C (XYZW, XYW, YZW, YW): each one's own coordinates,
// followed by all the conditioning coordinates.
template <int W>
constexpr std::array<KernelGroup<W>, kGroups> make_kernel_groups() {
  constexpr int lead_size[kGroups] = {3, 2, 2, 1};
  constexpr int lead[kGroups][3] = {{kX, kY, kZ}, {kX, kY, 0}, {kY, kZ, 0}, {kY, 0, 0}};
  std::array<KernelGroup<W>, kGroups> groups{};
  for (int g = 0; g < kGroups; ++g) {
    int k = 0;
    for (int m = 0; m < lead_size[g]; ++m) groups[g].coord[k++] = lead[g][m];
    for (int w = 0; w < W; ++w) groups[g].coord[k++] = kQ + w;
    groups[g].size = k;
  }
  return groups;
}

template <int W>
inline constexpr std::array<KernelGroup<W>, kGroups> kKernelGroups = make_kernel_groups<W>();

// Whether the coordinates of `inner` appear, in the same order, among those of `outer`: then
// outer's left-to-right sum of nonnegative squares is never below inner's, since each of its
// partial sums is at least the matching one of inner's.
template <int W>
constexpr bool is_subsequence(const KernelGroup<W>& inner, const KernelGroup<W>& outer) {
  int k = 0;
  for (int m = 0; m < outer.size && k < inner.size; ++m)
    if (outer.coord[m] == inner.coord[k]) ++k;
  return k == inner.size;
}

// The groups nest between XYZW and YW: every group lies within XYZW and contains YW, so
// D_YW <= D_g <= D_XYZW for every pair. The pair loops rely on it.
template <int W>
constexpr bool groups_nest() {
  for (const KernelGroup<W>& group : kKernelGroups<W>) {
    if (!is_subsequence(group, kKernelGroups<W>[XYZW])) return false;
    if (!is_subsequence(kKernelGroups<W>[YW], group)) return false;
  }
  return true;
}

// redun for W conditioning series; writes the shared estimation state.
template <int W>
void redun_impl(const Columns<W>& obs, int n, double EPS);

}  // namespace nlgc::detail
