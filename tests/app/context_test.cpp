/*
 * Checks the generated application context against the ui sources. Embedded assets must decompress
 * to the ui files, with main.js's build placeholders filled in. The served page's content policy
 * must carry the SHA-256 source of the embedded script, and the page's CURRENT_VERSION must equal
 * the application version. The icon must be 32 by 32 RGBA with an opaque pixel. The context is
 * built once and shared by every test.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "app/app_context.hpp"
#include "shell/asset_server.hpp"
#include "shell/assets.hpp"
#include "shell/content_policy.hpp"
#include "support/read_file.hpp"

namespace corvane::app {
namespace {

const std::string UI_DIR = std::string(CORVANE_SOURCE_DIR) + "/ui/";

std::string sha256_source(const std::string& content) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(content.data(), content.size(), digest, &length, EVP_sha256(), nullptr);
  // 64 characters hold the base64 of any digest up to 48 bytes; the string is then cut to the
  // length EVP_EncodeBlock reports, which is 44 for SHA-256.
  std::string base64(64, '\0');
  base64.resize(static_cast<std::size_t>(EVP_EncodeBlock(
      reinterpret_cast<unsigned char*>(base64.data()), digest, static_cast<int>(length))));
  return "'sha256-" + base64 + "'";
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains the pattern is not
  // replaced again.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

const shell::AppContext& context() {
  static const shell::AppContext built = generate_context();
  return built;
}

std::string embedded(const std::string& path) {
  const auto* asset = shell::find_asset(context().assets, path);
  // Lookups use a leading "/" but stored paths do not: "/index.html" is stored as "index.html".
  EXPECT_NE(asset, nullptr) << path;
  if (asset == nullptr) return {};
  EXPECT_EQ(asset->path, path.substr(1));
  auto content = shell::decompress_asset(*asset);
  EXPECT_TRUE(content) << content.error();
  return content.value_or("");
}

TEST(EmbeddedPage, AssetsAreTheUiFilesWithTheBuildSettingsFilledIn) {
  for (const std::string path :
       {"/index.html", "/styles.css", "/assets/corvane-banner-final.png", "/assets/app-icon.png"}) {
    EXPECT_EQ(embedded(path), testing::read_file(UI_DIR + path.substr(1))) << path;
  }
  std::string script = testing::read_file(UI_DIR + "main.js");
  // The placeholder must still be in the source; otherwise the replacement below would test
  // nothing.
  ASSERT_NE(script.find("@CORVANE_SERVER_BASE_URL@"), std::string::npos);
  replace_all(script, "@CORVANE_SERVER_BASE_URL@", CORVANE_SERVER_BASE_URL);
  replace_all(script, "@CORVANE_WEBSITE_URL@", CORVANE_WEBSITE_URL);
  EXPECT_EQ(embedded("/main.js"), script);
}

TEST(EmbeddedPage, PagePolicyCarriesTheDigestOfTheEmbeddedScript) {
  const std::string digest = sha256_source(embedded("/main.js"));
  EXPECT_EQ(context().script_file_digests, std::vector<std::string>{digest});

  const auto page = shell::serve_asset(context(), "/", shell::random_nonce);
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->path, "index.html");
  EXPECT_EQ(page->content_policy,
            "default-src 'self'; connect-src http://localhost:* http://* https://*; script-src "
            "'self' 'unsafe-inline' " +
                digest + "; style-src 'self' 'unsafe-inline';");
}

TEST(EmbeddedPage, PageVersionMatchesTheApplication) {
  // const CURRENT_VERSION = "1.0.0";
  const std::string script = testing::read_file(UI_DIR + "main.js");
  const auto declaration = script.find("const CURRENT_VERSION");
  ASSERT_NE(declaration, std::string::npos);
  const auto open = script.find_first_of("\"'", declaration);
  ASSERT_NE(open, std::string::npos);
  // The search closes on the same quote character that opened the value, so either quote style
  // works.
  const auto close = script.find(script[open], open + 1);
  ASSERT_NE(close, std::string::npos);
  EXPECT_EQ(script.substr(open + 1, close - open - 1), context().identity.version);
}

TEST(EmbeddedPage, IconIsDecodedRgbaOfTheIconSet) {
  const auto& icon = context().icon;
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  ASSERT_EQ(icon.rgba.size(), 4096U);
  // Not an empty image: some pixel is opaque.
  bool opaque = false;
  // Every fourth byte from index 3 is an alpha value; 32 × 32 pixels × 4 bytes gives the 4096
  // bytes checked above.
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4) opaque = opaque || icon.rgba[i] == 255;
  EXPECT_TRUE(opaque);
}

}  // namespace
}  // namespace corvane::app
