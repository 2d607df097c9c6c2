#include "parallel.h"

#include <algorithm>
#include <deque>
#include <system_error>
#include <thread>
#include <utility>

#include "platform.h"

namespace acctsort::threads {

struct TaskGroup::State {
  std::mutex mutex;
  std::condition_variable finished;
  size_t pending = 0;
  std::exception_ptr error;
};

namespace {

struct Task {
  std::function<void()> run;
  std::shared_ptr<TaskGroup::State> group;
};

void Execute(Task& task) {
  std::exception_ptr error;
  try {
    task.run();
  } catch (...) {
    error = std::current_exception();
  }
  task.run = nullptr;  // what the task holds goes before its group hears of it
  TaskGroup::State& group = *task.group;
  std::lock_guard lock(group.mutex);
  if (error && !group.error) group.error = error;
  --group.pending;
  group.finished.notify_all();
}

thread_local bool is_worker = false;

class Pool {
 public:
  static Pool& Get() {
    static Pool pool;
    return pool;
  }

  void Push(Task task) {
    if (platform::ProcessId() != pid_) StartAgainAfterFork();
    if (threads_.empty()) {  // no worker at all: the task runs here and now
      Execute(task);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(task));
    }
    work_.notify_one();
  }

  // A queued task of `group`, taken off the queue; false when there is none.
  bool Take(const TaskGroup::State* group, Task& out) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(queue_.begin(), queue_.end(),
                                 [group](const Task& t) { return t.group.get() == group; });
    if (it == queue_.end()) return false;
    out = std::move(*it);
    queue_.erase(it);
    return true;
  }

  // A thread of its own (OwnThread) runs: one worker fewer meanwhile.
  void Reserve() {
    std::lock_guard lock(mutex_);
    ++reserved_;
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      --reserved_;
    }
    slot_.notify_all();
    work_.notify_one();
  }

  void Lend() {
    {
      std::lock_guard lock(mutex_);
      ++lent_;
    }
    slot_.notify_all();
    work_.notify_one();
  }
  // A worker that waited idle goes on once the one that ran in its place is done (or idles
  // too), so no more run than the budget; any other thread goes on at once.
  void TakeBack() {
    std::unique_lock lock(mutex_);
    --lent_;
    if (is_worker) slot_.wait(lock, [this] { return running_ <= Limit(); });
  }

 private:
  // The caller of a wait takes part, so no more than one worker fewer than the budget run at
  // once (but one at least), one more for every thread that waits idle, and one fewer for
  // every thread of its own.
  Pool() { Start(); }

  // The workers that can be had: a system out of threads or memory may give fewer, or none.
  void Start() {
    pid_ = platform::ProcessId();
    running_ = 0;
    lent_ = 0;
    reserved_ = 0;
    const unsigned workers = ThreadBudget();
    try {
      for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Loop(); });
    } catch (const std::exception&) {
    }
  }
  size_t Limit() const {
    const size_t base = std::max<size_t>(1, ThreadBudget() - 1) + lent_;
    return std::min(threads_.size(), std::max<size_t>(1, base > reserved_ ? base - reserved_ : 0));
  }

  // A forked child has this thread only: the workers, and the state of the locks they used,
  // stayed with the parent. Their handles are let go unjoined; new workers start.
  void StartAgainAfterFork() {
    new (&mutex_) std::mutex();
    new (&work_) std::condition_variable();
    new (&slot_) std::condition_variable();
    new std::vector<std::thread>(std::move(threads_));
    Start();
  }
  ~Pool() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void Loop() {
    is_worker = true;
    for (;;) {
      Task task;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [this] { return stop_ || (!queue_.empty() && running_ < Limit()); });
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
      }
      Execute(task);
      {
        std::lock_guard lock(mutex_);
        --running_;
      }
      slot_.notify_all();
      work_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable slot_;  // a worker back from an idle wait waits here for its turn
  std::deque<Task> queue_;
  bool stop_ = false;
  size_t running_ = 0;   // workers running a task
  size_t lent_ = 0;      // threads waiting idle (IdleWait)
  size_t reserved_ = 0;  // threads of their own running (OwnThread)
  std::vector<std::thread> threads_;
  int pid_ = 0;
};

}  // namespace

unsigned ThreadBudget() {
  // Under taskset or a container's CPU set that is fewer than the machine has, and more
  // threads than that would only take turns.
  static const unsigned budget = std::max(1u, platform::UsableCpus());
  return budget;
}

