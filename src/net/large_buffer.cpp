#include "net/large_buffer.hpp"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace corvane::net {

namespace {

constexpr std::uintptr_t PAGE = 4096;
constexpr std::uintptr_t STEP = std::uintptr_t{8} << 20;
constexpr std::uintptr_t MAX_AHEAD = std::uintptr_t{64} << 20;

}  // namespace

PagePrefetch::PagePrefetch(char* begin, std::size_t length) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  const auto start = reinterpret_cast<std::uintptr_t>(begin);
  const auto first = (start + PAGE - 1) & ~(PAGE - 1);
  const auto last = (start + length) & ~(PAGE - 1);
  if (last <= first) return;
  worker_ = std::jthread([this, start, first, last](const std::stop_token& stop) {
    for (auto at = first; at < last; at += STEP) {
      {
        std::unique_lock lock(mutex_);
        if (!progressed_.wait(lock, stop, [&] { return at - start < filled_ + MAX_AHEAD; })) {
          return;  // asked to stop
        }
      }
      // A kernel without this advice refuses it; the transfer then maps pages as it writes.
      if (::madvise(reinterpret_cast<void*>(at), std::min(STEP, last - at), MADV_POPULATE_WRITE) !=
          0) {
        return;
      }
    }
  });
#else
  (void)begin;
  (void)length;
#endif
}

void PagePrefetch::advance(std::size_t filled) {
  if (!worker_.joinable()) return;
  bool next_step = false;
  {
    std::lock_guard lock(mutex_);
    // The worker maps whole steps: waking it for less only costs a switch of threads.
    next_step = filled / STEP != filled_ / STEP;
    filled_ = filled;
  }
  if (next_step) progressed_.notify_one();
}

}  // namespace corvane::net
