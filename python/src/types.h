// The library's option and result types as classes of nlgc._native, under the names that the
// package's callers use (Lags.x for the cause's lag, Result.p_T2 for the asymptotic p-value of
// T2): the one place where the module's names meet the library's.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <vector>

namespace nlgc_python {

void bind_types(pybind11::module_& m);

// A copy of the values as a float64 array.
pybind11::array_t<double> to_array(const std::vector<double>& values);

}  // namespace nlgc_python
