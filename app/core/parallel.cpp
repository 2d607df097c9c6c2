/*
 * Runs work on threads that live for one call and carries exceptions back to the calling thread.
 * ParallelFor cuts its range into one slice per worker, with WorkerCount setting how many;
 * RunPumping keeps the caller busy with pump beside a single worker. Both join before rethrowing,
 * because the thread lambdas refer to the caller's locals.
 */
#include "parallel.h"

#include <algorithm>
#include <exception>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace acctsort::core {

void GiveBackFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

unsigned WorkerCount(unsigned wanted, size_t jobs) {
  unsigned n = wanted ? wanted : std::max(1u, std::thread::hardware_concurrency());
  // Zero jobs still give one worker; 3 jobs with 8 wanted give 3.
  if (jobs < n) n = static_cast<unsigned>(std::max<size_t>(jobs, 1));
  return n;
}

unsigned ThreadsForRows(size_t rows) {
  // A few thousand rows are not worth a thread; beyond eight threads that build rows, the
  // allocator's heap growth (one address-space lock for all threads) costs more than it gains.
  return std::min(8u, WorkerCount(0, std::max<size_t>(1, rows / 8192)));
}

void ParallelFor(size_t count, unsigned threads,
                 const std::function<void(size_t begin, size_t end)>& body) {
  if (count == 0) return;
  const unsigned n = WorkerCount(threads, count);
  if (n == 1) {
    body(0, count);
    return;
  }
  std::exception_ptr error;
  std::mutex error_mutex;
  std::vector<std::thread> workers;
  workers.reserve(n);
  for (unsigned t = 0; t < n; ++t) {
    // Slice sizes differ by at most one: count 10 on 4 threads cuts at 0, 2, 5, 7, 10.
    const size_t begin = count * t / n;
    const size_t end = count * (t + 1) / n;
    workers.emplace_back([&, begin, end] {
      try {
        body(begin, end);
      } catch (...) {
        std::lock_guard lock(error_mutex);
        if (!error) error = std::current_exception();
      }
    });
  }
  for (std::thread& w : workers) w.join();
  if (error) std::rethrow_exception(error);
}

void RunPumping(const std::function<void()>& work, const std::function<void()>& pump) {
  if (!pump) {
    work();
    return;
  }
  std::exception_ptr error;
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      // Needs no lock, since the caller reads it only after join().
      error = std::current_exception();
    }
    std::lock_guard lock(mutex);
    done = true;
    done_changed.notify_all();
  });
  {
    std::unique_lock lock(mutex);
    while (!done) {
      // pump runs unlocked so the worker can set done meanwhile; the wait's predicate then catches
      // a notification sent during it.
      lock.unlock();
      pump();
      lock.lock();
      done_changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; });
    }
  }
  worker.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace acctsort::core
