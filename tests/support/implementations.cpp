#include "implementations.h"

#include <gtest/gtest.h>

#include <sstream>

namespace nlgc_test {

std::vector<nlgc::kernels::ImplementationInfo> implementations_here(const std::string& only) {
  std::vector<std::string> names;
  std::istringstream list(only);
  for (std::string name; std::getline(list, name, ',');)
    if (!name.empty()) names.push_back(name);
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

ForcedImplementation::ForcedImplementation(nlgc::kernels::Implementation implementation) {
  if (!nlgc::kernels::force_implementation(implementation))
    ADD_FAILURE() << nlgc::kernels::implementation_name(implementation) << " does not run here";
}

ForcedImplementation::~ForcedImplementation() { nlgc::kernels::reset_implementation(); }

}  // namespace nlgc_test
