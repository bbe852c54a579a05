/*
 * Puts one generated case through two implementations of the same computation, the reference in
 * nlgc_ref and the production core in nlgc, and collects the values whose bits differ. Both cores
 * keep their parameters and results in namespace-level variables, so run_both first loads
 * identical contents into both, then compares single sharpened values, and then makes the entry
 * calls in step, comparing series and state after each one. Those variables are shared by the
 * whole process, so two cases must not run at the same time. The report function turns the
 * collected differences into text.
 */
#include "both_cores.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "bit_equal.h"
#include "nlgc.h"
#include "nlgc_ref.h"
#include "random_source.h"

namespace nlgc_test {
namespace {

// Collects differences in the order the checks are made, so the first entry is the earliest point
// at which the cores parted. Later entries may merely follow from it.
class MismatchList {
 public:
  void check(const std::string& where, double reference, double production) {
    // Comparing bits is stricter than ==: 0.0 against -0.0 is recorded, although == calls them
    // equal.
    if (!same_bits(reference, production)) list_.push_back({where, reference, production});
  }
  void check(const std::string& where, const std::vector<double>& reference,
             const std::vector<double>& production) {
    // Vectors of unequal length give a single entry holding the two lengths: 5 against 4 elements
    // of h is listed as "h size" with 5 and 4. The return keeps the loop below from reading past
    // the shorter one.
    if (reference.size() != production.size()) {
      list_.push_back({where + " size", static_cast<double>(reference.size()),
                       static_cast<double>(production.size())});
      return;
    }
    for (std::size_t i = 0; i < reference.size(); i++) {
      if (same_bits(reference[i], production[i])) continue;  // the name only when needed
      list_.push_back({where + "[" + std::to_string(i) + "]", reference[i], production[i]});
    }
  }
  // Moves the list out, so this is the last call on the object.
  std::vector<Mismatch> take() { return std::move(list_); }

