/*
 * Decides which family each series of a case belongs to and generates its values. pick_shapes maps
 * a scenario number to a table entry, which fills an array with one shape per series; make_series
 * then draws a series of a given shape. Both draw from the caller's RandomSource, so adding,
 * removing or reordering a draw changes what every later draw of the same seed yields.
 */
#include "shapes.h"

#include <cmath>
#include <limits>

namespace nlgc_test {

const char* name(Shape s) {
  switch (s) {
    case Shape::gaussian: return "gaussian";
    case Shape::cauchy: return "cauchy";
    case Shape::student_t: return "student-t(3)";
    case Shape::ties: return "ties";
    case Shape::signed_zeros: return "signed zeros";
    case Shape::constant: return "constant";
    case Shape::large_offset: return "large offset";
    case Shape::with_nan: return "with NaN";
    case Shape::with_infinity: return "with infinity";
    case Shape::ramp: return "ramp";
    case Shape::reverse_ramp: return "reverse ramp";
    case Shape::far_value: return "one far value";
    case Shape::huge_spread: return "huge spread";
  }
  return "?";
}

// N must be at least 1 for the shapes that overwrite one entry, because its index is drawn from
// [0, N - 1].
std::vector<double> make_series(Shape shape, int N, RandomSource& rng) {
  std::vector<double> s(static_cast<std::size_t>(N));
  // Location and scale are drawn even for shapes that ignore them. The scale is uniform in its
  // exponent, from 0.1 to 10, so values below and above 1 are equally likely.
  const double loc = rng.between(-5.0, 5.0);
  const double scale = std::pow(10.0, rng.between(-1.0, 1.0));
  switch (shape) {
    case Shape::gaussian:
    case Shape::with_nan:
    case Shape::with_infinity:
    case Shape::far_value:
      for (auto& v : s) v = loc + scale * rng.gaussian();
      break;
    case Shape::cauchy:
      for (auto& v : s) v = loc + scale * rng.cauchy();
      break;
    case Shape::student_t:
      for (auto& v : s) v = loc + scale * rng.student_t3();
      break;
    case Shape::ties: {
      const double set[] = {-1.0, 0.0, 0.5, 2.0, 3.25, -7.5};
      // Only the first k values of the set are used: k = 3 gives -1.0, 0.0 and 0.5, and k = 1
      // gives a constant series.
      const int k = rng.between(1, 6);
      for (auto& v : s) v = set[rng.between(0, k - 1)];
      break;
    }
    case Shape::signed_zeros: {
      const double set[] = {-0.0, 0.0, 1.0};
      for (auto& v : s) v = set[rng.between(0, 2)];
      break;
    }
    case Shape::constant:
      for (auto& v : s) v = loc;
      break;
    case Shape::large_offset: {
      // Half of these series cycle through the tenths in order, so s[12] is 100000000.2; the
      // others draw each tenth at random.
      const bool in_turn = rng.chance(0.5);
      for (int t = 0; t < N; t++) {
        const int tenth = in_turn ? t % 10 : rng.between(0, 9);
        s[t] = 100000000.0 + tenth / 10.0;
      }
      break;
    }
    case Shape::ramp:
      for (int t = 0; t < N; t++) s[t] = loc + scale * t;
      break;
    case Shape::reverse_ramp:
      for (int t = 0; t < N; t++) s[t] = loc - scale * t;
      break;
    case Shape::huge_spread: {
      // One series in five uses 1e200, whose square is beyond the range of a double. The others
      // stay between 1e6 and 1e12, whose squares are finite.
      const double spread = rng.chance(0.2) ? 1e200 : std::pow(10.0, rng.between(6.0, 12.0));
      for (auto& v : s) v = spread * rng.gaussian();
      break;
    }
  }
  // The special values overwrite one entry of a finished gaussian series, so the rest stay
  // ordinary numbers.
  if (shape == Shape::with_nan)
    s[rng.between(0, N - 1)] = std::numeric_limits<double>::quiet_NaN();
  if (shape == Shape::with_infinity)
    s[rng.between(0, N - 1)] =
        (rng.chance(0.5) ? 1 : -1) * std::numeric_limits<double>::infinity();
  // With loc = 2 and scale = 0.5 the entry becomes 500002 or -499998. The right side of an
  // assignment is evaluated first, so the sign is drawn before the position.
  if (shape == Shape::far_value) s[rng.between(0, N - 1)] = loc + (rng.chance(0.5) ? 1e6 : -1e6) * scale;
  return s;
}

namespace {

// This relies on the enumerators running from 0 without gaps and on kShapes matching them; a shape
// added without raising kShapes would not be drawn here.
Shape any_shape(RandomSource& rng) { return static_cast<Shape>(rng.between(0, kShapes - 1)); }

void fill(Shape* r, int count, Shape shape) {
  for (int i = 0; i < count; i++) r[i] = shape;
}

struct Scenario {
  const char* name;
  void (*shapes)(Shape* roles, int count, RandomSource& rng);
};

// An entry's position is its scenario number, so inserting or reordering entries changes which
// data a given number replays. The entries that single out one series need count to be at least 1.
const Scenario kScenarios[] = {
    {"gaussian", [](Shape* r, int count, RandomSource&) { fill(r, count, Shape::gaussian); }},
    {"heavy tails",
     [](Shape* r, int count, RandomSource& rng) {
       for (int i = 0; i < count; i++) r[i] = rng.chance(0.5) ? Shape::cauchy : Shape::student_t;
     }},
    {"ties",
     [](Shape* r, int count, RandomSource& rng) {
       // Per series this gives ties with probability 0.49, signed zeros with 0.21 and gaussian
       // with 0.3.
       for (int i = 0; i < count; i++)
         r[i] = rng.chance(0.7) ? (rng.chance(0.7) ? Shape::ties : Shape::signed_zeros)
                                : Shape::gaussian;
     }},
    {"one constant series",
     [](Shape* r, int count, RandomSource& rng) {
       fill(r, count, Shape::gaussian);
       r[rng.between(0, count - 1)] = Shape::constant;
     }},
    {"all constant", [](Shape* r, int count, RandomSource&) { fill(r, count, Shape::constant); }},
    {"a NaN",
     [](Shape* r, int count, RandomSource& rng) {
       fill(r, count, Shape::gaussian);
       r[rng.between(0, count - 1)] = Shape::with_nan;
     }},
    {"large offsets",
     [](Shape* r, int count, RandomSource& rng) {
       fill(r, count, Shape::gaussian);
       // The same series may be picked more than once, so three draws can leave just one with a
       // large offset.
       for (int k = rng.between(1, 3); k > 0; k--) r[rng.between(0, count - 1)] = Shape::large_offset;
     }},
    {"a far value",
     [](Shape* r, int count, RandomSource& rng) {
       fill(r, count, Shape::gaussian);
       r[rng.between(0, count - 1)] = Shape::far_value;
     }},
    {"huge spread", [](Shape* r, int count, RandomSource&) { fill(r, count, Shape::huge_spread); }},
    {"ordered and infinite",
     [](Shape* r, int count, RandomSource& rng) {
       const Shape pick[] = {Shape::ramp, Shape::reverse_ramp, Shape::with_infinity,
                             Shape::gaussian};
       for (int i = 0; i < count; i++) r[i] = pick[rng.between(0, 3)];
     }},
    {"mixed",
     [](Shape* r, int count, RandomSource& rng) {
       for (int i = 0; i < count; i++) r[i] = any_shape(rng);
     }},
    // ordinary data weigh most: the comparisons between finite numbers are the strong ones
    {"gaussian", [](Shape* r, int count, RandomSource&) { fill(r, count, Shape::gaussian); }},
    {"heavy tails and ties",
     [](Shape* r, int count, RandomSource& rng) {
       const Shape pick[] = {Shape::gaussian, Shape::student_t, Shape::ties, Shape::cauchy};
       for (int i = 0; i < count; i++) r[i] = pick[rng.between(0, 3)];
     }},
};
constexpr int kScenarioCount = sizeof kScenarios / sizeof kScenarios[0];

}  // namespace

const char* pick_shapes(int scenario, Shape* shapes, int count, RandomSource& rng) {
  // The table has 13 entries, so scenario 27 selects entry 1. A negative number would give a
  // negative index and must not be passed.
  const Scenario& s = kScenarios[scenario % kScenarioCount];
  s.shapes(shapes, count, rng);
  return s.name;
}

}  // namespace nlgc_test
