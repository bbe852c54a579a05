// The core of the benchmark's reference programs: the literal reference core of the test tree,
// behind the driver of the shipped programs.
#include "core_ops.h"
#include "reference_core.h"

namespace nlgc {

CoreOps production_core() { return reference_core(); }

}  // namespace nlgc
