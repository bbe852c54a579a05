/*
 * Runs a generated case through one of two reference computations and brings both into the same
 * ReferenceRun form. A single test goes through config_of and general_run; the four runs use the
 * lag-1 reference where it applies and general_run four times elsewhere. The lag-1 path reads
 * variables shared across nlgc_ref, so two such calls must not overlap.
 */
#include "reference_runs.h"

#include <utility>

#include "reference/general_reference.h"
#include "reference/nlgc_ref.h"
#include "reference/reference_test_runner.h"
#include "reference/run_setup.h"

namespace nlgc_test {
namespace {

namespace gen = nlgc_ref::general;

gen::Config config_of(const Case& c, bool backward, std::vector<nlgc::Transform> transforms) {
  gen::Config config;
  config.cause = backward ? c.effect : c.cause;
  config.effect = backward ? c.cause : c.effect;
  config.conditioning = c.conditioning;
  // The lags belong to the roles: the backward direction's cause takes the cause lag.
  config.lag_cause = c.lags.cause;
  // With lags of 2 for the cause and 1 for the effect, the backward run uses c.effect as its cause
  // at lag 2 and c.cause as its effect at lag 1.
  config.lag_effect = c.lags.effect;
  config.lag_conditioning = c.lags.conditioning;
  config.transforms = std::move(transforms);
  config.bandwidth = c.bandwidth;
  config.sharpening_bandwidth = c.sharpening_bandwidth;
  config.sharpening = c.sharpening;
  config.variance_lags = c.variance_lags;
  config.drop_incomplete = c.missing == nlgc::Missing::drop;
  return config;
}

ReferenceRun general_run(const gen::Config& config) {
  ReferenceRun r;
  r.reference = "general reference";
  gen::Intermediates s;
  r.result = gen::run(config, &s);
  r.columns = std::move(s.columns);
  r.h = std::move(s.h);
  r.A = std::move(s.A);
  for (int g = 0; g < 4; ++g) r.C[g] = s.C[g];
  // The sum the references call Q is the one ReferenceRun calls HJ.
  r.HJ = s.Q;
  r.T2 = s.T2;
  return r;
}

// The lag-1 reference behind the programs' test-runner seam, reading its shared state after
// each run.
std::array<ReferenceRun, 4> lag_one_four_runs(const Case& c) {
  const nlgc_ref::RunSetup setup = nlgc_ref::run_setup(c.N(), c.k());
  nlgc_app::FourTests input;
  input.x = c.cause;
  input.y = c.effect;
  for (const auto& s : c.conditioning) input.conditioning.emplace_back(s);
  // A zero in the case stands for "not chosen" and takes the default that run_setup derives from N
  // and k; any other value passes through.
  input.options.bandwidth = c.bandwidth != 0.0 ? c.bandwidth : setup.EPS;
  input.options.sharpening_bandwidth =
      c.sharpening_bandwidth != 0.0 ? c.sharpening_bandwidth : setup.eps2;
  input.options.variance_lags = c.variance_lags != 0 ? c.variance_lags : setup.K;

  std::array<ReferenceRun, 4> runs;
  // The shared arrays must be copied inside the callback, because the next run writes to the same
  // ones.
  nlgc_ref::reference_test_runner().run_four_tests(
      input, [](int) {},
      [&](int run, const nlgc::Result& result) {
        ReferenceRun& r = runs[static_cast<std::size_t>(run)];
        const int n = nlgc_ref::n;
        r.reference = "lag-1 reference";
        r.result = result;
        // The library's p-values are the general reference's tail of z; the lag-1 reference
        // keeps the programs' own.
        r.result.p_T2 = gen::tail(result.T2_z);
        r.result.p_HJ = gen::tail(result.HJ_z);
        // Only the first n entries are taken, so the copies have length n even if the shared
        // arrays are longer.
        r.h.assign(nlgc_ref::h.begin(), nlgc_ref::h.begin() + n);
        for (int g = 0; g < 4; ++g) {
          r.A[g].assign(nlgc_ref::A[g].begin(), nlgc_ref::A[g].begin() + n);
          r.C[g] = nlgc_ref::C[g];
        }
        r.HJ = nlgc_ref::Q;
        r.T2 = nlgc_ref::T2;
        r.has_flags = true;
        r.T2_unreliable = result.diagnostics.T2_variance_unreliable;
        r.HJ_unreliable = result.diagnostics.HJ_variance_unreliable;
      });
  return runs;
}

}  // namespace

ReferenceRun reference_test(const Case& c) {
  return general_run(config_of(c, false, {c.transform}));
}

std::array<ReferenceRun, 4> reference_four_runs(const Case& c) {
  // The lag-1 reference always sharpens.
  if (c.programs_configuration() && c.sharpening) return lag_one_four_runs(c);
  using nlgc::Transform;
  // Slot 0 is forward standardised, slot 1 forward standardised then ranked, and slots 2 and 3
  // repeat these backward. The order must match the run numbers lag_one_four_runs stores by, since
  // callers get either array.
  std::array<ReferenceRun, 4> runs;
  int run = 0;
  for (const bool backward : {false, true})
    for (const auto& transforms : {std::vector<Transform>{Transform::standardise},
                                   std::vector<Transform>{Transform::standardise, Transform::ranks}})
      runs[static_cast<std::size_t>(run++)] = general_run(config_of(c, backward, transforms));
  return runs;
}

}  // namespace nlgc_test
