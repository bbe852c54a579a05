/*
 * Wraps the rival computations of each stage (transforms, sharpening, kernel sums, final
 * statistics) behind one call signature per stage, so that a test can feed them the same input and
 * compare what comes out. After the transforms, each entry also carries a predicate saying which
 * layouts or start indices it accepts, to be asked before the call. The lag-1 entries of those
 * later stages pass data through nlgc_ref's global variables, so they must not run concurrently.
 * Sharpening and kernel sums have one library entry per implementation that runs here.
 */
#include "stage_variants.h"

#include <algorithm>
#include <cstddef>
#include <functional>

#include "reference/general_reference.h"
#include "implementations.h"
#include "stats/kernel_sums.h"
#include "stats/long_run_variance.h"
#include "reference/nlgc_ref.h"
#include "kernels/pair_kernels.h"
#include "kernels/thread_team.h"
#include "stats/transforms.h"

namespace nlgc_test {
namespace {

namespace gen = nlgc_ref::general;
namespace kernels = nlgc::kernels;
namespace stats = nlgc::stats;

int size_of(const Column& c) { return static_cast<int>(c.size()); }

// The sums of a run, from whichever form holds them: the lag-1 reference's globals, the general
// reference's intermediates or the library's KernelSums.
template <class Densities, class Means>
Sums sums_of(const std::vector<double>& h, const Densities& A, const Means& C, double HJ,
             double T2) {
  Sums r;
  r.h = h;
  for (int g = 0; g < 4; ++g) {
    r.A[g] = A[g];
    r.C[g] = C[g];
  }
  r.HJ = HJ;
  r.T2 = T2;
  return r;
}

// The lag-1 reference exists for the programs' two shapes only.
bool programs_shape(const Layout& layout) {
  return layout.cause == 1 && layout.effect == 1 &&
         (layout.conditioning == 1 || layout.conditioning == 2);
}

// A configuration of the general reference with the lags of a layout.
gen::Config config_of(const Layout& layout) {
  gen::Config config;
  config.lag_cause = layout.cause;
  config.lag_effect = layout.effect;
  // Only the number of conditioning entries matters: they stay default-constructed, because the
  // data reaches gen::kernel_sums through the intermediates' columns.
  config.conditioning.resize(static_cast<std::size_t>(layout.conditioning));  // lag 1 each
  return config;
}

Columns general_sharpened(const Columns& columns, double eps2, double C2) {
  // The results need their own storage: each sharpened value is computed from all the original
  // columns, so writing in place would feed already sharpened values into later ones.
  Columns out(columns.size(), Column(columns[0].size()));
  for (std::size_t c = 0; c < columns.size(); ++c)
    for (int j = 0; j < size_of(columns[0]); ++j)
      out[c][j] = gen::sharpen(columns, static_cast<int>(c), j, eps2, C2);
  return out;
}

// Label c belongs to column c, so the order here must follow the column order. Four-column layouts
// use the first four.
const char* const kLabels[] = {"x", "y", "z", "q", "u"};

double lag_one_phihat(const Columns& s, const char* label, int j) {
  const int n = size_of(s[0]);
  // Any size other than 4 is taken to be five columns, so a layout that programs_shape rejects
  // could read past the end of s.
  if (s.size() == 4)
    return nlgc_ref::phihat(s[0].data(), s[1].data(), s[2].data(), s[3].data(), label, j, n,
                            nlgc_ref::eps2, nlgc_ref::C2);
  return nlgc_ref::phihat(s[0].data(), s[1].data(), s[2].data(), s[3].data(), s[4].data(), label,
                          j, n, nlgc_ref::eps2, nlgc_ref::C2);
}

// Padded copies of the columns, as the pair loops read them.
Columns padded(const Columns& columns) {
  const int n = size_of(columns[0]);
  Columns out;
  for (const Column& c : columns) {
    // The tail beyond n is filled with zeros, so a loop that reads up to the padded count finds
    // initialised values there.
    out.emplace_back(static_cast<std::size_t>(kernels::padded_count(n)), 0.0);
    std::copy(c.begin(), c.end(), out.back().begin());
  }
  return out;
}

std::string library_name(const nlgc::kernels::ImplementationInfo& info) {
  return std::string("library/") + info.name;
}

}  // namespace

// The three functions of an entry are matched by position: standardise, map to uniform scores,
// sort. All take the column by reference, and the sort also returns its rank array.
std::vector<TransformVariant> transform_variants() {
  return {
      {"library",
       [](Column& c) { stats::standardise(c.data(), size_of(c)); },
       [](Column& c) { stats::to_uniform_scores(c.data(), size_of(c)); },
       [](Column& c) {
         // Starting from -1 makes a rank that the sort never writes stand out from a valid index.
         std::vector<int> rank(c.size(), -1);
         stats::insertion_sort(c.data(), rank.data(), size_of(c));
         return rank;
       }},
      {"lag-1 reference",
       [](Column& c) { nlgc_ref::normalise(c.data(), size_of(c)); },
       [](Column& c) { nlgc_ref::uniform(c.data(), size_of(c)); },
       [](Column& c) {
         std::vector<int> rank(c.size(), -1);
         nlgc_ref::InsertionSort(c.data(), rank.data(), size_of(c));
         return rank;
       }},
      {"general reference", [](Column& c) { gen::normalise(c); },
       [](Column& c) { gen::uniform(c); },
       [](Column& c) {
         std::vector<int> rank;
         gen::insertion_sort(c, rank);
         return rank;
       }},
  };
}

std::vector<SharpeningVariant> sharpening_variants() {
  std::vector<SharpeningVariant> variants = {
      {"lag-1 reference", programs_shape,
       [](const Layout&, const Columns& s, double eps2, double C2) {
         // phihat gets these two from lag_one_phihat, which reads the globals, so they must be set
         // before the loop below.
         nlgc_ref::eps2 = eps2;
         nlgc_ref::C2 = C2;
         Columns out(s.size(), Column(s[0].size()));
         for (std::size_t c = 0; c < s.size(); ++c)
           for (int j = 0; j < size_of(s[0]); ++j) out[c][j] = lag_one_phihat(s, kLabels[c], j);
         return out;
       }},
      {"general reference", [](const Layout&) { return true; },
       [](const Layout&, const Columns& s, double eps2, double C2) {
         return general_sharpened(s, eps2, C2);
       }},
  };
  // Called without a filter, so every implementation this process can run is listed, whatever
  // names a test's own filter holds.
  for (const auto& info : implementations_here()) {
    variants.push_back(
        {library_name(info), [](const Layout&) { return true; },
         [id = info.id](const Layout& layout, const Columns& s, double eps2, double C2) {
           const int n = size_of(s[0]);
           const Columns in = padded(s);
           // Sized to the padded count because the kernel is asked for the range from 0 to that
           // count, not to n. The buffers must not be resized until sharpen returns, since sharp
           // holds raw pointers into them.
           Columns out(s.size(), Column(static_cast<std::size_t>(kernels::padded_count(n))));
           std::vector<const double*> obs;
           std::vector<double*> sharp;
           for (std::size_t c = 0; c < s.size(); ++c) {
             obs.push_back(in[c].data());
             sharp.push_back(out[c].data());
           }
           kernels::kernels_for(id, layout)
               .sharpen(layout, obs.data(), n, eps2, C2, 0, kernels::padded_count(n), sharp.data());
           // Drops the results computed for padding, so the columns compare with the references'
           // at length n. If 5 values were padded to 8, entries 5 to 7 would go.
           for (Column& c : out) c.resize(static_cast<std::size_t>(n));
           return out;
         }});
  }
  return variants;
}

std::vector<KernelSumsVariant> kernel_sums_variants(int threads) {
  std::vector<KernelSumsVariant> variants = {
      {"lag-1 reference", programs_shape,
       [](const Layout&, const Columns& s, double EPS, double eps2) {
         const int n = size_of(s[0]);
         nlgc_ref::eps2 = eps2;
         // The same formula as in the general reference's entry below; the library's entry
         // receives only EPS and eps2. With EPS = 1.5 and eps2 = 0.5 it gives 2.25 / (1.0 * 0.5) =
         // 4.5.
         nlgc_ref::C2 = (EPS * EPS) / ((eps2 + eps2) * eps2);
         // redun is called directly here, so its output arrays are sized and cleared first.
         // Without this, an earlier call with another n would leave the wrong length, and sums_of
         // copies whole vectors.
         nlgc_ref::h.assign(static_cast<std::size_t>(n), 0.0);
         for (auto& a : nlgc_ref::A) a.assign(static_cast<std::size_t>(n), 0.0);
         if (s.size() == 4)
           nlgc_ref::redun(s[0].data(), s[1].data(), s[2].data(), s[3].data(), n, EPS);
         else
           nlgc_ref::redun(s[0].data(), s[1].data(), s[2].data(), s[3].data(), s[4].data(), n,
                           EPS);
         return sums_of(nlgc_ref::h, nlgc_ref::A, nlgc_ref::C, nlgc_ref::Q, nlgc_ref::T2);
       }},
      {"general reference", [](const Layout&) { return true; },
       [](const Layout& layout, const Columns& s, double EPS, double eps2) {
         gen::Intermediates in;
         // gen::run is bypassed, so the fields it would otherwise provide are filled by hand, the
         // sharpened columns included, before kernel_sums reads them.
         in.n = size_of(s[0]);
         in.d = static_cast<int>(s.size());
         in.columns = s;
         in.sharpened = general_sharpened(s, eps2, (EPS * EPS) / ((eps2 + eps2) * eps2));
         gen::kernel_sums(in, gen::kernel_groups(config_of(layout)), EPS);
         return sums_of(in.h, in.A, in.C, in.Q, in.T2);
       }},
  };
  for (const auto& info : implementations_here()) {
    // id and threads are captured by value because the lambda outlives both the loop's list and
    // this function's parameter.
    variants.push_back({library_name(info), [](const Layout&) { return true; },
                     [id = info.id, threads](const Layout& layout, const Columns& s, double EPS,
                                             double eps2) {
                       // Unlike the sharpening entry, this one goes through the stage's own entry
                       // point and hands it plain columns of length n, with no padding added here.
                       std::vector<const double*> columns;
                       for (const Column& c : s) columns.push_back(c.data());
                       kernels::ThreadTeam team(threads);
                       // An empty std::function tests false, so the context carries no callback;
                       // invoking it would throw std::bad_function_call.
                       const std::function<bool()> never;
                       stats::TeamTally tally;
                       const stats::RunContext context{kernels::implementation_info(id), team,
                                                       never, tally};
                       const stats::KernelSums k = stats::kernel_sums(
                           layout, columns, size_of(s[0]), {EPS, eps2}, context);
                       return sums_of(k.h, k.A, k.C, k.HJ, k.T2);
                     }});
  }
  return variants;
}

std::vector<StatisticsVariant> statistics_variants() {
  return {
      {"library", [](int) { return true; },
       [](const StatisticsInput& in) {
         // The sums come from the input rather than from this library's own earlier stage, so a
         // difference found here belongs to the statistics alone.
         stats::KernelSums k;
         k.h = in.sums.h;
         for (int g = 0; g < 4; ++g) {
           k.A[g] = in.sums.A[g];
           k.C[g] = in.sums.C[g];
         }
         k.HJ = in.sums.HJ;
         k.T2 = in.sums.T2;
         const stats::Standardised s = stats::standardise_statistics(k, in.n, in.start, in.weights);
         // Filled by position, T2's z and p before HJ's. The other two entries must keep this
         // order, or the comparison would pair up different statistics.
         return Statistics{s.T2_z, s.p_T2, s.HJ_z, s.p_HJ};
       },
       [](double s) { return stats::tail(s); }},
      // Mmax = 1: its lagged sums start at index 1.
      {"lag-1 reference", [](int start) { return start == nlgc_ref::Mmax; },
       [](const StatisticsInput& in) {
         // statistics() takes no arguments and returns its results in globals too, so everything
         // it reads has to be set before the call, leaving nothing from an earlier one.
         nlgc_ref::n = in.n;
         nlgc_ref::K = static_cast<int>(in.weights.size());
         nlgc_ref::ohm = in.weights;
         // One slot per weight, matching K; a size left from a call with fewer weights would be
         // too short.
         nlgc_ref::cov.assign(in.weights.size(), 0.0);
         nlgc_ref::h = in.sums.h;
         for (int g = 0; g < 4; ++g) {
           nlgc_ref::A[g] = in.sums.A[g];
           nlgc_ref::C[g] = in.sums.C[g];
         }
         nlgc_ref::Q = in.sums.HJ;
         nlgc_ref::T2 = in.sums.T2;
         nlgc_ref::statistics();
         return Statistics{nlgc_ref::T2_TVAL, nlgc_ref::p_T2, nlgc_ref::HJ_TVAL, nlgc_ref::p_HJ};
       },
       [](double s) { return nlgc_ref::tail(s); }},
      {"general reference", [](int) { return true; },
       [](const StatisticsInput& in) {
         gen::Intermediates s;
         s.n = in.n;
         // The start index is passed on as given, which is why this entry accepts any start while
         // the lag-1 one accepts only Mmax.
         s.L = in.start;
         s.h = in.sums.h;
         for (int g = 0; g < 4; ++g) {
           s.A[g] = in.sums.A[g];
           s.C[g] = in.sums.C[g];
         }
         s.Q = in.sums.HJ;
         s.T2 = in.sums.T2;
         const gen::Standardised z = gen::statistics(s, in.weights);
         return Statistics{z.T2_z, z.p_T2, z.HJ_z, z.p_HJ};
       },
       [](double s) { return gen::tail(s); }},
  };
}

}  // namespace nlgc_test
