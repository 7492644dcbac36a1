#include "install/zip_unpacker.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>
#include <zstd.h>

#include <memory>
#include <span>

#include "install/background_writer.hpp"
#include "install/system_error.hpp"
#include "text/utf8.hpp"

namespace corvane::install {

namespace {

constexpr std::uint16_t ZSTANDARD_METHOD = 93;  // not known to Debian's libzip

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

struct ZstdFreer {
  void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

std::string libzip_text(zip_error_t* error) {
  return zip_error_strerror(error);
}

std::string libzip_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// A path for a message: plain text, invalid UTF-8 shown as U+FFFD.
std::string display(const std::filesystem::path& root, std::span<const std::string> pieces) {
  std::string text = root.string();
  for (const auto& piece : pieces) {
    if (text.empty() || text.back() != '/') text += '/';
    text += piece;
  }
  return text::utf8_lossy(text);
}

// Opens the folder `piece` inside `parent`, creating it when missing. Never follows a symbolic
// link: a link where a folder is expected is an error (ELOOP or ENOTDIR).
std::expected<UniqueFd, int> open_or_make_folder(int parent, const std::string& piece) {
  constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::openat(parent, piece.c_str(), flags);
    if (fd >= 0) return UniqueFd(fd);
    if (errno != ENOENT) return std::unexpected(errno);
    if (::mkdirat(parent, piece.c_str(), 0777) != 0 && errno != EEXIST) {
      return std::unexpected(errno);
    }
  }
  const int fd = ::openat(parent, piece.c_str(), flags);
  if (fd >= 0) return UniqueFd(fd);
  return std::unexpected(errno);
}

// Walks from the destination folder down a list of pieces, making what is missing. Keeps the
// last folder it reached open, since consecutive entries mostly share their folder.
class FolderWalker {
 public:
  explicit FolderWalker(UniqueFd root) : root_(std::move(root)) {}

  [[nodiscard]] int root() const { return root_.get(); }

  std::expected<int, int> open(std::span<const std::string> pieces) {
    if (pieces.empty()) return root_.get();
    if (cached_fd_ &&
        std::equal(pieces.begin(), pieces.end(), cached_pieces_.begin(), cached_pieces_.end())) {
      return cached_fd_.get();
    }
    cached_fd_.reset();
    cached_pieces_.clear();
    UniqueFd current;
    for (const auto& piece : pieces) {
      auto next = open_or_make_folder(current ? current.get() : root_.get(), piece);
      if (!next) return std::unexpected(next.error());
      current = std::move(*next);
    }
    cached_pieces_.assign(pieces.begin(), pieces.end());
    cached_fd_ = std::move(current);
    return cached_fd_.get();
  }

 private:
  UniqueFd root_;
  UniqueFd cached_fd_;
  std::vector<std::string> cached_pieces_;
};

// Where the decompressed bytes of one file entry go: pooled buffers that the background writer
// writes into the file.
struct FileSink {
  BackgroundWriter& writer;
  std::size_t entry;
  int fd;
};

// A buffer of the writer's pool, given back unless it was handed on to be written.
class PoolBuffer {
 public:
  explicit PoolBuffer(BackgroundWriter& writer) : writer_(writer), bytes_(writer.take_buffer()) {}
  ~PoolBuffer() {
    if (!bytes_.empty()) writer_.give_back(std::move(bytes_));
  }
  PoolBuffer(const PoolBuffer&) = delete;
  PoolBuffer& operator=(const PoolBuffer&) = delete;

  [[nodiscard]] char* data() { return bytes_.data(); }
  [[nodiscard]] std::size_t size() const { return bytes_.size(); }
  void write_to(const FileSink& sink, std::size_t size) {
    writer_.write(sink.entry, sink.fd, std::move(bytes_), size);
    bytes_.clear();
  }

