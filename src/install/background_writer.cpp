/*
 * Hands file writes and closes to one background thread through a mutex-guarded job queue, and
 * recycles a bounded set of fixed-size buffers. A producer calls take_buffer, fills the buffer,
 * passes it to write() with the open descriptor, and ends each file with finish(). run() takes
 * jobs front to back, then puts each buffer back on the free list and wakes waiters on the single
 * condition variable changed_. drain() waits until the queue is empty and the current job has
 * ended. The first error is kept in failure_; after it, later write jobs are skipped but files are
 * still closed.
 */
#include "install/background_writer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace corvane::install {

namespace {

constexpr std::size_t BUFFER_SIZE = 256 * 1024;
constexpr std::size_t BUFFER_COUNT = 8;  // bounds the bytes in flight to 2 MiB

// Loops over short writes and retries on EINTR. It returns 0 on success, or the errno of the first
// other failure; bytes written before that failure stay written.
int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace

BackgroundWriter::BackgroundWriter() : thread_([this] { run(); }) {}

BackgroundWriter::~BackgroundWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::vector<char> BackgroundWriter::take_buffer() {
  std::unique_lock lock(mutex_);
  // Buffers are created lazily, up to BUFFER_COUNT. Once that many exist, callers wait for run()
  // or give_back() to return one.
  if (free_buffers_.empty() && buffers_made_ < BUFFER_COUNT) {
    ++buffers_made_;
    // The lock is released before the 256 KiB allocation, so other threads are not held up while
    // it runs.
    lock.unlock();
    return std::vector<char>(BUFFER_SIZE);
  }
  changed_.wait(lock, [this] { return !free_buffers_.empty(); });
  auto buffer = std::move(free_buffers_.back());
  free_buffers_.pop_back();
  return buffer;
}

void BackgroundWriter::give_back(std::vector<char> buffer) {
  {
    std::lock_guard lock(mutex_);
    free_buffers_.push_back(std::move(buffer));
  }
  changed_.notify_all();
}

void BackgroundWriter::write(std::size_t entry, int fd, std::vector<char> buffer,
                             std::size_t size) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({entry, fd, std::move(buffer), size, false, std::nullopt});
  }
  changed_.notify_all();
}

void BackgroundWriter::finish(std::size_t entry, UniqueFd fd, std::optional<mode_t> mode) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({entry, fd.release(), {}, 0, true, mode});
  }
  changed_.notify_all();
}

void BackgroundWriter::drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

bool BackgroundWriter::failed() const {
  std::lock_guard lock(mutex_);
  return failure_.has_value();
}

std::optional<BackgroundWriter::Failure> BackgroundWriter::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

void BackgroundWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
    if (jobs_.empty()) return;  // stopping, and nothing left to do
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    // skip is read under the lock, so a job queued after a failure is not written, though its
    // descriptor is still closed below.
    const bool skip = failure_.has_value();
    // The lock is released during the disk work so producers can queue jobs meanwhile. busy_ keeps
    // drain() waiting until this job is done.
    lock.unlock();

    int cause = 0;
    if (job.closes) {
      // Permission bits only: no set-ID or sticky bit from a download reaches the system folder.
      if (job.mode && !skip) (void)::fchmod(job.fd, *job.mode & 0777);  // a failure is ignored
      if (::close(job.fd) != 0 && !skip) cause = errno;
    } else if (!skip) {
      cause = write_all(job.fd, job.buffer.data(), job.size);
    }

    lock.lock();
    // Only the first failure is recorded; later causes are dropped.
    if (cause != 0 && !failure_) failure_ = Failure{job.entry, errno_text(cause)};
    // finish() jobs carry an empty buffer, so only write jobs return a buffer to the free list.
    if (!job.buffer.empty()) free_buffers_.push_back(std::move(job.buffer));
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace corvane::install
