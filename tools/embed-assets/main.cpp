// Turns the page's folder into compiled-in data: every file Brotli-compressed into one blob that
// the generated C++ source includes with .incbin, plus the CSP digests of the scripts and the
// window icon decoded to raw RGBA.
//
// embed-assets --source-dir DIR --output-source FILE.cpp --output-blob FILE.bin
//              [--define NAME=VALUE]... [--icon FILE.png] FILE...
// FILE is a path relative to DIR. Each NAME is replaced by VALUE in the .js files (VALUE escaped
// for a JavaScript string literal) before digests are taken.

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Options {
  fs::path source_dir;
  fs::path output_source;
  fs::path output_blob;
  fs::path icon;
  std::vector<std::pair<std::string, std::string>> defines;
  std::vector<std::string> files;
};

struct Entry {
  std::string path;
  std::size_t offset;
  std::size_t size;
};

std::expected<std::string, std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.ends_with(suffix);
}

std::string javascript_string_escaped(std::string_view value) {
  std::string out;
  for (const char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\'':
        out += "\\'";
        break;
      case '`':
        out += "\\`";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '<':
        out += "\\x3c";
        break;  // keeps "</script" out of the text
      default:
        out += c;
    }
  }
  return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string sha256_source(std::string_view content) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(content.data(), content.size(), digest, &length, EVP_sha256(), nullptr);
  std::string base64(4 * ((length + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest,
                                      static_cast<int>(length));
  base64.resize(static_cast<std::size_t>(written));
  return "'sha256-" + base64 + "'";
}

// Digests of the inline <script> elements (those without a src attribute) of an HTML file.
std::vector<std::string> inline_script_digests(const std::string& html) {
  std::vector<std::string> digests;
  std::string lower = html;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (auto open = lower.find("<script"); open != std::string::npos;
       open = lower.find("<script", open + 1)) {
    const auto tag_end = lower.find('>', open);
    if (tag_end == std::string::npos) break;
    const std::string tag = lower.substr(open, tag_end - open);
    const auto close = lower.find("</script", tag_end);
    if (close == std::string::npos) break;
    const bool external = tag.find(" src=") != std::string::npos ||
                          tag.find("\tsrc=") != std::string::npos ||
                          tag.find("\nsrc=") != std::string::npos;
    if (!external) digests.push_back(sha256_source(html.substr(tag_end + 1, close - tag_end - 1)));
  }
  return digests;
}

std::string compressed(const std::string& content, bool already_compressed) {
  std::size_t size = BrotliEncoderMaxCompressedSize(content.size());
  if (size == 0) size = content.size() + 1024;
  std::string out(size, '\0');
  const int quality = already_compressed ? 5 : BROTLI_MAX_QUALITY;
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                             reinterpret_cast<const std::uint8_t*>(content.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return {};
  }
  out.resize(size);
  return out;
}

struct Rgba {
  unsigned width = 0;
  unsigned height = 0;
  std::string pixels;
};

std::expected<Rgba, std::string> decode_png(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    return std::unexpected("cannot decode " + path.string() + ": " + image.message);
  }
  image.format = PNG_FORMAT_RGBA;
  Rgba rgba{image.width, image.height, std::string(PNG_IMAGE_SIZE(image), '\0')};
  if (png_image_finish_read(&image, nullptr, rgba.pixels.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::unexpected("cannot decode " + path.string() + ": " + image.message);
  }
  return rgba;
}

std::string cpp_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::expected<Options, std::string> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--source-dir") {
      options.source_dir = value();
    } else if (arg == "--output-source") {
      options.output_source = value();
    } else if (arg == "--output-blob") {
      options.output_blob = value();
    } else if (arg == "--icon") {
      options.icon = value();
    } else if (arg == "--define") {
      const std::string define = value();
      const auto equals = define.find('=');
      if (equals == std::string::npos) return std::unexpected("--define needs NAME=VALUE");
      options.defines.emplace_back(define.substr(0, equals), define.substr(equals + 1));
    } else if (arg.starts_with("--")) {
      return std::unexpected("unknown option " + arg);
    } else {
      options.files.push_back(arg);
    }
  }
  if (options.source_dir.empty() || options.output_source.empty() || options.output_blob.empty()) {
    return std::unexpected("--source-dir, --output-source and --output-blob are required");
  }
  return options;
}

