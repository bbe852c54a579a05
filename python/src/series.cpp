/*
 * Turns the Python objects of one call into spans that the library reads without a copy. The
 * constructor first takes a reference to each array, then makes a span of each, so entry i of
 * arrays_ keeps alive the memory that entry i of spans_ points into. Entry 0 is the cause, entry 1
 * the effect, and the conditioning series follow.
 */
#include "series.h"

#include <string>

namespace py = pybind11;

namespace nlgc_python {

namespace {

py::array as_array(py::handle item, const std::string& name) {
  if (!py::isinstance<py::array>(item))
    throw py::type_error(name + ": expected a one-dimensional C-contiguous float64 array");
  // Borrowing adds a reference of our own, as a handle does not own its object.
  return py::reinterpret_borrow<py::array>(item);
}

nlgc::Series span_of(const py::array& array, const std::string& name) {
  // Native-order float64 and C-contiguous: the values are read where they are.
  if (!py::isinstance<py::array_t<double, py::array::c_style>>(array) || array.ndim() != 1)
    throw py::type_error(name + ": expected a one-dimensional C-contiguous float64 array");
  return nlgc::Series(static_cast<const double*>(array.data()),
                      static_cast<std::size_t>(array.shape(0)));
}

}  // namespace

SeriesSet::SeriesSet(py::handle cause, py::handle effect, const py::list& conditioning) {
  arrays_.push_back(as_array(cause, "cause"));
  arrays_.push_back(as_array(effect, "effect"));
  for (std::size_t i = 0; i < conditioning.size(); ++i)
    arrays_.push_back(as_array(conditioning[i], "conditioning[" + std::to_string(i) + "]"));
  spans_.push_back(span_of(arrays_[0], "cause"));
  spans_.push_back(span_of(arrays_[1], "effect"));
  // Conditioning starts at entry 2, so arrays_[3] is reported as "conditioning[1]", the index the
  // caller used.
  for (std::size_t i = 2; i < arrays_.size(); ++i)
    spans_.push_back(span_of(arrays_[i], "conditioning[" + std::to_string(i - 2) + "]"));
}

}  // namespace nlgc_python
