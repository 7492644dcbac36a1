#pragma once

// Builds ZIP archives in memory, header by header, for cases no archiver produces on request:
// chosen "made by" systems and attributes, wrong CRCs, Zstandard entries, a central directory
// in another order than the local headers.
#include <bzlib.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Cases name only the ZipEntry fields they change, with designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace corvane::testing {

enum class Method : std::uint16_t { stored = 0, deflate = 8, bzip2 = 12, lzma = 14, zstd = 93 };

inline constexpr std::uint8_t MADE_ON_DOS = 0;
inline constexpr std::uint8_t MADE_ON_UNIX = 3;
inline constexpr std::uint8_t MADE_ON_NTFS = 10;

struct ZipEntry {
  std::string name;  // raw bytes as stored
  std::string data;  // uncompressed content
  Method method = Method::deflate;
  std::uint8_t made_by = MADE_ON_UNIX;
  std::uint32_t external_attributes = 0;
  bool utf8_flag = false;
  bool encrypted_flag = false;
  std::optional<std::uint32_t> crc_override;  // store a wrong CRC
  std::optional<std::string> stored_bytes;    // store these bytes instead of the compressed data
};

// A Unix entry's external attributes for `mode` (such as 0100755).
inline std::uint32_t unix_attributes(std::uint32_t mode) {
  return mode << 16;
}

class ZipBuilder {
 public:
  ZipBuilder& add(ZipEntry entry) {
    entries_.push_back(std::move(entry));
    return *this;
  }
  ZipBuilder& file(std::string name, std::string data, Method method = Method::deflate) {
    return add({.name = std::move(name), .data = std::move(data), .method = method});
  }
  ZipBuilder& folder(std::string name) {
    return add({.name = std::move(name), .data = {}, .method = Method::stored});
  }
  // Lists the entries in the central directory in this order of indexes.
  ZipBuilder& central_order(std::vector<std::size_t> order) {
    order_ = std::move(order);
    return *this;
  }

  // The bytes an entry with this content and method stores.
  [[nodiscard]] static std::string compressed(const std::string& data, Method method) {
    return compress({.name = {}, .data = data, .method = method});
  }

  [[nodiscard]] std::string build() const {
    std::string out;
    std::vector<std::uint32_t> offsets;
    std::vector<std::string> compressed;
    std::vector<std::uint32_t> crcs;
    for (const auto& entry : entries_) {
      offsets.push_back(static_cast<std::uint32_t>(out.size()));
      compressed.push_back(entry.stored_bytes ? *entry.stored_bytes : compress(entry));
      crcs.push_back(entry.crc_override.value_or(static_cast<std::uint32_t>(
          crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), entry.data.size()))));
      put32(out, 0x04034b50);
      put_common(out, entry, crcs.back(), compressed.back().size());
      put16(out, 0);  // extra field length
      out += entry.name;
      out += compressed.back();
    }
    const auto directory_start = static_cast<std::uint32_t>(out.size());
    std::vector<std::size_t> order = order_;
    if (order.empty()) {
      for (std::size_t i = 0; i < entries_.size(); ++i) order.push_back(i);
    }
    for (const std::size_t i : order) {
      const auto& entry = entries_[i];
      put32(out, 0x02014b50);
      put16(out, static_cast<std::uint16_t>(entry.made_by << 8 | 63));
      put_common(out, entry, crcs[i], compressed[i].size());
      put16(out, 0);  // extra
      put16(out, 0);  // comment
      put16(out, 0);  // disk
      put16(out, 0);  // internal attributes
      put32(out, entry.external_attributes);
      put32(out, offsets[i]);
      out += entry.name;
    }
    const auto directory_size = static_cast<std::uint32_t>(out.size()) - directory_start;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint16_t>(order.size()));
    put16(out, static_cast<std::uint16_t>(order.size()));
    put32(out, directory_size);
    put32(out, directory_start);
    put16(out, 0);
    return out;
  }

 private:
  static void put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
  }
  static void put32(std::string& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(value >> 16));
  }
  // The fields local header and central directory share, from "version needed" to the extra
  // field length (exclusive).
  static void put_common(std::string& out, const ZipEntry& entry, std::uint32_t crc,
                         std::size_t compressed_size) {
    put16(out, entry.method == Method::zstd ? 63 : 20);
    std::uint16_t flags = 0;
    if (entry.encrypted_flag) flags |= 0x0001;
    if (entry.utf8_flag) flags |= 0x0800;
    put16(out, flags);
    put16(out, static_cast<std::uint16_t>(entry.method));
    put16(out, 0);     // time
    put16(out, 0x21);  // date: 1980-01-01
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(compressed_size));
    put32(out, static_cast<std::uint32_t>(entry.data.size()));
    put16(out, static_cast<std::uint16_t>(entry.name.size()));
  }

  static std::string compress(const ZipEntry& entry) {
    const std::string& data = entry.data;
    switch (entry.method) {
      case Method::stored:
      case Method::lzma:  // never decoded: only the method number matters
        return data;
      case Method::deflate: {
        z_stream stream{};
        if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
          throw std::runtime_error("deflateInit2");
        }
        std::string out(deflateBound(&stream, data.size()), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream.avail_in = static_cast<uInt>(data.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(stream.total_out);
        deflateEnd(&stream);
        return out;
      }
      case Method::bzip2: {
        std::string out(data.size() + data.size() / 100 + 700, '\0');
        auto length = static_cast<unsigned>(out.size());
        if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(data.data()),
                                     static_cast<unsigned>(data.size()), 9, 0, 0) != BZ_OK) {
          throw std::runtime_error("BZ2_bzBuffToBuffCompress");
        }
        out.resize(length);
        return out;
      }
      case Method::zstd: {
        std::string out(ZSTD_compressBound(data.size()), '\0');
        const auto length = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
        if (ZSTD_isError(length)) throw std::runtime_error("ZSTD_compress");
        out.resize(length);
        return out;
      }
    }
    throw std::runtime_error("unknown method");
  }

  std::vector<ZipEntry> entries_;
  std::vector<std::size_t> order_;
};

}  // namespace corvane::testing
