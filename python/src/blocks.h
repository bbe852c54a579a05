// A test with its pair loops in blocks of rows (nlgc/row_blocks.hpp), for the package's runs
// on a Dask cluster: internal functions of nlgc._native.
#pragma once

#include <pybind11/pybind11.h>

namespace nlgc_python {

void bind_blocks(pybind11::module_& m);

}  // namespace nlgc_python
