// The core that the entry files run, in the test builds nlgc_reference_program and
// nlgc_4vars_reference_program: the literal reference core of the test tree. Their output is
// the expected output of the shipped programs.
#include "core_ops.h"
#include "reference/reference_core.h"

namespace nlgc {

CoreOps production_core() { return reference_core(); }

}  // namespace nlgc
