#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace corvane::net {

// Maps the pages of a freshly reserved body buffer on a second thread while the transfer fills
// it from the front, so that the cost of first touching the memory (the kernel zeroing it)
// overlaps the network instead of stalling the receiving thread. The pages are only mapped, never
// written, so the thread cannot disturb bytes the transfer has stored. It stays at most a fixed
// distance ahead of what has arrived, so a server that announces far more than it sends costs no
// more memory than before. (A huge-page hint was tried first: it stalled the first touch for up
// to 0.7 s while the kernel compacted memory.)
// Destroying it stops and joins the thread; the buffer must stay allocated until then.
class PagePrefetch {
 public:
  PagePrefetch(char* begin, std::size_t length);
  PagePrefetch(PagePrefetch&&) = delete;
  PagePrefetch& operator=(PagePrefetch&&) = delete;
  ~PagePrefetch() = default;

  // The transfer has filled the first `filled` bytes of the buffer.
  void advance(std::size_t filled);

 private:
  std::mutex mutex_;
  std::condition_variable_any progressed_;
  std::size_t filled_ = 0;
  std::jthread worker_;  // last: stops and joins before the members it uses go
};

}  // namespace corvane::net
