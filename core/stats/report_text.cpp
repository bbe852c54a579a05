// The programs' report lines. std::to_chars writes the "C" locale's printf("%.6f") whatever
// the process's locale, so that a caller that set LC_NUMERIC prints the same bytes.
#include <charconv>
#include <cmath>

#include "nlgc/report_lines.hpp"

namespace nlgc {

namespace {

// The longest: a sign, the 309 digits of DBL_MAX, the point and 6 decimals.
constexpr int kFixedBytes = 1 + 309 + 1 + 6;

void append_fixed(std::string& text, double value) {
  if (std::isnan(value)) {  // glibc's printf writes a NaN's sign bit; pinned here for every library
    text += std::signbit(value) ? "-nan" : "nan";
    return;
  }
  char digits[kFixedBytes];
  const std::to_chars_result end =
      std::to_chars(digits, digits + kFixedBytes, value, std::chars_format::fixed, 6);
  text.append(digits, end.ptr);
}

}  // namespace

std::string bandwidth_line(double bandwidth) {
  std::string line = "epsilon=";
  append_fixed(line, bandwidth);
  return line;
}

std::string hypothesis_line(std::string_view cause, std::string_view effect,
                            std::span<const std::string> conditioning, bool ranks) {
  std::string line;
  line.append(cause).append(" does not granger cause ").append(effect);
  if (!conditioning.empty()) {
    line += " (corrected for the presence of ";
    for (std::size_t i = 0; i < conditioning.size(); ++i) {
      if (i > 0) line += i + 1 == conditioning.size() ? " and " : ", ";
      line += conditioning[i];
    }
    line += ')';
  }
  if (ranks) line += " - UNIF ";
  return line;
}

std::string result_line(const Result& result, int lag) {
  std::string line = "lX=lY=lQ=" + std::to_string(lag) + ", p_T2=";
  append_fixed(line, result.p_T2);
  line += " T_T2=";
  append_fixed(line, result.T2_z);
  line += ", p_HJ=";
  append_fixed(line, result.p_HJ);
  line += " T_HJ=";
  append_fixed(line, result.HJ_z);
  return line;
}

}  // namespace nlgc