int fail(const std::string& message) {
  std::cerr << "embed-assets: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse(argc, argv);
  if (!options) return fail(options.error());

  std::string blob;
  std::vector<Entry> entries;
  std::vector<std::string> script_digests;
  std::vector<std::pair<std::string, std::vector<std::string>>> html_digests;
  for (const auto& file : options->files) {
    auto content = read_file(options->source_dir / file);
    if (!content) return fail(content.error());
    if (ends_with(file, ".js") || ends_with(file, ".mjs")) {
      for (const auto& [name, value] : options->defines) {
        replace_all(*content, name, javascript_string_escaped(value));
      }
      script_digests.push_back(sha256_source(*content));
    }
    if (ends_with(file, ".html") || ends_with(file, ".htm")) {
      html_digests.emplace_back(file, inline_script_digests(*content));
    }
    const bool binary = ends_with(file, ".png") || ends_with(file, ".jpg") ||
                        ends_with(file, ".jpeg") || ends_with(file, ".woff2");
    const std::string packed = compressed(*content, binary);
    if (packed.empty() && !content->empty()) return fail("cannot compress " + file);
    entries.push_back({file, blob.size(), packed.size()});
    blob += packed;
  }

  Rgba icon;
  std::size_t icon_offset = blob.size();
  if (!options->icon.empty()) {
    auto decoded = decode_png(options->icon);
    if (!decoded) return fail(decoded.error());
    icon = std::move(*decoded);
    blob += icon.pixels;
  }

  std::ofstream(options->output_blob, std::ios::binary)
      .write(blob.data(), static_cast<std::streamsize>(blob.size()));

  std::string source =
      "// Generated by embed-assets from the page's folder. Do not edit.\n"
      "#include \"app/embedded_assets.hpp\"\n\n"
      "#include <array>\n\n"
      "__asm__(\".section .rodata\\n\"\n"
      "        \".balign 16\\n\"\n"
      "        \"corvane_embedded_blob:\\n\"\n"
      "        \".incbin \\\"" +
      options->output_blob.string() +
      "\\\"\\n\"\n"
      "        \".byte 0\\n\"\n"
      "        \".previous\\n\");\n"
      "extern \"C\" const std::uint8_t corvane_embedded_blob[];\n\n"
      "namespace corvane::app {\n\n"
      "namespace {\n\n"
      "const std::array<shell::EmbeddedAsset, " +
      std::to_string(entries.size()) + "> ASSETS{{\n";
  for (const auto& entry : entries) {
    source += "    {" + cpp_string(entry.path) + ", {corvane_embedded_blob + " +
              std::to_string(entry.offset) + ", " + std::to_string(entry.size) + "}},\n";
  }
  source += "}};\n\n}  // namespace\n\n";
  source += "shell::AssetTable embedded_assets() { return ASSETS; }\n\n";
  source += "std::vector<std::string> embedded_script_digests() {\n  return {";
  for (const auto& digest : script_digests) source += cpp_string(digest) + ", ";
  source += "};\n}\n\n";
  source +=
      "std::vector<shell::InlineScriptDigests> embedded_inline_script_digests() {\n  return {";
  for (const auto& [path, digests] : html_digests) {
    source += "{" + cpp_string(path) + ", {";
    for (const auto& digest : digests) source += cpp_string(digest) + ", ";
    source += "}}, ";
  }
  source += "};\n}\n\n";
  source += "shell::Icon embedded_icon() {\n  return {" + std::to_string(icon.width) + ", " +
            std::to_string(icon.height) + ", {corvane_embedded_blob + " +
            std::to_string(icon_offset) + ", " + std::to_string(icon.pixels.size()) + "}};\n}\n\n";
  source += "}  // namespace corvane::app\n";

  std::ofstream(options->output_source) << source;
  return 0;
}
