#include "report.h"

#include <cstdarg>
#include <cstdio>

#include "driver.h"

namespace nlgc {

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

std::string result_line(const RunResults& r) {
  // The label is the same in both programs; the integer is the lag.
  return format("lX=lY=lQ=%d, p_T2=%1.6f T_T2=%1.6f, p_HJ=%1.6f T_HJ=%1.6f\n", Mmax, r.p_T2,
                r.T2_TVAL, r.p_HJ, r.HJ_TVAL);
}

}  // namespace nlgc
