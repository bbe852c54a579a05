// Internal to the core: redun records here what it ran (read back through nlgc::last_run).
#pragma once

#include "code_path.h"

namespace nlgc::detail {

void record_run(const RunTrace& trace);

}  // namespace nlgc::detail
