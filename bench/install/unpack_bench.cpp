// unpack_bench ARCHIVE DESTINATION: reads the archive into memory (not timed), unpacks it with
// the installer's unpacker (timed) and prints "seconds peak_rss_kib".
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "install/zip_unpacker.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: unpack_bench ARCHIVE DESTINATION\n");
    return 2;
  }
  // Read in one piece into a buffer of the exact size, as a download of known length would be.
  std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
  std::string archive(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(archive.data(), static_cast<std::streamsize>(archive.size()));
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }

  const auto start = std::chrono::steady_clock::now();
  const auto unpacked = corvane::install::unpack_zip(archive, argv[2]);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!unpacked) {
    std::fprintf(stderr, "%s\n", unpacked.error().c_str());
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.3f %ld\n", took.count(), usage.ru_maxrss);
  return 0;
}
