/*
 * Builds reproducible inputs for the comparison: a seed picks a scenario, which assigns a shape to
 * each series, and further draws from the same generator set lengths, bandwidths, weights, values
 * and modes. One RandomSource is passed by reference through every step, so the order and number
 * of draws are part of what a seed means; adding, dropping or reordering a draw changes what
 * existing seeds produce. Along the way a story string collects what was chosen, so that describe
 * can print it beside the exact parameters.
 */
#include "test_case.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "random_source.h"
#include "run_setup.h"

namespace nlgc_test {
namespace {

enum class Shape {
  gaussian,
  cauchy,
  student_t,
  ties,          // a handful of distinct values
  signed_zeros,  // -0.0, +0.0 and 1.0, which the ranking must treat as ties
  constant,
  large_offset,  // 100000000.0, 100000000.1, ...: the one-pass variance cancels
  with_nan,
  with_infinity,
  ramp,          // already in order
  reverse_ramp,  // the sort's worst case
  huge_spread,   // distances so large that every kernel underflows (or overflows)
};
// Must equal the number of enumerators in Shape: any_shape casts an integer from 0 to kShapes - 1,
// so a shape added without raising this is never drawn by it, and too large a value yields no
// valid shape.
constexpr int kShapes = 12;

const char* name(Shape s) {
  switch (s) {
    case Shape::gaussian:
      return "gaussian";
    case Shape::cauchy:
      return "cauchy";
    case Shape::student_t:
      return "student-t(3)";
    case Shape::ties:
      return "ties";
    case Shape::signed_zeros:
      return "signed zeros";
    case Shape::constant:
      return "constant";
    case Shape::large_offset:
      return "large offset";
    case Shape::with_nan:
      return "with NaN";
    case Shape::with_infinity:
      return "with infinity";
    case Shape::ramp:
      return "ramp";
    case Shape::reverse_ramp:
      return "reverse ramp";
    case Shape::huge_spread:
      return "huge spread";
  }
  return "?";
}

// Fills N values of one shape, with N at least 1 for the shapes that overwrite an entry. Location
// and scale are drawn first for every shape, even those that ignore them, so these two draws are
// spent whatever the shape; the scale is log-uniform from 0.1 to 10.
std::vector<double> make_series(Shape shape, int N, RandomSource& rng) {
  std::vector<double> s(static_cast<std::size_t>(N));
  const double loc = rng.between(-5.0, 5.0);
  const double scale = std::pow(10.0, rng.between(-1.0, 1.0));
  switch (shape) {
    case Shape::gaussian:
    case Shape::with_nan:
    case Shape::with_infinity:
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
      // Only the first k entries of the set are used, so k = 1 gives a series of nothing but -1.0
      // and k = 6 uses the whole set.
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
      // Either the tenths cycle 0 to 9 in order, which gives an exactly periodic series, or each
      // one is drawn at random.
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
      // One time in five the spread is 1e200, whose square exceeds the range of a double, so
      // squared distances become infinite; otherwise it lies between 1e6 and 1e12 and squares stay
      // finite.
      const double spread = rng.chance(0.2) ? 1e200 : std::pow(10.0, rng.between(6.0, 12.0));
      for (auto& v : s) v = spread * rng.gaussian();
      break;
    }
  }
  // The series is gaussian up to here; a single random entry is replaced, so the rest stays
  // ordinary data.
  if (shape == Shape::with_nan)
    s[rng.between(0, N - 1)] = std::numeric_limits<double>::quiet_NaN();
  if (shape == Shape::with_infinity) {
    s[rng.between(0, N - 1)] =
        (rng.chance(0.5) ? 1 : -1) * std::numeric_limits<double>::infinity();
  }
  return s;
}

Shape any_shape(RandomSource& rng) { return static_cast<Shape>(rng.between(0, kShapes - 1)); }

// Roles in the order x, y, z, q, u; index 2 (z) may instead be the lead of y.
constexpr const char* kRoles[] = {"x", "y", "z", "q", "u"};

struct Scenario {
  const char* name;
  Entry entry;
  // Writes the first count entries of roles and leaves the others untouched.
  void (*shapes)(Shape* roles, int count, RandomSource& rng);
  bool tiny_bandwidths;
};

void all_gaussian(Shape* r, int count, RandomSource&) {
  for (int i = 0; i < count; i++) r[i] = Shape::gaussian;
}
void heavy_tails(Shape* r, int count, RandomSource& rng) {
  for (int i = 0; i < count; i++) r[i] = rng.chance(0.5) ? Shape::cauchy : Shape::student_t;
}
void with_ties(Shape* r, int count, RandomSource& rng) {
  for (int i = 0; i < count; i++) {
    // Works out at 49% ties, 21% signed zeros and 30% gaussian per role.
    r[i] = rng.chance(0.7) ? (rng.chance(0.7) ? Shape::ties : Shape::signed_zeros)
                           : Shape::gaussian;
  }
}
void one_constant(Shape* r, int count, RandomSource& rng) {
  all_gaussian(r, count, rng);
  r[rng.between(0, count - 1)] = Shape::constant;
}
void all_constant(Shape* r, int count, RandomSource&) {
  for (int i = 0; i < count; i++) r[i] = Shape::constant;
}
void one_nan(Shape* r, int count, RandomSource& rng) {
  all_gaussian(r, count, rng);
  r[rng.between(0, count - 1)] = Shape::with_nan;
}
void large_offsets(Shape* r, int count, RandomSource& rng) {
  all_gaussian(r, count, rng);
  // The roles are drawn with replacement, so three rounds may hit the same series and leave fewer
  // than three with an offset.
  for (int k = rng.between(1, 3); k > 0; k--)
    r[rng.between(0, count - 1)] = Shape::large_offset;
}
void huge_spreads(Shape* r, int count, RandomSource&) {
  for (int i = 0; i < count; i++) r[i] = Shape::huge_spread;
}
void mixed(Shape* r, int count, RandomSource& rng) {
  for (int i = 0; i < count; i++) r[i] = any_shape(rng);
}
void ordered_and_infinite(Shape* r, int count, RandomSource& rng) {
  const Shape pick[] = {Shape::ramp, Shape::reverse_ramp, Shape::with_infinity,
                        Shape::gaussian};
  for (int i = 0; i < count; i++) r[i] = pick[rng.between(0, 3)];
}

// The position in this table is tied to the seed by make_case, so inserting, removing or moving an
// entry gives existing seeds another scenario.
const Scenario kScenarios[] = {
    {"gaussian", Entry::testcaus, all_gaussian, false},
    {"heavy tails", Entry::testcaus, heavy_tails, false},
    {"ties", Entry::testcaus, with_ties, false},
    {"one constant series", Entry::testcaus, one_constant, false},
    {"all constant", Entry::testcaus, all_constant, false},
    {"a NaN", Entry::testcaus, one_nan, false},
    {"large offsets", Entry::testcaus, large_offsets, false},
    {"tiny bandwidths", Entry::testcaus, all_gaussian, true},
    {"huge spread, raw", Entry::redun, huge_spreads, false},
    {"all constant, raw", Entry::redun, all_constant, false},
    {"mixed", Entry::testcaus, mixed, false},
    {"mixed, raw", Entry::redun, mixed, false},
    {"ordered and infinite", Entry::testcaus, ordered_and_infinite, false},
};
constexpr int kScenarioCount = sizeof kScenarios / sizeof kScenarios[0];

// Modes 0 and 1 get 40% each; the remaining 20% is split between -3 to -1 and 2 to 5, so values
// other than the two common ones are exercised too.
int pick_mode(RandomSource& rng) {
  const double p = rng.unit();
  if (p < 0.4) return 0;
  if (p < 0.8) return 1;
  if (p < 0.9) return rng.between(-3, -1);
  return rng.between(2, 5);
}

// Weights with the lag terms already doubled: K = 3 gives 1, 4/3, 2/3. K = 0 gives an empty
// vector.
std::vector<double> bartlett(int K) {
  std::vector<double> ohm(static_cast<std::size_t>(K));
  if (K > 0) ohm[0] = 1.0;
  for (int j = 1; j < K; j++) ohm[j] = 2.0 * (1.0 - static_cast<double>(j) / K);
  return ohm;
}

void pick_parameters(Case& c, bool tiny, RandomSource& rng, std::ostringstream& story) {
  // Needed in every branch, because the weights below may come from s.ohm even when the bandwidths
  // do not come from N.
  const nlgc_ref::RunSetup s = nlgc_ref::run_setup(c.N, c.conditioning);
  if (tiny) {
    c.EPS = std::pow(10.0, rng.between(-4.0, -2.0));
    c.eps2 = std::pow(10.0, rng.between(-4.0, -2.0));
    c.C2 = (c.EPS * c.EPS) / ((c.eps2 + c.eps2) * c.eps2);
    story << "tiny bandwidths";
  } else if (rng.chance(0.6)) {
    c.EPS = s.EPS;
    c.eps2 = s.eps2;
    c.C2 = s.C2;
    story << "bandwidths from N";
  } else {
    c.EPS = std::pow(10.0, rng.between(-1.0, 0.5));
    c.eps2 = std::pow(10.0, rng.between(-1.0, 0.7));
    const double p = rng.unit();
    // Half of these cases keep C2 tied to the bandwidths as EPS^2 / (2 eps2^2), e.g. 0.5 when both
    // are 1; a quarter take an unrelated value that may be negative, and a quarter take 0.
    c.C2 = p < 0.5 ? (c.EPS * c.EPS) / ((c.eps2 + c.eps2) * c.eps2)
                   : (p < 0.75 ? rng.between(-1.0, 3.0) : 0.0);
    story << "arbitrary bandwidths";
  }
  // In one case in ten the bandwidth handed to the run differs from the run-wide EPS, so a core
  // that mixes up the two shows a mismatch.
  c.run_EPS = rng.chance(0.9) ? c.EPS : std::pow(10.0, rng.between(-1.0, 0.5));

  const double p = rng.unit();
  if (p < 0.7) {
    c.ohm = s.ohm;
    story << ", K from N";
  } else if (p < 0.8) {
    c.ohm = bartlett(1);
  } else if (p < 0.9) {
    c.ohm = bartlett(2);
  } else if (p < 0.95) {
    c.ohm = bartlett(rng.between(3, 12));
  } else {
    c.ohm.resize(static_cast<std::size_t>(rng.between(1, 6)));
    for (auto& w : c.ohm) w = rng.between(-1.0, 2.0);
    story << ", arbitrary weights";
  }
}

void fill_series(Case& c, const Shape* shapes, RandomSource& rng, std::ostringstream& story) {
  std::vector<double>* columns[] = {&c.x, &c.y, &c.z, &c.q, &c.u};
  // Three series plus one or two conditioning ones; with conditioning 1 the loop stops before u,
  // which stays empty.
  const int count = 3 + c.conditioning;
  for (int r = 0; r < count; r++) *columns[r] = make_series(shapes[r], c.N, rng);
  story << "; x " << name(shapes[0]) << ", y " << name(shapes[1]);
  // As the driver builds it: z_t = y_{t+1}, the last entry left at zero.
  if (rng.chance(0.75)) {
    // Replaces the whole series drawn for z, so its shape no longer matters, while a NaN at y[t]
    // with t > 0 also appears at z[t - 1].
    for (int t = 0; t + 1 < c.N; t++) c.z[t] = c.y[t + 1];
    c.z[c.N - 1] = 0.0;
    story << ", z lead of y";
  } else {
    story << ", z " << name(shapes[2]);
  }
  for (int r = 3; r < count; r++) story << ", " << kRoles[r] << " " << name(shapes[r]);
}

}  // namespace

