// The process's worker threads and the helpers built on them. One pool serves the whole
// process, so reading several files, each in parts, never runs more threads than the
// machine has: a caller waiting for its tasks runs them itself, which also makes nested use
// safe. Whatever a task throws comes back to the caller that waits for it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace acctsort::threads {

// Threads the process may keep busy: the CPUs it may run on (fewer than the machine's
// hardware threads under an affinity mask).
unsigned ThreadBudget();

// Number of parts for `jobs` independent jobs: `wanted`, or the budget when 0, at most
// `jobs`, at least 1.
unsigned WorkerCount(unsigned wanted, size_t jobs);

// Parts for a loop over `rows` rows of a table.
unsigned ThreadsForRows(size_t rows);

// Hands memory freed by this process back to the system where the allocator keeps it (after
// a large table was freed); does nothing elsewhere.
void GiveBackFreedMemory();

// While one lives, this thread waits without running tasks, and lends its share of the budget
// to the pool: one more worker may run meanwhile (a caller pumping a window's events, or
// waiting for the last slices of its loop, would otherwise leave a CPU idle).
class IdleWait {
 public:
  IdleWait();
  ~IdleWait();
  IdleWait(const IdleWait&) = delete;
  IdleWait& operator=(const IdleWait&) = delete;
};

// Runs `work` at once on a thread of its own instead of queueing it: for a producer that tasks
// on the pool wait for, which must not wait in the queue behind them (the shared strings the
// pieces of a sheet look up). While it runs it takes one share of the budget: the pool runs one
// worker fewer. When no thread can be had, `work` runs here before the constructor returns.
// Join() waits for it and rethrows what it threw; the destructor joins too (and drops that).
class OwnThread {
 public:
  explicit OwnThread(std::function<void()> work);
  ~OwnThread();
  OwnThread(const OwnThread&) = delete;
  OwnThread& operator=(const OwnThread&) = delete;
  void Join();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Tasks run on the pool; Wait() returns when all have run, and rethrows the first exception
// one of them threw. The destructor waits too (and drops the exception).
class TaskGroup {
 public:
  TaskGroup();
  ~TaskGroup();
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  void Run(std::function<void()> task);
  // Runs waiting tasks of this group on the calling thread meanwhile.
  void Wait();
  // Waits, calling `pump` on this thread about every 50 ms instead of running tasks (a
  // window's thread must stay free for its events).
  void WaitPumping(const std::function<void()>& pump);
  // Returns once fewer than `count` tasks are unfinished, running waiting ones meanwhile;
  // rethrows like Wait.
  void WaitUntilFewer(size_t count);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Calls body(begin, end) for consecutive slices of [0, count), WorkerCount(threads, count) of
// them, on the pool and on this thread, and returns when all are done. The first exception
// thrown by a slice is rethrown.
void ParallelFor(size_t count, unsigned threads,
                 const std::function<void(size_t begin, size_t end)>& body);

// Runs `work` on the pool and calls `pump` on this thread about every 50 ms until it is
// done; rethrows what `work` threw. Without a pump, runs `work` here.
void RunPumping(const std::function<void()>& work, const std::function<void()>& pump);

// Runs work(i) for i = 0..count-1 on the pool, at most `ahead` results waiting beyond the one
// the caller takes next. Take(i) must be called for i = 0, 1, ... in order; while it waits it
// calls `pump` about every 50 ms. What work(i) throws is rethrown by Take(i).
template <typename T>
class ReadAhead {
 public:
  ReadAhead(size_t count, unsigned ahead, std::function<T(size_t)> work)
      : count_(count),
        ahead_(std::max(1u, ahead)),
        work_(std::move(work)),
        results_(count),
        errors_(count),
        done_(count, 0) {
    std::lock_guard lock(mutex_);
    StartMore();
  }
  ~ReadAhead() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    tasks_.Wait();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Whether Take(i) would return at once.
  bool Ready(size_t i) {
    std::lock_guard lock(mutex_);
    return i < count_ && done_[i];
  }

  T Take(size_t i, const std::function<void()>& pump) {
    std::unique_lock lock(mutex_);
    if (!done_[i]) {
      lock.unlock();
      {
        // Ends with the lock released, as a worker may wait for its turn there and the work
        // it waits behind needs the lock to finish.
        IdleWait idle;
        std::unique_lock waiting(mutex_);
        while (!done_[i]) {
          if (pump) {
            waiting.unlock();
            pump();
            waiting.lock();
            if (done_[i]) break;
          }
          changed_.wait_for(waiting, std::chrono::milliseconds(50));
        }
      }
      lock.lock();
    }
    taken_ = i + 1;
    std::exception_ptr error = errors_[i];
    std::optional<T> value = std::move(results_[i]);
    results_[i].reset();
    StartMore();
    lock.unlock();
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }

 private:
  // Called with the mutex held.
  void StartMore() {
    while (!stop_ && next_ < count_ && next_ < taken_ + ahead_) {
      const size_t i = next_++;
      tasks_.Run([this, i] { Work(i); });
    }
  }

  void Work(size_t i) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
    }
    std::optional<T> value;
    std::exception_ptr error;
    try {
      value.emplace(work_(i));
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      results_[i] = std::move(value);
      errors_[i] = error;
      done_[i] = 1;
    }
    changed_.notify_all();
  }

  const size_t count_;
  const size_t ahead_;
  std::function<T(size_t)> work_;
  std::vector<std::optional<T>> results_;
  std::vector<std::exception_ptr> errors_;
  std::vector<char> done_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0;
  size_t taken_ = 0;
  bool stop_ = false;
  TaskGroup tasks_;  // last: waited for before the rest goes
};

}  // namespace acctsort::threads
