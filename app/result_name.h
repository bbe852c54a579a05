// The result file name: X stem, '_', Y stem, ".out".
#pragma once

namespace nlgc {

// Builds the result name into result (kNameBytes bytes) and ends the X and Y names at their
// first '.', so that from then on they hold the stems. A directory part stays in its stem.
// Returns false, changing nothing, when the stems together are too long for the buffer.
bool build_result_name(char* x_name, char* y_name, char* result);

}  // namespace nlgc
