#include "parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <numeric>
#include <stdexcept>
#include <thread>

namespace acctsort::threads {
namespace {

// Whatever slice fails, and whatever it throws, the caller gets it; the other slices still end.
TEST(Pool, EveryFailureOfASliceComesBackToTheCaller) {
  for (size_t failing = 0; failing < 8; ++failing) {
    std::atomic<int> finished{0};
    EXPECT_THROW(ParallelFor(8, 8,
                             [&](size_t begin, size_t) {
                               if (begin == failing) throw std::bad_alloc();
                               ++finished;
                             }),
                 std::bad_alloc);
    EXPECT_EQ(finished, 7);
  }
  EXPECT_THROW(ParallelFor(4, 4,
                           [](size_t b, size_t) {
                             if (b == 3) throw 42;
                           }),
               int);
}

// Loops inside loops (files read side by side, each in parts) share the pool without running
// more threads at once than the budget, and finish.
TEST(Pool, NestedLoopsStayWithinTheBudget) {
  std::atomic<int> running{0}, most{0};
  std::atomic<int64_t> sum{0};
  ParallelFor(16, 0, [&](size_t outer_begin, size_t outer_end) {
    for (size_t i = outer_begin; i < outer_end; ++i) {
      ParallelFor(64, 0, [&](size_t begin, size_t end) {
        const int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        sum += static_cast<int64_t>(end - begin);
        --running;
      });
    }
  });
  EXPECT_EQ(sum, 16 * 64);
  EXPECT_LE(most, static_cast<int>(ThreadBudget()));
}

TEST(Pool, ReadAheadGivesResultsInOrderAndRethrowsAtTake) {
  ReadAhead<int> reader(20, 4, [](size_t i) {
    if (i == 7) throw std::runtime_error("seven");
    return static_cast<int>(i * i);
  });
  for (size_t i = 0; i < 20; ++i) {
    if (i == 7) {
      EXPECT_THROW(reader.Take(i, {}), std::runtime_error);
      continue;
    }
    EXPECT_EQ(reader.Take(i, [] {}), static_cast<int>(i * i));
  }
}

TEST(Pool, RunPumpingPumpsUntilTheWorkIsDoneAndRethrows) {
  std::atomic<bool> done{false};
  int pumps = 0;
  RunPumping(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        done = true;
      },
      [&] { ++pumps; });
  EXPECT_TRUE(done);
  EXPECT_GE(pumps, 2);
  EXPECT_THROW(RunPumping([] { throw std::runtime_error("x"); }, [] {}), std::runtime_error);
}

// A thread that only pumps (a window's, or one waiting for files read ahead) lends its share:
// the work it waits for still gets every CPU of the budget at once.
TEST(Pool, AThreadWaitingIdleLendsItsShare) {
  const int budget = static_cast<int>(ThreadBudget());
  std::atomic<int> running{0}, most{0};
  const auto all_at_once = [&](size_t, size_t) {
    const int now = ++running;
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    // Each slice stays until all run side by side, or long enough to tell that they cannot.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (running < budget && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    --running;
  };
  RunPumping([&] { ParallelFor(budget, budget, all_at_once); }, [] {});
  EXPECT_EQ(most, budget);

  most = 0;
  ReadAhead<int> ahead(1, 1, [&](size_t) {
    ParallelFor(budget, budget, all_at_once);
    return 0;
  });
  ahead.Take(0, [] {});
  EXPECT_EQ(most, budget);
}

// A producer the pool's tasks wait for runs at once, though every worker is busy waiting for
// it, and takes one share of the budget meanwhile; what it throws comes back at Join.
TEST(Pool, AThreadOfItsOwnIsNotQueuedAndTakesItsShare) {
  const int budget = static_cast<int>(ThreadBudget());
  std::atomic<int> running{0}, most{0};
  std::atomic<bool> produced{false};
  OwnThread producer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    produced = true;
  });
  ParallelFor(2 * budget, 2 * budget, [&](size_t, size_t) {
    const int now = ++running;
    int seen = most.load();
    while (!produced && now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!produced && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    --running;
  });
  producer.Join();
  EXPECT_TRUE(produced);
  // Until it is done; the caller and at least one worker always run.
  EXPECT_LE(most, std::max(2, budget - 1));

  OwnThread failing([] { throw std::runtime_error("x"); });
  EXPECT_THROW(failing.Join(), std::runtime_error);
}

}  // namespace
}  // namespace acctsort::threads
