/*
 * Turns the library's list of pair-loop implementations into the set a test runs over, and pins
 * one of them for a scope. Filters are comma-separated and matched by exact name, so "a, b" asks
 * for " b" with its space. Whether an implementation can run is left to runs_here.
 */
#include "implementations.h"

#include <gtest/gtest.h>

#include <sstream>

namespace nlgc_test {

std::vector<nlgc::kernels::ImplementationInfo> implementations_here(const std::string& only) {
  std::vector<std::string> names;
  std::istringstream list(only);
  for (std::string name; std::getline(list, name, ',');)
    if (!name.empty()) names.push_back(name);
  // Names are checked against the full list, not against what runs here: a known name this machine
  // cannot run is dropped quietly, a misspelt one fails the test. ADD_FAILURE does not return, so
  // the other names still apply.
  for (const std::string& name : names) {
    bool known = false;
    for (const auto& info : nlgc::kernels::implementations()) known = known || name == info.name;
    if (!known) ADD_FAILURE() << "no implementation is called " << name;
  }
  std::vector<nlgc::kernels::ImplementationInfo> here;
  for (const auto& info : nlgc::kernels::implementations()) {
    if (!nlgc::kernels::runs_here(info.id)) continue;
    bool wanted = names.empty();
    for (const std::string& name : names) wanted = wanted || name == info.name;
    if (wanted) here.push_back(info);
  }
  return here;
}

std::vector<nlgc::kernels::ImplementationInfo> every_implementation() {
  const auto list = nlgc::kernels::implementations();
  return {list.begin(), list.end()};
}

std::string skip_reason(const nlgc::kernels::ImplementationInfo& info, const std::string& only) {
  if (!only.empty()) {
    bool listed = false;
    std::istringstream list(only);
    for (std::string name; std::getline(list, name, ',');) listed = listed || name == info.name;
    if (!listed) return std::string(info.name) + " is not among NLGC_COMPARE_IMPLEMENTATIONS=" + only;
  }
  if (nlgc::kernels::runs_here(info.id)) return "";
  // A vector exp runs only where the start-up self-check found its pattern to be the
  // platform's exp.
  return std::string(info.name) + " does not run in this process (it needs the CPU features \"" +
         nlgc::cpu::feature_names(info.cpu_features) + "\" and, for a vector exp, the platform's exp of that pattern)";
}

ForcedImplementation::ForcedImplementation(nlgc::kernels::Implementation implementation) {
  if (!nlgc::kernels::force_implementation(implementation))
    ADD_FAILURE() << nlgc::kernels::implementation_name(implementation) << " does not run here";
}

// Goes back to the default, not to whatever was forced before, so an inner object's end also
// cancels an outer one.
ForcedImplementation::~ForcedImplementation() { nlgc::kernels::reset_implementation(); }

}  // namespace nlgc_test
