#include "series_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace nlgc_app {

namespace {

// Longer tokens are refused as not a number. No number written by a program comes near it,
// and the bound keeps a file without white space (say /dev/zero) from filling the memory.
constexpr std::size_t kMaxToken = 4096;

bool is_space(int c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The UTF-8 encoding of U+FEFF.
const char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kByteOrderMarkSize = 3;

// strtod takes exactly the subject sequence of "%lf": sign, decimals, exponent, hexadecimal,
// inf/infinity, nan and nan(...). The token must be consumed whole; an embedded NUL byte
// ends strtod early and so is refused too.
bool parse_number(const std::string& token, double* value) {
  if (token.size() > kMaxToken) return false;
  const char* begin = token.c_str();
  char* end = nullptr;
  *value = std::strtod(begin, &end);
  return end != begin && end == begin + token.size();
}

}  // namespace

SeriesRead read_series(std::FILE* f, double* values, int capacity) {
  SeriesRead r{SeriesStatus::ok, 0, 0, 0, 0};

  std::string token;
  std::int64_t line = 1;
  bool at_start = true;  // the current token begins the file
  int c = std::getc(f);
  for (;;) {
    while (c != EOF && is_space(c)) {
      if (c == '\n') ++line;
      c = std::getc(f);
      at_start = false;
    }
    if (c == EOF) break;

    const std::int64_t token_line = line;
    token.clear();
    while (c != EOF && !is_space(c) && token.size() <= kMaxToken) {
      token.push_back(static_cast<char>(c));
      c = std::getc(f);
      // Dropped as it is read, so that the length bound counts the number's own characters.
      if (at_start && token.size() == kByteOrderMarkSize && token == kByteOrderMark) {
        token.clear();
        at_start = false;
      }
    }
    at_start = false;
    if (c == EOF && std::ferror(f)) break;
    if (token.empty()) continue;  // the byte-order mark alone, before white space or the end

    double value = 0.0;
    if (!parse_number(token, &value)) {
      r.status = SeriesStatus::not_a_number;
      r.position = r.count + 1;
      r.line = token_line;
      break;
    }
    if (r.count == capacity) {
      r.status = SeriesStatus::too_many;
      break;
    }
    values[r.count] = value;
    ++r.count;
  }
  // A failing stream reports EOF too; only feof means the file was read to its end.
  if (r.status == SeriesStatus::ok && std::ferror(f)) {
    r.status = SeriesStatus::read_error;
    r.error = errno;
  }
  return r;
}

SeriesRead read_series(const char* name, double* values, int capacity) {
  std::FILE* f = std::fopen(name, "r");
  if (f == nullptr) return SeriesRead{SeriesStatus::cannot_open, 0, 0, 0, 0};
  SeriesRead r = read_series(f, values, capacity);
  r.file = identity_of(::fileno(f));
  std::fclose(f);  // opened for reading only: nothing can be lost at the close
  return r;
}

}  // namespace nlgc_app
