#include "install/dctl_installer.hpp"

#include <fcntl.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <system_error>

#include "install/download.hpp"
#include "install/system_error.hpp"

namespace corvane::install {

namespace {

// A name the server offers must stay one file inside the DCTL folder.
bool is_plain_file_name(std::string_view name) {
  // The two-byte string_view searches for both '/' and NUL, so "a/b" and a name holding a zero
  // byte are both rejected.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool needs_escape(UChar32 c) {
  // This check runs before the category switch, so grapheme extenders such as combining accents
  // are escaped whatever their category.
  if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) return true;
  if (c == ' ') return false;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return false;
  }
}

// Builds the digits least significant first by inserting at the front. The do-while writes "0" for
// a zero value, and there is no padding; for example, 0x1F600 gives "1f600".
void append_hex(std::string& out, std::uint32_t value, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string hex;
  do {
    hex.insert(hex.begin(), digits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  out += hex;
}

// Writes `content` to a new file beside `target` and renames it into place, so that a failed
// write leaves an earlier file of that name as it was.
std::expected<void, std::string> replace_file(const std::filesystem::path& target,
                                              std::string_view content) {
  // The staging name combines the process id, a process-wide counter and a random number. O_EXCL
  // makes creation fail rather than reuse an existing file, and up to 100 names are tried on
  // EEXIST.
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  std::filesystem::path staging;
  UniqueFd fd;
  for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
    staging = target.parent_path() /
              (".corvane-dctl-" + std::to_string(::getpid()) + "-" +
               std::to_string(counter.fetch_add(1)) + "-" + std::to_string(random()));
    // O_NOFOLLOW refuses a symbolic link at the staging name. Mode 0666 is narrowed by the umask.
    fd.reset(::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd && errno != EEXIST) return std::unexpected(errno_text(errno));
  }
  // Running out of all 100 names is reported as EEXIST.
  if (!fd) return std::unexpected(errno_text(EEXIST));

  int cause = 0;
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0 && cause == 0) {
    const ssize_t written = ::write(fd.get(), data, left);
    // EINTR retries the same write. Any other error sets cause, which ends the loop.
    if (written < 0) {
      if (errno != EINTR) cause = errno;
      continue;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  // release() hands the descriptor to close, so fd no longer owns it, and a close error counts as
  // a write failure.
  if (cause == 0 && ::close(fd.release()) != 0) cause = errno;
  // rename replaces the target in one step, so readers see either the old file or the new one,
  // never a partial write.
  if (cause == 0 && ::rename(staging.c_str(), target.c_str()) != 0) cause = errno;
  if (cause != 0) {
    // After a write error fd still owns the descriptor and closes it here. After a failed close or
    // rename, fd is already empty.
    fd.reset();
    ::unlink(staging.c_str());
    return std::unexpected(errno_text(cause));
  }
  return {};
}

}  // namespace

std::string quoted_path(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  // U8_NEXT works on bytes with int32 offsets, so the native narrow path string is viewed as
  // uint8_t.
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  std::string out = "\"";
  std::int32_t at = 0;
  while (at < length) {
    const std::int32_t start = at;
    UChar32 c = 0;
    // Advances at past one code point, or past the bytes of an ill-formed sequence; in the second
    // case c is set negative.
    U8_NEXT(data, at, length, c);
    if (c < 0) {
      // Each byte of the bad sequence gets its own escape; for example, a lone 0xC3 byte gives
      // \xC3.
      for (std::int32_t i = start; i < at; ++i) {
        out += "\\x";
        if (data[i] < 0x10) out += '0';
        append_hex(out, data[i], true);
      }
      continue;
    }
    switch (c) {
      case '\0':
        out += "\\0";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      default:
        break;
    }
    if (needs_escape(c)) {
      out += "\\u{";
      append_hex(out, static_cast<std::uint32_t>(c), false);
      out += '}';
    } else {
      // A character left literal is copied as its original UTF-8 bytes.
      out.append(bytes, static_cast<std::size_t>(start), static_cast<std::size_t>(at - start));
    }
  }
  return out + "\"";
}

std::expected<std::string, std::string> install_dctl(const std::string& server_url,
                                                     const std::string& filename,
                                                     const net::Credentials& credentials,
                                                     const Locations& locations) {
  if (!is_plain_file_name(filename)) {
    return std::unexpected("Invalid DCTL file name " + quoted_path(filename) +
                           ": it must be a single file name, not empty, \".\" or \"..\", and "
                           "without \"/\"");
  }

  // The name is validated before any network traffic.
  const auto body = download_file(download_url(server_url, filename), credentials);
  if (!body) return std::unexpected(body.error());

  std::error_code error;
  // create_directories succeeds when the folder already exists.
  std::filesystem::create_directories(locations.dctl_dir, error);
  if (error) return std::unexpected("Failed to create Corvane directory: " + error.message());

  const auto target = locations.dctl_dir / filename;
  if (auto written = replace_file(target, *body); !written) {
    return std::unexpected("Failed to write DCTL file: " + written.error());
  }
  return "Successfully installed " + filename + " to " + quoted_path(target);
}

}  // namespace corvane::install