Case make_case(std::uint64_t seed, int max_n) {
  RandomSource rng(seed);
  Case c;
  c.seed = seed;
  // Two consecutive values per scenario, one for each conditioning count. With 13 scenarios the
  // cycle is 26 seeds: seed 17 gives pick 17, hence scenario 8 with conditioning 2.
  const int pick = static_cast<int>(seed % (2 * kScenarioCount));
  const Scenario& scenario = kScenarios[pick / 2];
  c.conditioning = 1 + pick % 2;
  c.entry = scenario.entry;

  if (max_n < 2) max_n = 2;
  if (rng.chance(0.15)) {
    c.n = rng.between(2, std::min(4, max_n));
  } else {
    const double u = rng.unit();  // squared: mostly small runs, now and then a long one
    // With max_n = 300, u = 0.5 gives 2 + int(74.75) = 76, so half the draws of a uniform u stay
    // at or below about a quarter of the maximum.
    c.n = 2 + static_cast<int>(u * u * (max_n - 1));
    if (c.n > max_n) c.n = max_n;
  }
  // N may equal n, in which case the zero that ends a lead z falls inside the observations instead
  // of after them.
  c.N = rng.chance(0.8) ? c.n + 1 : c.n + rng.between(0, 6);

  std::ostringstream story;
  story << scenario.name << "; ";
  pick_parameters(c, scenario.tiny_bandwidths, rng, story);

  // With four series the fifth entry stays unset; fill_series reads only the first 3 +
  // conditioning.
  Shape shapes[5];
  scenario.shapes(shapes, 3 + c.conditioning, rng);
  fill_series(c, shapes, rng, story);

  // redun cases keep modes empty. A second mode makes a second run on what the first left behind,
  // and after a first mode of 0 or less it is usually 1.
  if (c.entry == Entry::testcaus) {
    c.modes.push_back(pick_mode(rng));
    if (rng.chance(0.5))
      c.modes.push_back(c.modes[0] <= 0 && rng.chance(0.7) ? 1 : pick_mode(rng));
  }
  c.story = story.str();
  return c;
}

