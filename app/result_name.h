// The result file name: X stem, '_', Y stem, ".out".
#pragma once

#include "console_name.h"

namespace nlgc_app {

// Room for the two stems together: the result name adds '_', ".out" and the terminating
// zero, and must fit in kNameBytes bytes: 128 - 6 = 122.
inline constexpr int kStemRoom = kNameBytes - 6;

// Builds the result name into result (kNameBytes bytes) and replaces the X and Y names by
// their stems: the part of the base name (after the last '/') before its first '.'; a name
// without '/' keeps all that precedes its first '.'. Returns false, changing nothing, when the
// stems together are too long for the buffer.
bool build_result_name(char* x_name, char* y_name, char* result);

}  // namespace nlgc_app
