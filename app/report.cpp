#include "report.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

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

std::string hypothesis_line(const char* cause, const char* effect, const char* q,
                            const char* u, bool rank_transform) {
  const char* unif = rank_transform ? " - UNIF " : "";
  if (u == nullptr)
    return format("\n%s does not granger cause %s (corrected for the presence of %s)%s\n",
                  cause, effect, q, unif);
  return format("\n%s does not granger cause %s (corrected for the presence of %s and %s)%s\n",
                cause, effect, q, u, unif);
}

// The programs' own tail, kept so that their report does not change: it rounds to 0 from z
// near 8.3 on, where the library's 0.5 erfc(z / sqrt 2) still holds the tail. The constant
// is the double nearest to sqrt(2); the argument is divided by it.
double programs_p_value(double z) {
  constexpr double kSqrt2 = 1.4142135623730951;
  if (z > 0) return 0.5 - 0.5 * std::erf(z / kSqrt2);
  return 0.5 * std::erf(-z / kSqrt2) + 0.5;  // z <= 0, and NaN
}

std::string result_line(const nlgc::Result& r) {
  // The label is the same in both programs; the integer is the lag.
  return format("lX=lY=lQ=%d, p_T2=%1.6f T_T2=%1.6f, p_HJ=%1.6f T_HJ=%1.6f\n", kLag,
                programs_p_value(r.T2_z), r.T2_z, programs_p_value(r.HJ_z), r.HJ_z);
}

}  // namespace nlgc_app
