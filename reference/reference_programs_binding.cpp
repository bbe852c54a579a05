// The test runner of the programs' entry files in the reference builds of the programs
// (nlgc_reference_program, nlgc_4vars_reference_program): the literal reference. Their output
// is the expected output of the shipped programs.
#include "reference/reference_test_runner.h"
#include "test_runner.h"

namespace nlgc_app {

TestRunner programs_test_runner() { return nlgc_ref::reference_test_runner(); }

}  // namespace nlgc_app
