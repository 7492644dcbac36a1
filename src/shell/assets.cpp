/*
 * Resolves request paths against the table of embedded, Brotli-compressed files and turns a found
 * entry into a body and a MIME type. find_asset decodes the path and tries a fixed order of
 * candidates. decompress_asset inflates the bytes in 64 KiB steps. content_type_for picks a type
 * from the extension or, failing that, from the first bytes of the content.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

#include "text/utf8.hpp"

namespace corvane::shell {

namespace {

// Gives the value of one hex digit in either case, or -1 for anything else; on -1 the caller keeps
// the '%' as it is.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const EmbeddedAsset* lookup(AssetTable assets, std::string_view path) {
  const auto hit = std::ranges::find(assets, path, &EmbeddedAsset::path);
  return hit == assets.end() ? nullptr : &*hit;
}

// Only text is lowercased, so the suffix must already be lowercase, as every extension in the
// table is.
bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::ranges::equal(text.substr(text.size() - suffix.size()), suffix, [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
  });
}

}  // namespace

std::string percent_decode_lossy(std::string_view path) {
  std::string bytes;
  bytes.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    // A '%' needs two characters after it. "%41" becomes "A", while "%zz", or "%4" at the end, is
    // copied as it is.
    if (path[i] == '%' && i + 2 < path.size()) {
      const int high = hex_value(path[i + 1]);
      const int low = hex_value(path[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(path[i]);
  }
  return text::utf8_lossy(bytes);
}

const EmbeddedAsset* find_asset(AssetTable assets, std::string_view request_path) {
  std::string path = percent_decode_lossy(request_path);
  // Only one leading slash is removed, and "/" or "" becomes index.html. For "/docs" the
  // candidates are "docs", "docs.html" and "docs/index.html", then the final fallback.
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";
  for (const std::string& candidate : {path, path + ".html", path + "/index.html"}) {
    if (const auto* asset = lookup(assets, candidate)) return asset;
  }
  return lookup(assets, "index.html");
}

std::expected<std::string, std::string> decompress_asset(const EmbeddedAsset& asset) {
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::unexpected("cannot create a Brotli decoder");

  std::string out;
  std::array<std::uint8_t, 64 * 1024> chunk{};
  std::size_t available_in = asset.compressed.size();
  const std::uint8_t* next_in = asset.compressed.data();
  // Each round lets the decoder fill the 64 KiB chunk and appends what it wrote. NEEDS_MORE_OUTPUT
  // means the chunk was full and more output is pending.
  while (true) {
    std::size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    const auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                      &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // The whole compressed span is given at once, so a request for more input means the stream
    // ended before its end marker.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
      return std::unexpected("asset " + std::string(asset.path) + " is truncated");
    }
    return std::unexpected("asset " + std::string(asset.path) + " cannot be decompressed: " +
                           BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
  }
}

std::string content_type_for(std::string_view path, std::string_view content) {
  struct Known {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr std::array<Known, 15> KNOWN{{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  // Extensions are matched in table order, ignoring case, so "ICON.PNG" is image/png. "app.mjs"
  // already matches ".js", which has the same type.
  for (const auto& known : KNOWN) {
    if (ends_with_ignoring_case(path, known.extension)) return std::string(known.type);
  }
  // With no known extension the content decides: image signatures first, then a '<' after leading
  // whitespace counts as HTML, then valid UTF-8 counts as plain text, and anything else is
  // octet-stream.
  if (content.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (content.starts_with("\xff\xd8\xff")) return "image/jpeg";
  if (content.starts_with("GIF8")) return "image/gif";
  const auto start = content.find_first_not_of(" \t\r\n");
  if (start != std::string_view::npos && content.substr(start, 1) == "<") {
    return "text/html; charset=utf-8";
  }
  if (text::is_valid_utf8(content)) return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace corvane::shell
