/*
 * Tests how a request path is matched to an embedded asset, how text is percent-decoded, how
 * assets are decompressed, how a content type is chosen and how a page is served with its content
 * policy. Site builds a small table in which each asset's content is its own path,
 * Brotli-compressed. Lookup cases only compare the path of the returned asset. The decompression
 * and serving cases check the decoded body. find_asset, decompress_asset and serve_asset are all
 * fed tables built this way, apart from a few hand-made entries for damaged data.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/asset_server.hpp"
#include "shell/assets.hpp"

namespace corvane::shell {
namespace {

std::vector<std::uint8_t> brotli(std::string_view text) {
  // `size` is both the buffer capacity given to the encoder and, on success, the compressed length
  // it writes back; the resize below depends on that second meaning.
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<std::uint8_t> out(size);
  // Quality 5, default window, generic mode. A failed compression is recorded as a test failure,
  // but the buffer is still trimmed and returned.
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

// A small site: every asset's content is its own path, so a lookup shows what it served.
class Site {
 public:
  // Each path is wrapped in angle brackets before compression, so "main.js" is stored as
  // "<main.js>". The second loop pairs each path with its blob by index, and the blobs stay alive
  // as members next to the entries.
  explicit Site(std::vector<std::string> paths) : paths_(std::move(paths)) {
    for (const auto& path : paths_) blobs_.push_back(brotli("<" + path + ">"));
    for (std::size_t i = 0; i < paths_.size(); ++i) assets_.push_back({paths_[i], blobs_[i]});
  }
  [[nodiscard]] AssetTable table() const { return assets_; }

 private:
  std::vector<std::string> paths_;
  std::vector<std::vector<std::uint8_t>> blobs_;
  std::vector<EmbeddedAsset> assets_;
};

// A function-local static, so the nine-asset site is compressed once on first use and reused by
// every case. It includes a name with a space, a euro-sign name and a U+FFFD name for the decoding
// cases.
const Site& page_site() {
  static const Site site({"index.html", "styles.css", "main.js", "assets/app-icon.png",
                          "about.html", "docs/index.html", "assets/two words.txt",
                          "\xE2\x82\xAC.html", "\xEF\xBF\xBD.txt"});
  return site;
}

// Every case must resolve to some asset, because an unknown path falls back to index.html. For
// example, "/about" loses its slash, "about" is missing and "about.html" is found. "/docs" misses
// "docs.html" and hits "docs/index.html".
TEST(AssetLookup, ServesTheFirstCandidateAndFallsBackToThePage) {
  struct Case {
    std::string request;
    std::string served;
  };
  const std::vector<Case> cases{
      {"/", "index.html"},
      {"", "index.html"},
      {"/index.html", "index.html"},
      {"/styles.css", "styles.css"},
      {"/main.js", "main.js"},
      {"/assets/app-icon.png", "assets/app-icon.png"},
      {"/no/such/file.js", "index.html"},
      // Only ".html" and "/index.html" are tried, so a stylesheet without extension is the page.
      {"/styles", "index.html"},
      {"/main", "index.html"},
      {"/about", "about.html"},
      {"/docs", "docs/index.html"},
      {"/docs/", "index.html"},  // "docs/" + ".html" and "docs//index.html" do not exist
      {"/assets/two%20words.txt", "assets/two words.txt"},
      {"/%E2%82%AC", "\xE2\x82\xAC.html"},
      // A byte that is not UTF-8 is read as U+FFFD.
      {"/%FF.txt", "\xEF\xBF\xBD.txt"},
      // Only one leading slash is dropped.
      {"//styles.css", "index.html"},
      {"styles.css", "styles.css"},
      // A broken escape is kept as text.
      {"/%zzstyles.css", "index.html"},
  };
  for (const auto& c : cases) {
    const EmbeddedAsset* asset = find_asset(page_site().table(), c.request);
    // ASSERT stops this test on a null result, so the dereference on the next line never sees
    // null.
    ASSERT_NE(asset, nullptr) << c.request;
    EXPECT_EQ(asset->path, c.served) << "request " << c.request;
  }
}

// With no index.html there is nothing to fall back to, so unknown paths and "/" give null while an
// exact match still works. serve_asset then reports failure instead of serving anything.
TEST(AssetLookup, FailsOnlyWhenThePageItselfIsMissing) {
  const Site without_page({"styles.css"});
  EXPECT_EQ(find_asset(without_page.table(), "/unknown"), nullptr);
  EXPECT_EQ(find_asset(without_page.table(), "/"), nullptr);
  ASSERT_NE(find_asset(without_page.table(), "/styles.css"), nullptr);

  AppContext context;
  context.assets = without_page.table();
  EXPECT_FALSE(serve_asset(context, "/", [] { return std::string("1"); }));
}

TEST(AssetLookup, PercentDecodingReplacesInvalidUtf8) {
  // Escapes decode to raw bytes, so "%2F" yields a literal slash inside the result.
  EXPECT_EQ(percent_decode_lossy("a%2Fb%20c"), "a/b c");
  EXPECT_EQ(percent_decode_lossy("%C3%A9"), "\xC3\xA9");
  // A lone lead byte "%C3" and the cut-short "%e2%82" (lowercase hex is accepted) each become one
  // U+FFFD, shown here as its UTF-8 bytes EF BF BD.
  EXPECT_EQ(percent_decode_lossy("%C3"), "\xEF\xBF\xBD");
  EXPECT_EQ(percent_decode_lossy("%e2%82"), "\xEF\xBF\xBD");
  // A trailing "%" or a one-digit escape like "%4" is not a complete escape and is kept as
  // written.
  EXPECT_EQ(percent_decode_lossy("100%"), "100%");
  EXPECT_EQ(percent_decode_lossy("%4"), "%4");
}

TEST(AssetLookup, DecompressesAndReportsDamagedData) {
  const Site site({"index.html"});
  const auto content = decompress_asset(site.table()[0]);
  ASSERT_TRUE(content) << content.error();
  EXPECT_EQ(*content, "<index.html>");

  // 5004 input bytes; cutting the compressed stream in half leaves a stream that ends early, and
  // the error must name the asset "cut.txt".
  const auto whole = brotli(std::string(5000, 'x') + "tail");
  const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + whole.size() / 2);
  const auto truncated = decompress_asset({"cut.txt", cut});
  ASSERT_FALSE(truncated);
  EXPECT_NE(truncated.error().find("cut.txt"), std::string::npos);

  const std::vector<std::uint8_t> garbage{0xff, 0xff, 0xff, 0xff, 0x00, 0x12};
  EXPECT_FALSE(decompress_asset({"garbage.bin", garbage}));
}

// Names with a known extension are typed without looking at their (empty) content, and "LOGO.PNG"
// shows the extension match ignores case. Names without an extension are sniffed: the PNG
// signature, "<!doctype html>" after leading spaces, printable text, and anything else as
// octet-stream. Text types carry "; charset=utf-8", while JSON and binary types do not.
TEST(AssetLookup, ContentTypeFromExtensionThenContent) {
  struct Case {
    std::string path;
    std::string content;
    std::string type;
  };
  const std::vector<Case> cases{
      {"index.html", "", "text/html; charset=utf-8"},
      {"styles.css", "", "text/css; charset=utf-8"},
      {"main.js", "", "text/javascript; charset=utf-8"},
      {"assets/app-icon.png", "", "image/png"},
      {"LOGO.PNG", "", "image/png"},
      {"data.json", "{}", "application/json"},
      {"picture", "\x89PNG\r\n\x1a\nrest", "image/png"},
      {"page", "  <!doctype html>", "text/html; charset=utf-8"},
      {"notes", "plain words", "text/plain; charset=utf-8"},
      {"blob", std::string("\xff\xfe\x00\x01", 4), "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path, c.content), c.type) << c.path;
}

// Serving HTML replaces the script nonce placeholder and extends script-src in this order: nonce,
// file digests, then inline digests listed for the served path only, so other.html's 'x' is
// absent. The stylesheet gets no policy at all.
TEST(AssetServer, OnlyHtmlCarriesThePolicyWithDigestsAndNonces) {
  const auto compressed_page = brotli("<script nonce=\"__CORVANE_SCRIPT_NONCE__\"></script>");
  const auto compressed_style = brotli("body{}");
  const std::vector<EmbeddedAsset> assets{{"index.html", compressed_page},
                                          {"styles.css", compressed_style}};
  AppContext context;
  context.assets = assets;
  context.content_policy = "default-src 'self'; script-src 'self';";
  context.script_file_digests = {"'sha256-file'"};
  context.inline_script_digests = {{"index.html", {"'sha256-inline'"}}, {"other.html", {"'x'"}}};
  int counter = 0;
  // Each call yields the next number, so the page's single placeholder takes "1".
  const auto nonce = [&] { return std::to_string(++counter); };

  const auto page = serve_asset(context, "/", nonce);
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->path, "index.html");
  EXPECT_EQ(page->body, "<script nonce=\"1\"></script>");
  EXPECT_EQ(page->content_policy,
            "default-src 'self'; script-src 'self' 'nonce-1' 'sha256-file' 'sha256-inline';");

  const auto style = serve_asset(context, "/styles.css", nonce);
  ASSERT_TRUE(style);
  EXPECT_EQ(style->body, "body{}");
  EXPECT_FALSE(style->content_policy);
}

}  // namespace
}  // namespace corvane::shell
