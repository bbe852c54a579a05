#include "report.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "nlgc/report_lines.hpp"

#include "driver.h"

namespace nlgc_app {

std::string format(const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  std::vsnprintf(text.data(), text.size() + 1, fmt, again);
  va_end(again);
  return text;
}

std::string hypothesis_text(const char* cause, const char* effect, const char* q,
                            const char* u, bool rank_transform) {
  std::vector<std::string> conditioning{q};
  if (u != nullptr) conditioning.emplace_back(u);
  std::string line = "\n";
  line += nlgc::hypothesis_line(cause, effect, conditioning, rank_transform);
  line += '\n';
  return line;
}

std::string bandwidth_text(double bandwidth) {
  std::string line = nlgc::bandwidth_line(bandwidth);
  line += '\n';
  return line;
}

// The programs' own tail, kept so that their report does not change: it rounds to 0 from z
// near 8.3 on, where the library's 0.5 erfc(z / sqrt 2) still holds the tail. The constant
// is the double nearest to sqrt(2); the argument is divided by it.
double programs_p_value(double z) {
  constexpr double kSqrt2 = 1.4142135623730951;
  if (z > 0) return 0.5 - 0.5 * std::erf(z / kSqrt2);
  return 0.5 * std::erf(-z / kSqrt2) + 0.5;  // z <= 0, and NaN
}

std::string result_text(const nlgc::Result& r) {
  nlgc::Result shown = r;
  shown.p_T2 = programs_p_value(r.T2_z);
  shown.p_HJ = programs_p_value(r.HJ_z);
  // The label is the same in both programs; the integer is the lag.
  std::string line = nlgc::result_line(shown, kLag);
  line += '\n';
  return line;
}

}  // namespace nlgc_app