 private:
  std::vector<Mismatch> list_;
};

// The same stale contents in both states before a case: whatever a core leaves untouched
// must stay as it was, in both alike.
void install_both(const Case& c) {
  // Each stale value is drawn once and copied to both cores. The order of the draws decides which
  // value lands where, so changing it changes what a given seed replays.
  RandomSource stale(c.seed ^ 0x5eedf00dULL);
  const int K = static_cast<int>(c.ohm.size());
  std::vector<double> h(static_cast<std::size_t>(c.N)), cov(static_cast<std::size_t>(K));
  std::array<std::vector<double>, 4> A;
  for (auto& v : h) v = stale.between(-1.0, 1.0);
  for (auto& a : A) {
    a.resize(static_cast<std::size_t>(c.N));
    for (auto& v : a) v = stale.between(-1.0, 1.0);
  }
  for (auto& v : cov) v = stale.between(-1.0, 1.0);
  double scalars[9];
  for (auto& v : scalars) v = stale.between(-1.0, 1.0);

  nlgc_ref::EPS = c.EPS;
  nlgc_ref::eps2 = c.eps2;
  nlgc_ref::C2 = c.C2;
  nlgc_ref::K = K;
  nlgc_ref::ohm = c.ohm;
  // No valid count is negative, so a core that fails to set n shows up against one that does.
  nlgc_ref::n = -1;
  nlgc_ref::h = h;
  nlgc_ref::A = A;
  nlgc_ref::cov = cov;

  nlgc::EPS = c.EPS;
  nlgc::eps2 = c.eps2;
  nlgc::C2 = c.C2;
  nlgc::K = K;
  nlgc::ohm = c.ohm;
  // The stale contents go in after the allocation, so that they are what the first call finds.
  nlgc::allocate_shared_arrays(c.N, K);
  nlgc::n = -1;
  nlgc::h = h;
  nlgc::A = A;
  nlgc::cov = cov;

  // Nine draws cover ten scalars: C takes 0 to 3, and HJ_TVAL and p_HJ share the last.
  for (int g = 0; g < 4; g++) nlgc_ref::C[g] = nlgc::C[g] = scalars[g];
  nlgc_ref::Q = nlgc::Q = scalars[4];
  nlgc_ref::T2 = nlgc::T2 = scalars[5];
  nlgc_ref::T2_TVAL = nlgc::T2_TVAL = scalars[6];
  nlgc_ref::p_T2 = nlgc::p_T2 = scalars[7];
  nlgc_ref::HJ_TVAL = nlgc::HJ_TVAL = nlgc_ref::p_HJ = nlgc::p_HJ = scalars[8];
}

void compare_states(const std::string& run, MismatchList& m) {
  m.check(run + "n", nlgc_ref::n, nlgc::n);
  m.check(run + "h", nlgc_ref::h, nlgc::h);
  const char* groups[] = {"A[XYZW]", "A[XYW]", "A[YZW]", "A[YW]"};
  for (int g = 0; g < 4; g++) m.check(run + groups[g], nlgc_ref::A[g], nlgc::A[g]);
  for (int g = 0; g < 4; g++)
    m.check(run + "C[" + std::to_string(g) + "]", nlgc_ref::C[g], nlgc::C[g]);
  m.check(run + "Q", nlgc_ref::Q, nlgc::Q);
  m.check(run + "T2", nlgc_ref::T2, nlgc::T2);
  m.check(run + "cov", nlgc_ref::cov, nlgc::cov);
  m.check(run + "T2_TVAL", nlgc_ref::T2_TVAL, nlgc::T2_TVAL);
  m.check(run + "p_T2", nlgc_ref::p_T2, nlgc::p_T2);
  m.check(run + "HJ_TVAL", nlgc_ref::HJ_TVAL, nlgc::HJ_TVAL);
  m.check(run + "p_HJ", nlgc_ref::p_HJ, nlgc::p_HJ);
}

// The series of one core, in the roles of the run.
struct Columns {
  std::vector<double> x, y, z, q, u;
  explicit Columns(const Case& c) : x(c.x), y(c.y), z(c.z), q(c.q), u(c.u) {}
  // An empty u is passed on as a null pointer, whatever data() would return for an empty vector.
  double* U() { return u.empty() ? nullptr : u.data(); }
};

void compare_columns(const std::string& run, const Columns& ref, const Columns& prod,
                     MismatchList& m) {
  m.check(run + "series x", ref.x, prod.x);
  m.check(run + "series y", ref.y, prod.y);
  m.check(run + "series z", ref.z, prod.z);
  m.check(run + "series q", ref.q, prod.q);
  m.check(run + "series u", ref.u, prod.u);
}

// Sharpened values at the first, the last and one random point, for every coordinate and
// for labels that name none.
void compare_sharpening(const Case& c, MismatchList& m) {
  if (c.n < 1) return;  // no point to sharpen
  RandomSource pick(c.seed ^ 0xfacadeULL);
  // With n = 1 the first and last points are both 0, so a difference there is listed more than
  // once.
  const int points[] = {0, c.n - 1, pick.between(0, c.n - 1)};
  const char* labels[] = {"x", "y", "z", "q", "u", "X", "xy", ""};
  for (int j : points) {
    for (const char* label : labels) {
      const std::string where =
          std::string("phihat(\"") + label + "\", j=" + std::to_string(j) + ")";
      if (c.conditioning == 1) {
        m.check(where,
                nlgc_ref::phihat(c.x.data(), c.y.data(), c.z.data(), c.q.data(), label, j, c.n,
                                 c.eps2, c.C2),
                nlgc::phihat(c.x.data(), c.y.data(), c.z.data(), c.q.data(), label, j, c.n,
                             c.eps2, c.C2));
      } else {
        m.check(where,
                nlgc_ref::phihat(c.x.data(), c.y.data(), c.z.data(), c.q.data(), c.u.data(),
                                 label, j, c.n, c.eps2, c.C2),
                nlgc::phihat(c.x.data(), c.y.data(), c.z.data(), c.q.data(), c.u.data(), label,
                             j, c.n, c.eps2, c.C2));
      }
    }
  }
}

}  // namespace

std::vector<Mismatch> run_both(const Case& c) {
  MismatchList m;
  install_both(c);
  compare_sharpening(c, m);

  // Each core works on its own copy, because the entry functions take non-const pointers; the case
  // itself stays unchanged for the report.
  Columns ref(c), prod(c);
  if (c.entry == Entry::redun) {
    if (c.conditioning == 1) {
      nlgc_ref::redun(ref.x.data(), ref.y.data(), ref.z.data(), ref.q.data(), c.n, c.run_EPS);
      nlgc::redun(prod.x.data(), prod.y.data(), prod.z.data(), prod.q.data(), c.n, c.run_EPS);
    } else {
      nlgc_ref::redun(ref.x.data(), ref.y.data(), ref.z.data(), ref.q.data(), ref.u.data(), c.n,
                      c.run_EPS);
      nlgc::redun(prod.x.data(), prod.y.data(), prod.z.data(), prod.q.data(), prod.u.data(),
                  c.n, c.run_EPS);
    }
    compare_columns("redun: ", ref, prod, m);
    compare_states("redun: ", m);
  }
  // Neither the series nor the state is reset between modes: each run starts from what the
  // previous call left, so the order of the modes is part of the case.
  for (std::size_t r = 0; r < c.modes.size(); r++) {
    const int mode = c.modes[r];
    if (c.conditioning == 1) {
      nlgc_ref::testcaus(ref.z.data(), ref.x.data(), ref.y.data(), ref.q.data(), c.n, c.run_EPS,
                         mode);
      nlgc::testcaus(prod.z.data(), prod.x.data(), prod.y.data(), prod.q.data(), c.n, c.run_EPS,
                     mode);
    } else {
      nlgc_ref::testcaus(ref.z.data(), ref.x.data(), ref.y.data(), ref.q.data(), ref.U(), c.n,
                         c.run_EPS, mode);
      nlgc::testcaus(prod.z.data(), prod.x.data(), prod.y.data(), prod.q.data(), prod.U(), c.n,
                     c.run_EPS, mode);
    }
    const std::string run =
        "run " + std::to_string(r + 1) + " (mode " + std::to_string(mode) + "): ";
    compare_columns(run, ref, prod, m);
    compare_states(run, m);
  }
  return m.take();
}

std::string report(const Case& c, const std::vector<Mismatch>& mismatches,
                   const std::string& replay) {
  std::ostringstream out;
  out << "seed " << c.seed << ": " << describe(c) << "\n  " << mismatches.size()
      << " values differ; the first ones (reference vs production):\n";
  // With 12 differences the header says 12 and the first 8 are printed; with 3, all 3 are.
  const std::size_t shown = std::min<std::size_t>(mismatches.size(), 8);
  for (std::size_t i = 0; i < shown; i++) {
    out << "    " << mismatches[i].where << ": " << nlgc_test::describe(mismatches[i].reference)
        << " vs " << nlgc_test::describe(mismatches[i].production) << "\n";
  }
  out << "  replay: " << replay;
  return out.str();
}

}  // namespace nlgc_test
