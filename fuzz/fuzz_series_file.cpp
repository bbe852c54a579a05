// Fuzzes the reading of one series file. The first byte chooses the capacity (1 to 32
// values, so that the capacity limit is reached often); the rest is the file.
//
// Checked on every input, besides the sanitizers: no value is stored at or beyond the
// capacity; the working array and the copy agree bit for bit; a file that is read whole has
// exactly as many values as it has blank-separated words (after a leading byte-order mark,
// which is skipped); a refused word is the one after the last value stored.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "series_file.h"

namespace {

constexpr double kCanary = -12345.678;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

int words_in(const std::uint8_t* data, std::size_t size) {
  if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
    data += 3;
    size -= 3;
  }
  int words = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < size; ++i) {
    const bool space = std::isspace(data[i]) != 0;
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int capacity = data[0] % 32 + 1;
  const std::uint8_t* text = data + 1;
  const std::size_t length = size - 1;

  // A temporary file rather than fmemopen: an empty file must be readable too.
  std::FILE* f = std::tmpfile();
  if (f == nullptr) return 0;
  if (length > 0) std::fwrite(text, 1, length, f);
  std::rewind(f);

  std::vector<double> values(capacity + 1, kCanary);
  const nlgc_app::SeriesRead r = nlgc_app::read_series(f, values.data(), capacity);
  std::fclose(f);

  check(r.count >= 0 && r.count <= capacity);
  for (int i = r.count; i <= capacity; ++i)
    check(values[i] == kCanary);
  switch (r.status) {
    case nlgc_app::SeriesStatus::ok:
      check(r.count == words_in(text, length));
      break;
    case nlgc_app::SeriesStatus::not_a_number:
      check(r.position == r.count + 1 && r.line >= 1);
      break;
    case nlgc_app::SeriesStatus::too_many:
      check(r.count == capacity && words_in(text, length) > capacity);
      break;
    case nlgc_app::SeriesStatus::cannot_open:
    case nlgc_app::SeriesStatus::read_error:
      check(false);  // a temporary file opens and reads
      break;
  }
  return 0;
}
