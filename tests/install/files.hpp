#pragma once

#include <filesystem>
#include <fstream>
#include <string_view>

namespace corvane::testing {

// Writes a file, making its parent folders.
inline void write_file(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace corvane::testing
