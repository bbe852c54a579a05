// Different tests on several threads at once give, each of them, the bits of the same test
// run alone: the library keeps no estimation state between or across calls.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bit_equal.h"
#include "nlgc/nlgc.hpp"

namespace nlgc_test {
namespace {

using nlgc::Transform;
using Values = std::vector<double>;

// The series a Job can draw on. some_data gives all five the same length, as a test needs its
// series to be.
struct Data {
  Values x, y, q, u, w;
};

// The seed is fixed, so each call with the same N gives the same series. The draws come from one
// engine in the order written, so moving a push_back changes the data.
Data some_data(int N) {
  std::mt19937_64 engine(7);
  std::normal_distribution<double> normal;
  Data d;
  for (int t = 0; t < N; ++t) {
    d.x.push_back(normal(engine));
    d.q.push_back(normal(engine));
    // The squared previous x makes the effect non-linear in the cause. At t = 0 there is no
    // previous x and the term is 0. x and q must be pushed before y, which reads q at the same t.
    d.y.push_back(0.5 * (t > 0 ? d.x[t - 1] * d.x[t - 1] : 0.0) + 0.3 * d.q[t] + normal(engine));
    // Draws of 0.6 and 0.7 become 1.2 and 1.4, and both round to 1.
    d.u.push_back(std::round(2.0 * normal(engine)));  // ties
    d.w.push_back(normal(engine));
  }
  return d;
}

using Job = std::function<std::vector<nlgc::Result>()>;

// Six different tests, varying the transform, the lags, the bandwidths, the conditioning series
// and the thread count. Some use several threads of their own, so the library's threading runs
// inside the threads of the test as well.
std::vector<Job> jobs(const Data& d) {
  auto options = [](Transform t, int threads) {
    nlgc::Options o;
    o.transform = t;
    o.threads = threads;
    return o;
  };
  nlgc::Options mixed = options(Transform::ranks, 3);
  mixed.lags.cause = 2;
  // One lag for each conditioning series, in order: the job that takes these options passes q at
  // lag 1 and u at lag 3.
  mixed.lags.conditioning = {1, 3};
  nlgc::Options raw = options(Transform::none, 2);
  raw.bandwidth = 0.8;
  raw.sharpening_bandwidth = 1.2;
  raw.variance_lags = 3;
  nlgc::Options four = options(Transform::standardise, 2);
  four.lags.effect = 2;
  auto one = [](std::vector<nlgc::Series> conditioning, nlgc::Series cause, nlgc::Series effect,
                nlgc::Options o) -> Job {
    // The arguments are captured by value, because the parameters are gone by the time the Job is
    // called.
    return [=] {
      return std::vector<nlgc::Result>{nlgc::run_test(cause, effect, conditioning, o)};
    };
  };
  auto both = [](std::vector<nlgc::Series> conditioning, nlgc::Series x, nlgc::Series y,
                 nlgc::Options o) -> Job {
    return [=] {
      // The results are copied from an array to a vector so that both kinds of Job have one return
      // type.
      const auto r = nlgc::run_both_directions(x, y, conditioning, o);
      return std::vector<nlgc::Result>(r.begin(), r.end());
    };
  };
  return {
      one({d.q}, d.x, d.y, options(Transform::standardise, 1)),
      one({d.q, d.u}, d.x, d.y, mixed),
      one({}, d.x, d.y, raw),
      one({d.u, d.q, d.w}, d.y, d.x, options(Transform::standardise, 1)),
      both({d.q}, d.x, d.y, options(Transform::standardise, 2)),
      both({d.q, d.u}, d.x, d.y, four),
  };
}

// Doubles are compared by their bits, so a sum taken in another order fails even if only its last
// bit moves.
void expect_same(const nlgc::Result& e, const nlgc::Result& r) {
  EXPECT_EQ(e.n, r.n);
  EXPECT_EQ(e.d, r.d);
  EXPECT_BITS(e.bandwidth, r.bandwidth);
  EXPECT_BITS(e.sharpening_bandwidth, r.sharpening_bandwidth);
  EXPECT_EQ(e.variance_lags, r.variance_lags);
  EXPECT_BITS(e.T2, r.T2);
  EXPECT_BITS(e.T2_z, r.T2_z);
  EXPECT_BITS(e.p_T2, r.p_T2);
  EXPECT_BITS(e.HJ, r.HJ);
  EXPECT_BITS(e.HJ_z, r.HJ_z);
  EXPECT_BITS(e.p_HJ, r.p_HJ);
  EXPECT_EQ(e.diagnostics.T2_variance_unreliable, r.diagnostics.T2_variance_unreliable);
  EXPECT_EQ(e.diagnostics.HJ_variance_unreliable, r.diagnostics.HJ_variance_unreliable);
}

TEST(Concurrency, TestsOnSeveralThreadsGiveTheirSerialBits) {
  const Data d = some_data(160);
  const std::vector<Job> all = jobs(d);
  std::vector<std::vector<nlgc::Result>> serial;
  for (const Job& job : all) serial.push_back(job());

  // Every job twice at once, each copy three times in a row, all started together.
  constexpr int kCopies = 2, kRepeats = 3;
  // Six jobs in two copies make 12 threads. Thread t runs job t % 6, so threads 2 and 8 both run
  // job 2.
  const std::size_t threads = all.size() * kCopies;
  // Sized before the threads start: each thread writes only to its own element, so no lock is
  // needed and nothing is reallocated under it.
  std::vector<std::vector<std::vector<nlgc::Result>>> results(threads);
  std::vector<std::string> failures(threads);
  std::atomic<int> ready{0};
  std::vector<std::thread> pool;
  for (std::size_t t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      // Each thread counts itself in and then waits for the full count, so that the jobs overlap
      // instead of running one after the other as the threads are created.
      ready++;
      while (ready.load() < static_cast<int>(threads)) std::this_thread::yield();
      // An exception that left the thread's function would end the whole program, so its text is
      // kept for the main thread to report.
      try {
        for (int r = 0; r < kRepeats; ++r) results[t].push_back(all[t % all.size()]());
      } catch (const std::exception& e) {
        failures[t] = e.what();
      }
    });
  // After the joins the main thread can read results and failures without a race.
  for (std::thread& thread : pool) thread.join();

  for (std::size_t t = 0; t < threads; ++t) {
    SCOPED_TRACE("job " + std::to_string(t % all.size()) + ", copy " +
                 std::to_string(t / all.size()));
    // Checked before the number of results, so that a job that threw shows its message and not
    // just a short list.
    ASSERT_EQ("", failures[t]);
    ASSERT_EQ(static_cast<std::size_t>(kRepeats), results[t].size());
    for (const auto& repeat : results[t]) {
      const auto& expected = serial[t % all.size()];
      ASSERT_EQ(expected.size(), repeat.size());
      for (std::size_t run = 0; run < expected.size(); ++run)
        expect_same(expected[run], repeat[run]);
    }
  }
  // The comparisons above are between numbers.
  for (const auto& s : serial)
    for (const nlgc::Result& r : s) EXPECT_TRUE(std::isfinite(r.T2_z) && std::isfinite(r.HJ_z));
}

}  // namespace
}  // namespace nlgc_test