 private:
  BackgroundWriter& writer_;
  std::vector<char> bytes_;
};

// Copies an entry that libzip decompresses itself (stored, deflate, bzip2), checking its CRC.
std::expected<void, std::string> copy_entry(zip_file_t* entry, const FileSink& sink) {
  for (;;) {
    PoolBuffer buffer(sink.writer);
    const zip_int64_t read = zip_fread(entry, buffer.data(), buffer.size());
    if (read < 0) return std::unexpected(libzip_text(zip_file_get_error(entry)));
    if (read == 0) return {};
    buffer.write_to(sink, static_cast<std::size_t>(read));
    if (sink.writer.failed()) return {};  // the writer's failure is the one reported
  }
}

// Copies a Zstandard entry: libzip hands over the raw compressed bytes, libzstd decodes them and
// zlib checks the CRC, as libzip does for the methods it knows.
std::expected<void, std::string> copy_zstd_entry(zip_file_t* entry, const zip_stat_t& stat,
                                                 const FileSink& sink, ZSTD_DCtx* context,
                                                 std::vector<char>& input) {
  ZSTD_DCtx_reset(context, ZSTD_reset_session_only);
  uLong crc = crc32(0, nullptr, 0);
  std::uint64_t size = 0;
  std::size_t pending = 1;  // what ZSTD_decompressStream last reported as still to come
  bool input_done = false;
  ZSTD_inBuffer in{input.data(), 0, 0};
  for (;;) {
    if (in.pos == in.size && !input_done) {
      const zip_int64_t read = zip_fread(entry, input.data(), input.size());
      if (read < 0) return std::unexpected(libzip_text(zip_file_get_error(entry)));
      in = ZSTD_inBuffer{input.data(), static_cast<std::size_t>(read), 0};
      input_done = read == 0;
    }
    if (input_done && pending == 0) break;
    PoolBuffer buffer(sink.writer);
    ZSTD_outBuffer out{buffer.data(), buffer.size(), 0};
    pending = ZSTD_decompressStream(context, &out, &in);
    if (ZSTD_isError(pending)) {
      return std::unexpected(std::string("Zstandard data error: ") + ZSTD_getErrorName(pending));
    }
    if (out.pos > 0) {
      crc = crc32_z(crc, reinterpret_cast<const Bytef*>(buffer.data()), out.pos);
      size += out.pos;
      buffer.write_to(sink, out.pos);
      if (sink.writer.failed()) return {};
    } else if (input_done) {
      // No input left and nothing more came out, yet the frame is not complete.
      return std::unexpected("Zstandard data error: Data is truncated");
    }
  }
  if ((stat.valid & ZIP_STAT_SIZE) && size != stat.size) {
    return std::unexpected(libzip_text(ZIP_ER_INCONS));
  }
  if ((stat.valid & ZIP_STAT_CRC) && crc != stat.crc)
    return std::unexpected(libzip_text(ZIP_ER_CRC));
  return {};
}

class Unpacker {
 public:
  Unpacker(zip_t* archive, std::filesystem::path root, UniqueFd root_fd, BackgroundWriter& writer)
      : archive_(archive), root_(std::move(root)), folders_(std::move(root_fd)), writer_(writer) {}

  std::expected<void, std::string> unpack_entry(zip_uint64_t index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, index, 0, &stat) != 0) {
      return std::unexpected("Failed to read zip entry: " + libzip_text(zip_get_error(archive_)));
    }
    bool zstandard = false;
    Entry entry(zip_fopen_index(archive_, index, 0));
    if (!entry) {
      zip_error_t* error = zip_get_error(archive_);
      const bool raw_zstd =
          zip_error_code_zip(error) == ZIP_ER_COMPNOTSUPP && (stat.valid & ZIP_STAT_COMP_METHOD) &&
          stat.comp_method == ZSTANDARD_METHOD && (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
          stat.encryption_method == ZIP_EM_NONE;
      if (!raw_zstd) return std::unexpected("Failed to read zip entry: " + libzip_text(error));
      zip_error_clear(archive_);
      entry.reset(zip_fopen_index(archive_, index, ZIP_FL_COMPRESSED));
      if (!entry) {
        return std::unexpected("Failed to read zip entry: " + libzip_text(zip_get_error(archive_)));
      }
      zstandard = true;
    }

    const char* name = zip_get_name(archive_, index, ZIP_FL_ENC_STRICT);
    if (name == nullptr) {
      return std::unexpected("Failed to read zip entry: " + libzip_text(zip_get_error(archive_)));
    }
    const auto target = entry_target(name);
    if (!target) return {};  // a ".." piece: skipped, not an error

    std::optional<std::uint32_t> mode;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive_, index, 0, &system, &attributes) == 0) {
      mode = entry_unix_mode(system, attributes);
    }

    const std::span<const std::string> pieces(target->pieces);
    if (target->is_directory) {
      auto folder = folders_.open(pieces);
      if (!folder) {
        return std::unexpected("Failed to create directory " + display(root_, pieces) + ": " +
                               errno_text(folder.error()));
      }
      // Permission bits only: no set-ID or sticky bit from a download reaches the system folder.
      if (mode) (void)::fchmod(*folder, *mode & 0777);  // a failure is ignored
      return {};
    }

