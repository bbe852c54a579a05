/*
 * Tests many windows of the same series in parallel without copying the data. Workers draw window
 * numbers from a shared counter and store a result or an exception in that window's own slot, so
 * the slots need no lock. Python objects are made only after all threads have ended and the GIL is
 * back.
 */
#include "windows.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>

#include "call.h"
#include "nlgc/nlgc.hpp"
#include "series.h"
#include "side_by_side.h"

namespace py = pybind11;

namespace nlgc_python {

namespace {

struct Outcome {
  // Both stay empty for a window that was never run.
  std::optional<nlgc::Result> result;
  std::exception_ptr failure;
};

}  // namespace

py::list run_windows(py::handle cause, py::handle effect, const py::list& conditioning,
                     const nlgc::Options& options, const std::vector<int>& starts, int length,
                     int workers) {
  const SeriesSet series(cause, effect, conditioning);
  const std::size_t N = series.cause().size();
  // With 100 values and length 10, start 90 passes and 91 is refused.
  for (const int start : starts)
    if (start < 0 || length < 0 || static_cast<std::size_t>(start) + length > N)
      throw py::value_error("a window reaches beyond the series");
  const std::size_t count = starts.size();
  std::vector<Outcome> outcomes(count);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};

  nlgc::Options one = options;
  one.threads = 1;
  // Relaxed order is enough, as the flag guards no other data.
  one.cancel = [&stop] { return stop.load(std::memory_order_relaxed); };
  auto work = [&] {
    for (std::size_t w; (w = next.fetch_add(1)) < count && !stop.load();) {
      const auto window = [&](nlgc::Series s) {
        return s.subspan(static_cast<std::size_t>(starts[w]), static_cast<std::size_t>(length));
      };
      std::vector<nlgc::Series> given;
      for (const nlgc::Series s : series.conditioning()) given.push_back(window(s));
      try {
        outcomes[w].result =
            nlgc::run_test(window(series.cause()), window(series.effect()), given, one);
      } catch (...) {
        // An exception that left the thread's function would end the process.
        outcomes[w].failure = std::current_exception();
      }
    }
  };

  // With 8 workers and 3 windows, 3 threads start; with no windows, one.
  const int threads = std::clamp<int>(workers, 1, static_cast<int>(std::max<std::size_t>(count, 1)));
  run_side_by_side(threads, work, stop, "windows");

  py::list out;
  for (Outcome& o : outcomes) {
    if (o.result) {
      out.append(py::cast(std::move(*o.result)));
      continue;
    }
    try {
      raise_as_python(o.failure, &series);
    } catch (py::error_already_set& error) {
      out.append(error.value());
    }
  }
  return out;
}

}  // namespace nlgc_python
