/*
 * Reads a stream byte by byte and, on success, also consumes the one white-space character that
 * ended the word, if any.
 */
#include "console_name.h"

#include <cctype>

namespace nlgc_app {

namespace {
bool is_space(int c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
}  // namespace

NameStatus read_name(std::FILE* in, char* name) {
  int c = std::getc(in);
  while (c != EOF && is_space(c)) c = std::getc(in);
  if (c == EOF) return std::ferror(in) ? NameStatus::read_error : NameStatus::end_of_input;

  int length = 0;
  while (c != EOF && !is_space(c)) {
    // At 127 stored characters a further one is refused, keeping the last byte for the zero.
    if (length == kNameBytes - 1) return NameStatus::too_long;
    name[length++] = static_cast<char>(c);
    c = std::getc(in);
  }
  name[length] = '\0';
  if (c == EOF && std::ferror(in)) return NameStatus::read_error;
  return NameStatus::ok;
}

}  // namespace nlgc_app
