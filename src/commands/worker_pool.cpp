/*
 * Runs posted tasks on a fixed number of threads, which start on the first post and share one
 * queue, mutex and condition variable. Each worker takes the front task under the lock and runs it
 * unlocked. The destructor requests stop on every thread and wakes them all.
 */
#include "commands/worker_pool.hpp"

#include <pthread.h>

namespace corvane::commands {

WorkerPool::WorkerPool(std::size_t threads) : size_(threads == 0 ? 1 : threads) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    for (auto& thread : threads_) thread.request_stop();
  }
  wake_.notify_all();
  // jthread joins: tasks still queued are dropped, running ones finish first.
}

void WorkerPool::start_locked() {
  threads_.reserve(size_);
  for (std::size_t i = 0; i < size_; ++i) {
    threads_.emplace_back([this](const std::stop_token& stop) { work(stop); });
    pthread_setname_np(threads_.back().native_handle(), "command-worker");
  }
}

void WorkerPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (threads_.empty()) start_locked();
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void WorkerPool::work(const std::stop_token& stop) {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      // The wait returns false only once stop is requested while the queue is empty, which ends
      // this worker.
      if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); })) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace corvane::commands
