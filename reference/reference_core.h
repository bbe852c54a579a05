// The literal reference behind the driver's core seam, so that test builds of the programs
// can produce the output that the production core must match.
#pragma once

#include "core_ops.h"

namespace nlgc_ref {

nlgc::CoreOps reference_core();

}  // namespace nlgc_ref

// Unqualified, like the production core's factory.
using nlgc_ref::reference_core;