Case make_large_case(std::uint64_t seed, int n, int conditioning, int mode) {
  RandomSource rng(seed);
  Case c;
  c.seed = seed;
  c.conditioning = conditioning;
  c.entry = Entry::testcaus;
  c.n = n;
  c.N = n + 1;
  c.modes = {mode};
  const nlgc_ref::RunSetup s = nlgc_ref::run_setup(c.N, conditioning);
  c.EPS = c.run_EPS = s.EPS;
  c.eps2 = s.eps2;
  c.C2 = s.C2;
  c.ohm = s.ohm;
  std::ostringstream story;
  story << "long run; bandwidths and K from N";
  // In role order x, y, z, q, u; the last is used only with conditioning 2.
  const Shape shapes[] = {Shape::gaussian, Shape::student_t, Shape::gaussian, Shape::ties,
                          Shape::cauchy};
  fill_series(c, shapes, rng, story);
  c.story = story.str();
  return c;
}

std::string describe(const Case& c) {
  std::ostringstream out;
  // 17 significant digits are enough to recover each finite double exactly from the printed text.
  out.precision(17);
  out << (c.conditioning == 1 ? "nlgc" : "nlgc_4vars") << ", "
      << (c.entry == Entry::testcaus ? "testcaus" : "redun on raw series");
  if (!c.modes.empty()) {
    out << ", mode";
    for (int m : c.modes) out << ' ' << m;
  }
  out << ", n=" << c.n << " N=" << c.N << ", EPS=" << c.EPS << " eps2=" << c.eps2
      << " C2=" << c.C2 << " run EPS=" << c.run_EPS << ", K=" << c.ohm.size() << " ohm=";
  for (double w : c.ohm) out << w << ' ';
  out << "(" << c.story << ")";
  return out.str();
}

}  // namespace nlgc_test
