// Internal to the core: the coordinates of an observation and the four kernel groups.
//
// An observation holds, in this order, the cause lags, the effect lags, the lead (the
// effect's next value) and the conditioning coordinates; squared differences are added from
// left to right in that order. The groups, in the order of the density arrays:
//   joint          all coordinates                       (x y z w for lag 1)
//   past           all but the lead                      (x y w)
//   without_cause  all but the cause coordinates         (y z w)
//   conditioning   the effect and conditioning ones      (y w)
// The pair loops take the counts as a Shape: FixedShape fixes them at compile time (every
// layout of at most kMostFixedCoords coordinates; their arrays then sit in registers and their
// group distances are spelled out), AnyShape reads them at run time. Both add the same squares
// in the same order.
#pragma once

#include <array>
#include <utility>

namespace nlgc::kernels {

enum Group : int { kJoint = 0, kPast = 1, kWithoutCause = 2, kConditioning = 3 };
inline constexpr int kGroups = 4;

// Coordinate counts of an observation; d = cause + effect + 1 + conditioning.
struct Layout {
  int cause = 1;
  int effect = 1;
  int conditioning = 1;
  constexpr int coords() const { return cause + effect + 1 + conditioning; }
  constexpr int lead() const { return cause + effect; }
  constexpr bool operator==(const Layout&) const = default;
};

// Whether coordinate c belongs to group g.
constexpr bool in_group(const Layout& s, int g, int c) {
  switch (g) {
    case kJoint: return true;
    case kPast: return c != s.lead();
    case kWithoutCause: return c >= s.cause;
    default: return c >= s.cause && c != s.lead();
  }
}

// Coordinates an AnyShape loop keeps on the stack; more are refused before any loop runs.
inline constexpr int kMaxCoords = 64;

// The sharpening only counts coordinates: one loop serves every layout of Coords.
template <int Coords>
struct FixedCount {
  static constexpr int kCapacity = Coords;
  explicit FixedCount(const Layout&) {}
  static constexpr int coords() { return Coords; }
};

template <int Cause, int Effect, int Conditioning>
struct FixedShape {
  static constexpr Layout kLayout{Cause, Effect, Conditioning};
  static constexpr int kCapacity = kLayout.coords();
  using Points = FixedCount<kCapacity>;  // the shape of its sharpening
  explicit FixedShape(const Layout&) {}
  static constexpr int coords() { return kCapacity; }
  static constexpr int lead() { return kLayout.lead(); }
};

// The layouts that get loops of fixed shape: every one of at most kMostFixedCoords
// coordinates, by cause, effect and conditioning count in ascending order.
inline constexpr int kMostFixedCoords = 8;
inline constexpr int kFixedLayoutCount = [] {
  int count = 0;
  for (int cause = 1; cause + 2 <= kMostFixedCoords; ++cause)
    for (int effect = 1; cause + effect + 1 <= kMostFixedCoords; ++effect)
      count += kMostFixedCoords - (cause + effect + 1) + 1;
  return count;
}();
inline constexpr std::array<Layout, kFixedLayoutCount> kFixedLayouts = [] {
  std::array<Layout, kFixedLayoutCount> list{};
  int k = 0;
  for (int cause = 1; cause + 2 <= kMostFixedCoords; ++cause)
    for (int effect = 1; cause + effect + 1 <= kMostFixedCoords; ++effect)
      for (int conditioning = 0; cause + effect + 1 + conditioning <= kMostFixedCoords;
           ++conditioning)
        list[k++] = Layout{cause, effect, conditioning};
  return list;
}();

// Their loops are compiled in parts (pair_loops.inc, fixed_part_kernels), by coordinate count: 3 to 6, 7, 8 (about
// as many layouts each).
inline constexpr int kFixedParts = 3;
constexpr int fixed_part(int coords) { return coords <= 6 ? 0 : coords - 6; }

// The position of a layout in kFixedLayouts; -1 if it has none.
constexpr int fixed_layout_index(const Layout& layout) {
  for (int k = 0; k < kFixedLayoutCount; ++k)
    if (kFixedLayouts[k] == layout) return k;
  return -1;
}

// Capacity: the coordinates its arrays hold (a layout of at most that many); the loops keep a
// few such arrays per step, so a small layout gets small ones.
template <int Capacity>
struct AnyShape {
  static constexpr int kCapacity = Capacity;
  using Points = AnyShape;
  explicit AnyShape(const Layout& layout) : layout(layout) {}
  int coords() const { return layout.coords(); }
  int lead() const { return layout.lead(); }
  Layout layout;
};

// The coordinates of group g of a fixed shape, in the order their squares are added.
template <class S, int G>
constexpr auto group_coordinates() {
  constexpr int size = [] {
    int k = 0;
    for (int c = 0; c < S::kLayout.coords(); ++c) k += in_group(S::kLayout, G, c) ? 1 : 0;
    return k;
  }();
  std::array<int, size> list{};
  int k = 0;
  for (int c = 0; c < S::kLayout.coords(); ++c)
    if (in_group(S::kLayout, G, c)) list[k++] = c;
  return list;
}

// The groups nest between joint and conditioning: every group holds the conditioning group's
// coordinates and lies within the joint one, in the same order, so a left-to-right sum of
// nonnegative squares gives D_conditioning <= D_g <= D_joint for every pair. The pair loops
// rely on it (one range test for the four exps of a pair); it holds for every layout.
constexpr bool groups_nest(const Layout& s) {
  for (int g = 0; g < kGroups; ++g)
    for (int c = 0; c < s.coords(); ++c) {
      if (in_group(s, kConditioning, c) && !in_group(s, g, c)) return false;
      if (in_group(s, g, c) && !in_group(s, kJoint, c)) return false;
    }
  return true;
}

}  // namespace nlgc::kernels
