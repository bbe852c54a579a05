#include "result_name.h"

#include <cstring>

namespace nlgc_app {

namespace {
constexpr char kExtension[] = ".out";
static_assert(kStemRoom == kNameBytes - 1 - (sizeof kExtension - 1) - 1);
}  // namespace

bool build_result_name(char* x_name, char* y_name, char* result) {
  const std::size_t a = std::strcspn(x_name, ".");
  const std::size_t b = std::strcspn(y_name, ".");
  if (a + b > static_cast<std::size_t>(kStemRoom)) return false;

  std::memcpy(result, x_name, a);
  x_name[a] = '\0';
  result[a] = '_';
  std::memcpy(result + a + 1, y_name, b);
  y_name[b] = '\0';
  std::memcpy(result + a + 1 + b, kExtension, sizeof kExtension);
  return true;
}

}  // namespace nlgc_app
