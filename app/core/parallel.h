// Small threading helpers for the commands: a parallel loop over row ranges and a
// read-ahead that runs one job per file on worker threads while the caller consumes the
// results strictly in order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace acctsort::core {

// Number of workers for `jobs` independent jobs: `wanted`, or one per core when 0, at most
// `jobs`, at least 1.
unsigned WorkerCount(unsigned wanted, size_t jobs);

// Hands memory freed by this process back to the system where the allocator keeps it (after
// a large table was freed); does nothing elsewhere.
void GiveBackFreedMemory();

// Workers for a loop over `rows` rows of a table.
unsigned ThreadsForRows(size_t rows);

// Calls body(begin, end) for consecutive slices of [0, count) on up to `threads` threads and
// returns when all are done. The first exception thrown by a slice is rethrown.
void ParallelFor(size_t count, unsigned threads,
                 const std::function<void(size_t begin, size_t end)>& body);

// Runs `work` on a worker thread and calls `pump` on this thread about every 50 ms until it
// is done; rethrows what `work` threw. Without a pump, runs `work` here.
void RunPumping(const std::function<void()>& work, const std::function<void()>& pump);

// Runs work(i) for i = 0..count-1 on worker threads, at most `ahead` results waiting beyond
// the one the caller takes next. Take(i) must be called for i = 0, 1, ... in order; while it
// waits it calls `pump` about every 50 ms. What work(i) throws is rethrown by Take(i).
template <typename T>
class ReadAhead {
 public:
  ReadAhead(size_t count, unsigned threads, std::function<T(size_t)> work)
      : count_(count), ahead_(threads), work_(std::move(work)), results_(count), errors_(count) {
    for (unsigned t = 0; t < threads; ++t) workers_.emplace_back([this] { Loop(); });
  }
  ~ReadAhead() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& w : workers_) w.join();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Whether Take(i) would return at once.
  bool Ready(size_t i) {
    std::lock_guard lock(mutex_);
    return i < count_ && (results_[i] || errors_[i]);
  }

  T Take(size_t i, const std::function<void()>& pump) {
    std::unique_lock lock(mutex_);
    while (!results_[i] && !errors_[i]) {
      if (pump) {
        lock.unlock();
        pump();
        lock.lock();
        if (results_[i] || errors_[i]) break;
      }
      changed_.wait_for(lock, std::chrono::milliseconds(50));
    }
    taken_ = i + 1;
    std::exception_ptr error = errors_[i];
    std::optional<T> value = std::move(results_[i]);
    results_[i].reset();
    lock.unlock();
    changed_.notify_all();
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }

 private:
  void Loop() {
    for (;;) {
      size_t i;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock,
                      [this] { return stop_ || (next_ < count_ && next_ < taken_ + ahead_); });
        if (stop_) return;
        i = next_++;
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
        if (error)
          errors_[i] = error;
        else
          results_[i] = std::move(value);
      }
      changed_.notify_all();
    }
  }

  const size_t count_;
  const size_t ahead_;
  std::function<T(size_t)> work_;
  std::vector<std::optional<T>> results_;
  std::vector<std::exception_ptr> errors_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0;
  size_t taken_ = 0;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace acctsort::core
