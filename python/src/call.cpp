#include "call.h"

#include <new>
#include <string>
#include <string_view>

#include "nlgc/error.hpp"

namespace py = pybind11;

namespace nlgc_python {

namespace {

// The library names an argument by its role or by its place in Options; the package's are the
// call's keywords: x and y for the series, lags['cause'] for a lag, surrogates for a setting of
// the permutation.
std::string python_argument(const std::string& argument) {
  if (argument == "cause") return "x";
  if (argument == "effect") return "y";
  if (argument.starts_with("lags.")) return "lags['" + argument.substr(5) + "']";
  if (argument.starts_with("permutation.")) return argument.substr(12);
  return argument;
}

std::string indexed(std::string name, int index) {
  return index < 0 ? name : name + "[" + std::to_string(index) + "]";
}

// The library's message is "<its name of the argument>: <what is wrong>"; the package's puts
// its own name before what is wrong. A length mismatch is worded from the lengths, since the
// library's words name the cause by its role.
std::string python_message(const nlgc::Error& error, const SeriesSet* series) {
  const std::string name = indexed(python_argument(error.argument()), error.index());
  const auto index = static_cast<std::size_t>(error.index());
  if (error.code() == nlgc::ErrorCode::length_mismatch && series != nullptr &&
      (error.index() < 0 || index < series->conditioning().size())) {
    const nlgc::Series refused =
        error.index() < 0 ? series->effect() : series->conditioning()[index];
    return name + ": " + std::to_string(refused.size()) + " values, but x has " +
           std::to_string(series->cause().size());
  }
  const std::string library_name = indexed(error.argument(), error.index()) + ": ";
  const std::string_view message = error.what();
  if (error.argument().empty() || !message.starts_with(library_name)) return std::string(message);
  return name + ": " + std::string(message.substr(library_name.size()));
}

}  // namespace

void raise_as_python(std::exception_ptr failure, const SeriesSet* series) {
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
        PyErr_SetString(PyExc_ValueError, python_message(error, series).c_str());
        break;
    }
    throw py::error_already_set();
  } catch (const std::bad_alloc&) {
    PyErr_SetString(PyExc_MemoryError, "out of memory");
    throw py::error_already_set();
  }
}

}  // namespace nlgc_python
