// The series of one call as spans over the caller's arrays, read in place.
#pragma once

#include <pybind11/numpy.h>

#include <vector>

#include "nlgc/nlgc.hpp"

namespace nlgc_python {

// The package converts every input to a one-dimensional, C-contiguous float64 array before it
// gets here (a contiguous float64 array passes through as it is); anything else is refused.
// The arrays are held here so that they stay alive while the GIL is released.
class SeriesSet {
 public:
  SeriesSet(pybind11::handle cause, pybind11::handle effect, const pybind11::list& conditioning);

  nlgc::Series cause() const { return spans_[0]; }
  nlgc::Series effect() const { return spans_[1]; }
  std::span<const nlgc::Series> conditioning() const {
    return std::span<const nlgc::Series>(spans_).subspan(2);
  }

 private:
  std::vector<pybind11::array> arrays_;
  std::vector<nlgc::Series> spans_;
};

}  // namespace nlgc_python
