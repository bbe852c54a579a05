#include "result_name.h"

#include <cstring>

namespace nlgc_app {

namespace {
constexpr char kExtension[] = ".out";
static_assert(kStemRoom == kNameBytes - 1 - (sizeof kExtension - 1) - 1);

// The stem of a file name: its base name (after the last '/') up to its first '.'. A path
// such as ../x.txt must not give the empty stem of its leading "..".
struct Stem {
  const char* begin;
  std::size_t length;
};

Stem stem_of(const char* name) {
  const char* slash = std::strrchr(name, '/');
  const char* base = slash != nullptr ? slash + 1 : name;
  return {base, std::strcspn(base, ".")};
}

// Ends the name at its stem, moved to the front.
void keep_stem(char* name, const Stem& stem) {
  std::memmove(name, stem.begin, stem.length);
  name[stem.length] = '\0';
}

}  // namespace

bool build_result_name(char* x_name, char* y_name, char* result) {
  const Stem x = stem_of(x_name);
  const Stem y = stem_of(y_name);
  if (x.length + y.length > static_cast<std::size_t>(kStemRoom)) return false;

  std::memcpy(result, x.begin, x.length);
  result[x.length] = '_';
  std::memcpy(result + x.length + 1, y.begin, y.length);
  std::memcpy(result + x.length + 1 + y.length, kExtension, sizeof kExtension);
  keep_stem(x_name, x);
  keep_stem(y_name, y);
  return true;
}

}  // namespace nlgc_app