    const auto parent_pieces = pieces.empty() ? pieces : pieces.first(pieces.size() - 1);
    auto parent = folders_.open(parent_pieces);
    if (!parent) {
      return std::unexpected("Failed to create parent directory " + display(root_, parent_pieces) +
                             ": " + errno_text(parent.error()));
    }
    // An empty name leaves the destination itself as the target, which cannot be a file.
    const char* leaf = pieces.empty() ? "." : pieces.back().c_str();
    constexpr int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd file(::openat(*parent, leaf, flags | O_EXCL, 0666));
    if (!file && errno == EEXIST) {
      // The file exists already: a stale one, or an earlier entry that names the same file under
      // another spelling ("a/./b"). Its queued writes must land before it is truncated.
      writer_.drain();
      file = UniqueFd(::openat(*parent, leaf, flags | O_TRUNC, 0666));
    }
    if (!file) {
      return std::unexpected("Failed to create file " + display(root_, pieces) + ": " +
                             errno_text(errno));
    }
    const FileSink sink{writer_, static_cast<std::size_t>(index), file.get()};
    const auto copied = zstandard ? copy_zstd_entry(entry.get(), stat, sink, zstd_context(), input_)
                                  : copy_entry(entry.get(), sink);
    writer_.finish(sink.entry, std::move(file), copied ? mode : std::nullopt);
    if (!copied) return std::unexpected("Failed to write file: " + copied.error());
    return {};
  }

 private:
  ZSTD_DCtx* zstd_context() {
    if (!zstd_) {
      zstd_.reset(ZSTD_createDCtx());
      input_.resize(ZSTD_DStreamInSize());
    }
    return zstd_.get();
  }

  zip_t* archive_;
  std::filesystem::path root_;
  FolderWalker folders_;
  BackgroundWriter& writer_;
  std::unique_ptr<ZSTD_DCtx, ZstdFreer> zstd_;
  std::vector<char> input_;
};

}  // namespace

std::optional<EntryTarget> entry_target(std::string_view name) {
  EntryTarget target;
  target.is_directory = !name.empty() && (name.back() == '/' || name.back() == '\\');
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const auto piece = name.substr(start, end - start);
    if (piece == "..") return std::nullopt;
    if (!piece.empty()) target.pieces.emplace_back(piece);
    start = end + 1;
  }
  return target;
}

std::optional<std::uint32_t> entry_unix_mode(std::uint8_t made_by_system,
                                             std::uint32_t external_attributes) {
  if (external_attributes == 0) return std::nullopt;
  if (made_by_system == ZIP_OPSYS_UNIX) return external_attributes >> 16;
  if (made_by_system == ZIP_OPSYS_DOS) {
    std::uint32_t mode = (external_attributes & 0x10) ? 040775 : 0100664;
    if (external_attributes & 0x01) mode &= ~std::uint32_t{0222};
    return mode;
  }
  return std::nullopt;
}

std::expected<void, std::string> unpack_zip(std::string_view archive,
                                            const std::filesystem::path& destination) {
  // libzip opens an empty buffer as an archive without entries; it is no archive at all.
  if (archive.empty())
    return std::unexpected("Failed to read zip file: " + libzip_text(ZIP_ER_NOZIP));

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  if (source == nullptr) {
    std::string text = "Failed to read zip file: " + libzip_text(&error);
    zip_error_fini(&error);
    return std::unexpected(text);
  }
  Archive zip(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!zip) {
    zip_source_free(source);
    std::string text = "Failed to read zip file: " + libzip_text(&error);
    zip_error_fini(&error);
    return std::unexpected(text);
  }
  zip_error_fini(&error);

  UniqueFd root(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root) {
    return std::unexpected("Failed to create directory " + text::utf8_lossy(destination.string()) +
                           ": " + errno_text(errno));
  }
  BackgroundWriter writer;
  Unpacker unpacker(zip.get(), destination, std::move(root), writer);
  const auto count = static_cast<zip_uint64_t>(zip_get_num_entries(zip.get(), 0));
  std::optional<std::pair<zip_uint64_t, std::string>> failure;
  for (zip_uint64_t index = 0; index < count && !writer.failed(); ++index) {
    if (auto done = unpacker.unpack_entry(index); !done) {
      failure.emplace(index, done.error());
      break;
    }
  }
  writer.drain();
  // The first failure in entry order is the one reported, as if each entry were written whole
  // before the next began.
  if (const auto write_failure = writer.failure();
      write_failure && (!failure || write_failure->entry <= failure->first)) {
    return std::unexpected("Failed to write file: " + write_failure->cause);
  }
  if (failure) return std::unexpected(failure->second);
  return {};
}

}  // namespace corvane::install
