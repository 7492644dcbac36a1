#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane::commands {

// Where asynchronous commands run.
class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  virtual void post(std::function<void()> task) = 0;
};

// A fixed pool of threads started on first use. Tasks may block for a long time (the privileged
// step waits for the user's password), so the pool is wider than the machine's core count.
class WorkerPool final : public TaskRunner {
 public:
  explicit WorkerPool(std::size_t threads = 6);
  ~WorkerPool() override;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> task) override;

 private:
  void start_locked();
  void work(const std::stop_token& stop);

  std::size_t size_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::jthread> threads_;
};

}  // namespace corvane::commands
