// Linked into the benchmark's *_platform_exp_bench programs beside the production core: before
// main, it forces the AVX2 path with the platform's exp lane by lane, which the shipped
// programs replace by the vector exp. Where the CPU has no AVX2 the request is refused and
// the program runs the plain path.
#include "code_path.h"

namespace {

const bool forced = nlgc::set_code_path(nlgc::CodePath::Avx2);

}  // namespace
