#include "call.h"

#include <new>

#include "nlgc/error.hpp"

namespace py = pybind11;

namespace nlgc_python {

void raise_as_python(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const nlgc::Error& error) {
    switch (error.code()) {
      case nlgc::ErrorCode::cancelled:
        // The cancellation check stops the call only after a signal handler has raised.
        if (!PyErr_Occurred()) PyErr_SetNone(PyExc_KeyboardInterrupt);
        break;
      case nlgc::ErrorCode::out_of_memory:
        PyErr_SetString(PyExc_MemoryError, error.what());
        break;
      default:
        PyErr_SetString(PyExc_ValueError, error.what());
        break;
    }
    throw py::error_already_set();
  } catch (const std::bad_alloc&) {
    PyErr_SetString(PyExc_MemoryError, "out of memory");
    throw py::error_already_set();
  }
}

}  // namespace nlgc_python
