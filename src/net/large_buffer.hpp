#pragma once

#include <cstddef>

namespace corvane::net {

// Tells the system that [begin, begin + length) is one large buffer about to be filled front to
// back, so that it may back it with huge pages: a few hundred page faults for a 200 MB body
// instead of some fifty thousand. Only a hint; contents are not touched, and where the system
// has no such hint nothing happens.
void advise_large_buffer(char* begin, std::size_t length);

}  // namespace corvane::net
