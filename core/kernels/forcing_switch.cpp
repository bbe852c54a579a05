// The public test hooks of nlgc/testing.hpp: the kernels' switch, by name.
#include "nlgc/testing.hpp"

#include "kernels/implementation.h"

namespace nlgc::testing {

// Translates between implementation names and the kernels' ids and passes each call on; the forced
// choice and the run record are both kept in nlgc::kernels.
std::vector<std::string> implementation_names() {
  std::vector<std::string> names;
  for (const kernels::ImplementationInfo& info : kernels::implementations())
    names.emplace_back(info.name);
  return names;
}

bool runs_here(std::string_view implementation) {
  kernels::Implementation id{};
  // The lookup must come first: for an unknown name id stays scalar, which would pass the second
  // test.
  return kernels::implementation_named(implementation, id) && kernels::runs_here(id);
}

std::string implementation_in_force() {
  return kernels::implementation_name(kernels::implementation_in_force());
}

bool force_implementation(std::string_view implementation) {
  kernels::Implementation id{};
  return kernels::implementation_named(implementation, id) && kernels::force_implementation(id);
}

void reset_implementation() { kernels::reset_implementation(); }

RunTrace last_run() {
  const kernels::RunTrace run = kernels::last_run();
  // Zero threads means no run is recorded; without this the trace would name scalar.
  if (run.threads == 0) return {};
  return {kernels::implementation_name(run.implementation), run.threads};
}

}  // namespace nlgc::testing