void GiveBackFreedMemory() {
  platform::GiveBackFreedMemory();
}

unsigned WorkerCount(unsigned wanted, size_t jobs) {
  unsigned n = wanted ? wanted : ThreadBudget();
  if (jobs < n) n = static_cast<unsigned>(std::max<size_t>(jobs, 1));
  return n;
}

unsigned ThreadsForRows(size_t rows) {
  // A few thousand rows are not worth a thread; beyond eight threads that build rows, the
  // allocator's heap growth (one address-space lock for all threads) costs more than it gains.
  return std::min(8u, WorkerCount(0, std::max<size_t>(1, rows / 8192)));
}

IdleWait::IdleWait() {
  Pool::Get().Lend();
}

IdleWait::~IdleWait() {
  Pool::Get().TakeBack();
}

struct OwnThread::State {
  std::function<void()> work;
  std::exception_ptr error;
  std::thread thread;
};

OwnThread::OwnThread(std::function<void()> work) : state_(std::make_unique<State>()) {
  state_->work = std::move(work);
  State& state = *state_;
  Pool::Get().Reserve();
  try {
    state.thread = std::thread([&state] {
      try {
        state.work();
      } catch (...) {
        state.error = std::current_exception();
      }
      Pool::Get().Release();
    });
  } catch (const std::system_error&) {
    Pool::Get().Release();
    try {
      state.work();
    } catch (...) {
      state.error = std::current_exception();
    }
  }
}

OwnThread::~OwnThread() {
  if (state_->thread.joinable()) state_->thread.join();
}

void OwnThread::Join() {
  if (state_->thread.joinable()) state_->thread.join();
  if (std::exception_ptr error = std::exchange(state_->error, nullptr))
    std::rethrow_exception(error);
}

TaskGroup::TaskGroup() : state_(std::make_shared<State>()) {}

TaskGroup::~TaskGroup() {
  try {
    Wait();
  } catch (...) {
  }
}

void TaskGroup::Run(std::function<void()> task) {
  {
    std::lock_guard lock(state_->mutex);
    ++state_->pending;
  }
  Pool::Get().Push(Task{std::move(task), state_});
}

void TaskGroup::Wait() {
  WaitUntilFewer(1);
}

void TaskGroup::WaitUntilFewer(size_t count) {
  Task task;
  for (;;) {
    {
      std::lock_guard lock(state_->mutex);
      if (state_->pending < count) break;
    }
    if (!Pool::Get().Take(state_.get(), task)) break;
    Execute(task);
  }
  std::unique_lock lock(state_->mutex);
  if (state_->pending >= count) {
    lock.unlock();
    {
      // Ends with the lock released: a worker may then wait for its turn, and the tasks it
      // waits behind need the lock to finish.
      IdleWait idle;
      std::unique_lock waiting(state_->mutex);
      state_->finished.wait(waiting, [&] { return state_->pending < count; });
    }
    lock.lock();
  }
  if (std::exception_ptr error = std::exchange(state_->error, nullptr))
    std::rethrow_exception(error);
}

void TaskGroup::WaitPumping(const std::function<void()>& pump) {
  IdleWait idle;
  std::unique_lock lock(state_->mutex);
  while (state_->pending != 0) {
    lock.unlock();
    pump();
    lock.lock();
    state_->finished.wait_for(lock, std::chrono::milliseconds(50),
                              [this] { return state_->pending == 0; });
  }
  if (std::exception_ptr error = std::exchange(state_->error, nullptr))
    std::rethrow_exception(error);
}

void ParallelFor(size_t count, unsigned threads,
                 const std::function<void(size_t begin, size_t end)>& body) {
  if (count == 0) return;
  const unsigned n = WorkerCount(threads, count);
  if (n == 1) {
    body(0, count);
    return;
  }
  TaskGroup group;
  for (unsigned t = 1; t < n; ++t)
    group.Run([&body, begin = count * t / n, end = count * (t + 1) / n] { body(begin, end); });
  std::exception_ptr first;
  try {
    body(0, count / n);
  } catch (...) {
    first = std::current_exception();
  }
  try {
    group.Wait();
  } catch (...) {
    if (!first) first = std::current_exception();
  }
  if (first) std::rethrow_exception(first);
}

void RunPumping(const std::function<void()>& work, const std::function<void()>& pump) {
  if (!pump) {
    work();
    return;
  }
  TaskGroup group;
  group.Run(work);
  group.WaitPumping(pump);
}

}  // namespace acctsort::threads
