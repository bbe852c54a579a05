// Reading one file name from the console, as the "%s" conversion reads a word, but bounded.
#pragma once

#include <cstdio>

namespace nlgc_app {

inline constexpr int kNameBytes = 128;  // every name buffer: at most 127 characters

enum class NameStatus { ok, end_of_input, read_error, too_long };

// Skips white space, then reads one word into name (kNameBytes bytes). A word of more than
// kNameBytes - 1 characters is refused rather than cut, so no other file is ever opened.
NameStatus read_name(std::FILE* in, char* name);

}  // namespace nlgc_app
