#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "install/system_error.hpp"

namespace corvane::install {

// Writes decompressed bytes into their files on a thread of its own, so that the disk work runs
// beside the decompression of the next bytes. Jobs run in the order they are given; after the
// first failure nothing more is written, files are only closed.
class BackgroundWriter {
 public:
  struct Failure {
    std::size_t entry;  // index of the entry whose file failed
    std::string cause;
  };

  BackgroundWriter();
  ~BackgroundWriter();  // finishes every job, closing every file
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // A free buffer to fill, waiting while all are in use. Every buffer taken goes back either
  // through write() or through give_back().
  [[nodiscard]] std::vector<char> take_buffer();
  void give_back(std::vector<char> buffer);
  // Writes the first `size` bytes of `buffer` to `fd`, which stays open until finish().
  void write(std::size_t entry, int fd, std::vector<char> buffer, std::size_t size);
  // Sets the file's permissions when `mode` is given (a failure is ignored) and closes it.
  void finish(std::size_t entry, UniqueFd fd, std::optional<mode_t> mode);
  // Waits until every job given so far has run.
  void drain();

  [[nodiscard]] bool failed() const;
  [[nodiscard]] std::optional<Failure> failure() const;

 private:
  struct Job {
    std::size_t entry;
    int fd;
    std::vector<char> buffer;
    std::size_t size;
    bool closes;
    std::optional<mode_t> mode;
  };

  void run();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  std::vector<std::vector<char>> free_buffers_;
  std::size_t buffers_made_ = 0;
  bool busy_ = false;
  bool stopping_ = false;
  std::optional<Failure> failure_;
  std::thread thread_;
};

}  // namespace corvane::install
