/*
 * Runs a list of tests over shared series on several threads and returns one Python object per
 * test, in order. With the GIL held, run_many first turns the arrays into spans and checks every
 * entry of tests, so a malformed entry raises before any test starts. The threads then draw test
 * numbers from one atomic counter and write each outcome into its own slot, touching no Python
 * objects in their loop. Afterwards the outcomes become Results or exception objects. A shared
 * stop flag ends the drawing and cancels tests already running.
 */
#include "many.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "call.h"
#include "nlgc/nlgc.hpp"
#include "series.h"
#include "side_by_side.h"

namespace py = pybind11;

namespace nlgc_python {

namespace {

// One entry of `tests` after checking, so that the threads need nothing from Python.
struct OneTest {
  std::vector<std::size_t> columns;  // cause, effect, conditioning
  nlgc::Options options;
  std::size_t start = 0;
  std::optional<std::size_t> length;  // none: every value
};

// A finished test fills one of the two. Both stay empty for a test that was never started because
// of a stop.
struct Outcome {
  std::optional<nlgc::Result> result;
  std::exception_ptr failure;
};

// A view of the numpy buffer, not a copy, so the array must stay referenced for as long as the
// span is used.
nlgc::Series span_of(py::handle item, std::size_t position) {
  if (!py::isinstance<py::array_t<double, py::array::c_style>>(item) ||
      py::reinterpret_borrow<py::array>(item).ndim() != 1)
    throw py::type_error("series[" + std::to_string(position) +
                         "]: expected a one-dimensional C-contiguous float64 array");
  const auto array = py::reinterpret_borrow<py::array>(item);
  return nlgc::Series(static_cast<const double*>(array.data()),
                      static_cast<std::size_t>(array.shape(0)));
}

// Turns one tuple into a OneTest. `number` serves only to name the entry in the error messages.
OneTest one_test(py::handle item, const std::vector<nlgc::Series>& spans, std::size_t number) {
  const auto fields = item.cast<py::tuple>();
  if (fields.size() != 4)
    throw py::value_error("tests[" + std::to_string(number) +
                          "]: expected (columns, options, start, length)");
  OneTest test;
  test.columns = fields[0].cast<std::vector<std::size_t>>();
  test.options = fields[1].cast<nlgc::Options>();
  const long long start = fields[2].cast<long long>();
  const long long length = fields[3].cast<long long>();
  if (test.columns.size() < 2)
    throw py::value_error("tests[" + std::to_string(number) + "]: a cause and an effect needed");
  // Checked here because the threads later index spans with these numbers unchecked.
  for (const std::size_t c : test.columns)
    if (c >= spans.size())
      throw py::value_error("tests[" + std::to_string(number) + "]: no series " +
                            std::to_string(c));
  if (start < 0) throw py::value_error("tests[" + std::to_string(number) + "]: start below 0");
  test.start = static_cast<std::size_t>(start);
  // A negative length leaves `length` empty, and part then returns the whole series whatever start
  // is. Otherwise the window must fit each series of the test: start 90 and length 20 on a series
  // of 100 values reach 110 and are refused.
  if (length >= 0) {
    test.length = static_cast<std::size_t>(length);
    for (const std::size_t c : test.columns)
      if (test.start + *test.length > spans[c].size())
        throw py::value_error("tests[" + std::to_string(number) +
                              "]: the values reach beyond the series");
  }
  return test;
}

nlgc::Series part(nlgc::Series s, const OneTest& test) {
  return test.length ? s.subspan(test.start, *test.length) : s;
}

// The exception that run_test raises for this failure, named from the test's own series.
py::object as_exception(const Outcome& outcome, const OneTest& test, const py::list& series) {
  // The series are cut again as Python slices, with the same window as the failed test, so that
  // the lengths in a mismatch message are the window's and not those of the full series.
  py::list given;
  for (const std::size_t c : test.columns) {
    py::object values = series[c];
    if (test.length)
      values = values[py::slice(static_cast<py::ssize_t>(test.start),
                                static_cast<py::ssize_t>(test.start + *test.length), 1)];
    given.append(values);
  }
  // Positions 0 and 1 are the cause and the effect, so the conditioning series begin at 2.
  const py::list conditioning(given[py::slice(2, static_cast<py::ssize_t>(given.size()), 1)]);
  const SeriesSet own(given[0], given[1], conditioning);
  try {
    // Reuses the translation of a single test: it raises, and the exception object is taken from
    // the catch below. Exceptions that raise_as_python does not translate pass through and end
    // run_many.
    raise_as_python(outcome.failure, &own);
  } catch (py::error_already_set& error) {
    return error.value();
  }
}

}  // namespace

py::list run_many(const py::list& series, const py::list& tests, int workers) {
  std::vector<nlgc::Series> spans;
  spans.reserve(series.size());
  for (std::size_t s = 0; s < series.size(); ++s) spans.push_back(span_of(series[s], s));
  const std::size_t count = tests.size();
  std::vector<OneTest> planned;
  planned.reserve(count);
  for (std::size_t t = 0; t < count; ++t) planned.push_back(one_test(tests[t], spans, t));

  // One slot per test, sized in advance: each thread writes only to the slots it drew, so no lock
  // is needed and the order of the tests is kept.
  std::vector<Outcome> outcomes(count);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  // No more threads than tests, and at least one: 8 workers for 3 tests give 3 threads. The inner
  // max keeps the upper bound at 1 for an empty list, as clamp requires bounds in order.
  const int threads =
      std::clamp<int>(workers, 1, static_cast<int>(std::max<std::size_t>(count, 1)));
  // A test on its own has every thread; among others, each has one.
  const int per_test = count == 1 ? std::max(workers, 1) : 1;
  // Relaxed order is enough, since the flag tells of nothing but itself.
  const auto cancel = [&stop] { return stop.load(std::memory_order_relaxed); };

  auto work = [&] {
    // fetch_add gives each number to one thread only. The counter runs past count once per thread
    // at the end, which the comparison catches before planned is indexed.
    for (std::size_t t; (t = next.fetch_add(1)) < count && !stop.load();) {
      OneTest& test = planned[t];
      test.options.threads = per_test;
      // Replaces whatever check the options carried, so the tests watch the shared flag instead of
      // calling into Python from these threads.
      test.options.cancel = cancel;
      std::vector<nlgc::Series> given;
      for (std::size_t c = 2; c < test.columns.size(); ++c)
        given.push_back(part(spans[test.columns[c]], test));
      try {
        outcomes[t].result = nlgc::run_test(part(spans[test.columns[0]], test),
                                            part(spans[test.columns[1]], test), given,
                                            test.options);
      } catch (...) {
        // Kept rather than thrown, so that one refused test leaves the others running. It becomes
        // a Python exception later, when the GIL is held again.
        outcomes[t].failure = std::current_exception();
      }
    }
  };

  run_side_by_side(threads, work, stop, "tests");

  py::list out;
  // Python objects are made only here, on the calling thread.
  for (std::size_t t = 0; t < count; ++t) {
    Outcome& o = outcomes[t];
    if (o.result)
      out.append(py::cast(std::move(*o.result)));
    else
      out.append(as_exception(o, planned[t], series));
  }
  return out;
}

}  // namespace nlgc_python
