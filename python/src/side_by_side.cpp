/*
 * Runs one callable on a team of threads while the calling thread waits and lets Python handle
 * signals. Each worker counts itself done under the mutex; the caller sleeps on the condition
 * variable until the count reaches the number of threads that did start, then joins them. Failures
 * travel as Python's error indicator and become a C++ exception only once the GIL is held again.
 */
#include "side_by_side.h"

#include <pybind11/pybind11.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace py = pybind11;

namespace nlgc_python {

void run_side_by_side(int threads, const std::function<void()>& work, std::atomic<bool>& stop,
                      const char* what) {
  std::mutex mutex;
  std::condition_variable finished;
  std::size_t done = 0;
  const auto one = [&] {
    work();
    const std::lock_guard<std::mutex> lock(mutex);
    ++done;
    finished.notify_one();
  };
  bool interrupted = false;
  {
    py::gil_scoped_release released;
    std::vector<std::thread> team;
    try {
      for (int t = 0; t < threads; ++t) team.emplace_back(one);
    } catch (...) {
      stop = true;  // a thread that would not start: stop those that did
    }
    std::unique_lock<std::mutex> lock(mutex);
    // With 4 threads asked for and 2 started, this waits for 2.
    while (done < team.size()) {
      if (finished.wait_for(lock, std::chrono::milliseconds(10)) == std::cv_status::timeout &&
          !interrupted) {
        // Unlocked while waiting for the GIL, so that finishing workers can still count
        // themselves.
        lock.unlock();
        {
          py::gil_scoped_acquire gil;
          interrupted = PyErr_CheckSignals() != 0;
        }
        if (interrupted) stop = true;
        lock.lock();
      }
    }
    lock.unlock();
    for (std::thread& t : team) t.join();
    if (team.size() < static_cast<std::size_t>(threads) && !interrupted) {
      py::gil_scoped_acquire gil;
      PyErr_SetString(PyExc_RuntimeError,
                      (std::string("the threads of the ") + what + " could not be started").c_str());
    }
  }
  if (interrupted || PyErr_Occurred()) throw py::error_already_set();
}

}  // namespace nlgc_python
