/*
 * Checks how an OFX catalogue location is derived from a server URL, how a version is read from a
 * file name, and how a catalogue document becomes a list of version items. Each table case is run
 * through the function and compared whole with EXPECT_EQ, with its inputs streamed into the
 * failure message. The catalogue_items cases show that a document is tried against several shapes
 * in turn (rows of named fields, rows written as arrays, per-platform name lists, a bare name
 * list), and anything that fits none yields an empty list. The fixture registers its routes before
 * starting a local server, and each request stores its Authorization header for the test to
 * inspect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/catalogue_reader.hpp"
#include "net/catalogue_url.hpp"
#include "net/local_servers.hpp"
#include "net/ofx_catalogue.hpp"

namespace corvane::net {

// Shown in failure messages as {changelog, filename, version}.
void PrintTo(const VersionItem& item, std::ostream* out) {
  *out << "{" << item.changelog << ", " << item.filename << ", " << item.version << "}";
}

namespace {

// The cases show the rule: strip one trailing slash, strip the platform text repeatedly while it
// ends the path, then append "/OFX-versions.json". For example, ".../Tamsel/Mac/Mac/" loses both
// "Mac", while ".../Mac//" keeps "Mac" because a slash still ends the path after one is removed.
TEST(CatalogueUrl, NamesTheFileAboveThePlatformFolder) {
  // A shared prefix, so only the path part differs between cases.
  const std::string b = "https://downloads.example";
  struct Case {
    std::string server_url;
    std::string platform;
    std::string catalogue;
  };
  // Matching is case-sensitive ("mac" stays) and ignores separators ("TamselMac" becomes
  // "Tamsel").
  const Case cases[] = {
      {b + "/OFX/Tamsel/Mac/", "Mac", b + "/OFX/Tamsel/OFX-versions.json"},
      {b + "/OFX/Tamsel/Mac", "Mac", b + "/OFX/Tamsel/OFX-versions.json"},
      {b + "/OFX/Tamsel/", "Mac", b + "/OFX/Tamsel/OFX-versions.json"},
      {b + "/OFX/Tamsel", "Win", b + "/OFX/Tamsel/OFX-versions.json"},
      {b + "/OFX/Tamsel/Mac/Mac/", "Mac", b + "/OFX/Tamsel/OFX-versions.json"},
      {b + "/OFX/Tamsel/mac/", "Mac", b + "/OFX/Tamsel/mac/OFX-versions.json"},
      {b + "/OFX/Tamsel/Mac//", "Mac", b + "/OFX/Tamsel/Mac/OFX-versions.json"},
      {b + "/OFX/TamselMac/", "Mac", b + "/OFX/Tamsel/OFX-versions.json"},
      {b + "/OFX/Tamsel/Win", "Mac", b + "/OFX/Tamsel/Win/OFX-versions.json"},
      {b + "/OFX/Tamsel/MacMac", "Mac", b + "/OFX/Tamsel/OFX-versions.json"},
      // An empty platform removes nothing (and must not loop for ever).
      {b + "/OFX/Tamsel/Mac", "", b + "/OFX/Tamsel/Mac/OFX-versions.json"},
      {b + "/OFX/Tamsel/Mac/", "", b + "/OFX/Tamsel/Mac/OFX-versions.json"},
      {"", "Mac", "/OFX-versions.json"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(catalogue_url(c.server_url, c.platform), c.catalogue)
        << c.server_url << " " << c.platform;
  }
}

// The version runs from just after the first lowercase "v" up to the next "_" or "v", or to the
// end if neither follows. So "Tamsel_v2.0v2_Mac.zip" gives "2.0", "vintage_v2.0.0.zip" gives
// "intage", and a name with no lowercase "v" gives "unknown".
TEST(VersionFromFileName, TakesTheTextAfterTheFirstLowerCaseV) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Tamsel_v1.2.3_Mac.zip", "1.2.3"},
      {"Tamsel_v2.0.0-rc1_Win.zip", "2.0.0-rc1"},
      {"Tamsel_v1.2.3.zip", "1.2.3.zip"},
      {"Tamsel_v2.0v2_Mac.zip", "2.0"},
      {"vintage_v2.0.0.zip", "intage"},
      {"Tamsel_V1.2.3_Mac.zip", "unknown"},
      {"Tamsel-1.2.3.zip", "unknown"},
      {"", "unknown"},
      {"Tamsel_v", ""},
      {"Tamsel_v_x", ""},
  };
  for (const auto& [name, version] : cases)
    EXPECT_EQ(version_from_file_name(name), version) << name;
}

using Items = std::vector<VersionItem>;

// One catalogue_items case: a label for failure messages, the raw document, the platform asked
// for, and the exact items expected in order.
struct ShapeCase {
  const char* what;
  std::string document;
  std::string platform;
  Items items;
};

// The document is printed too, since the label alone does not show which shape was parsed.
void expect_items(const ShapeCase& c) {
  EXPECT_EQ(catalogue_items(c.document, c.platform), c.items) << c.what << "\n" << c.document;
}

// Has one row per platform, the second with a null changelog, which the cases expect to read as an
// empty string.
const std::string TWO_PLATFORMS =
    R"({"versions": [{"version": "1.0.0", "mac": "T_v1.0.0_Mac.zip", "changelog": "First"},
                     {"win": "T_v1.1.0_Win.zip", "version": "1.1.0", "changelog": null}]})";

// The platform is matched against the row's key without regard to case, but only as a whole key,
// so "Windows" finds nothing. A row whose file is an empty string is kept, a null file is skipped,
// and duplicates stay in document order.
TEST(CatalogueItems, VersionRowsGiveTheFileOfThePlatform) {
  const ShapeCase cases[] = {
      {"mac entry", TWO_PLATFORMS, "Mac", {{"First", "T_v1.0.0_Mac.zip", "1.0.0"}}},
      {"win entry", TWO_PLATFORMS, "Win", {{"", "T_v1.1.0_Win.zip", "1.1.0"}}},
      {"lower case platform", TWO_PLATFORMS, "mac", {{"First", "T_v1.0.0_Mac.zip", "1.0.0"}}},
      {"upper case platform", TWO_PLATFORMS, "WIN", {{"", "T_v1.1.0_Win.zip", "1.1.0"}}},
      {"other platform", TWO_PLATFORMS, "Linux", {}},
      {"no prefix match", TWO_PLATFORMS, "Windows", {}},
      {"empty file name kept",
       R"({"versions": [{"version": "1", "mac": ""}, {"version": "2", "mac": null}]})",
       "Mac",
       {{"", "", "1"}}},
      {"document order kept, duplicates too",
       R"({"versions": [{"version": "1.0.0", "mac": "a.zip"}, {"version": "2.0.0", "mac": "b.zip"},
                        {"version": "1.0.0", "mac": "a.zip"}]})",
       "Mac",
       {{"", "a.zip", "1.0.0"}, {"", "b.zip", "2.0.0"}, {"", "a.zip", "1.0.0"}}},
      {"unknown members ignored",
       R"({"schema": 3, "versions": [{"version": "1", "mac": "a.zip", "size": [1, {"x": 2}]}]})",
       "Mac",
       {{"", "a.zip", "1"}}},
      {"white space around the document",
       " \n\t" + TWO_PLATFORMS + "\r\n ",
       "Mac",
       {{"First", "T_v1.0.0_Mac.zip", "1.0.0"}}},
  };
  for (const auto& c : cases) expect_items(c);
}

// Any type mismatch or repeated known key rejects the row shape, and the next shape is tried. For
// example, with "version" named twice, the rows are dropped and the "mac" list gives "b_v3.zip",
// whose version is "3.zip". Text that is not exactly one JSON value, or nesting 100000 deep, gives
// an empty list.
TEST(CatalogueItems, ADocumentThatDoesNotFitPassesToTheNextShape) {
  const ShapeCase cases[] = {
      {"entry without version",
       R"({"versions": [{"mac": "a.zip"}], "mac": ["T_v9_Mac.zip"]})",
       "Mac",
       {{"", "T_v9_Mac.zip", "9"}}},
      {"number as version", R"({"versions": [{"version": 1, "mac": "a.zip"}]})", "Mac", {}},
      {"number as file", R"({"versions": [{"version": "1", "mac": 7}]})", "Mac", {}},
      {"object as versions", R"({"versions": {"version": "1", "mac": "a.zip"}})", "Mac", {}},
      {"null versions", R"({"versions": null})", "Mac", {}},
      {"field named twice",
       R"({"versions": [{"version": "1", "version": "2", "mac": "a.zip"}], "mac": ["b_v3.zip"]})",
       "Mac",
       {{"", "b_v3.zip", "3.zip"}}},
      {"versions named twice",
       R"({"versions": [{"version": "1", "mac": "a.zip"}], "versions": []})",
       "Mac",
       {}},
      {"unknown member named twice still fits",
       R"({"versions": [{"version": "1", "mac": "a.zip", "x": 1, "x": 2}]})",
       "Mac",
       {{"", "a.zip", "1"}}},
      {"rows without a file for the platform use the lists",
       R"({"versions": [{"version": "1", "mac": "a.zip"}], "win": ["T_v2_Win.zip", "readme"]})",
       "Win",
       {{"", "T_v2_Win.zip", "2"}, {"", "readme", "unknown"}}},
      {"trailing text", TWO_PLATFORMS + " x", "Mac", {}},
      {"two documents", TWO_PLATFORMS + TWO_PLATFORMS, "Mac", {}},
      {"not JSON", "<html><body>404 Not Found</body></html>", "Mac", {}},
      {"empty text", "", "Mac", {}},
      {"null", "null", "Mac", {}},
      {"empty array", "[]", "Mac", {}},
      {"empty object", "{}", "Mac", {}},
      {"nesting too deep", std::string(100000, '[') + std::string(100000, ']'), "Mac", {}},
  };
  for (const auto& c : cases) expect_items(c);
}

// A row array must hold exactly four fields, in the order version, mac file, win file, changelog.
// The lists array must hold exactly two, mac then win; one extra element rejects the shape.
TEST(CatalogueItems, RecordsMayBeWrittenAsArraysOfTheirFields) {
  const ShapeCase cases[] = {
      {"entry as array",
       R"({"versions": [["1.0", "a_v1.0.zip", null, "Notes"]]})",
       "Mac",
       {{"Notes", "a_v1.0.zip", "1.0"}}},
      {"entry as array, win",
       R"({"versions": [["1.0", null, "w.zip", null]]})",
       "Win",
       {{"", "w.zip", "1.0"}}},
      {"whole document as array",
       R"([[["1.0", "a.zip", null, null]]])",
       "Mac",
       {{"", "a.zip", "1.0"}}},
      {"entry array one short", R"({"versions": [["1.0", "a.zip", null]]})", "Mac", {}},
      {"entry array one long", R"({"versions": [["1.0", "a.zip", null, null, null]]})", "Mac", {}},
      {"lists as array", R"([["m_v1_Mac.zip"], null])", "Mac", {{"", "m_v1_Mac.zip", "1"}}},
      {"lists as array, win", R"([null, ["w_v2.exe"]])", "Win", {{"", "w_v2.exe", "2.exe"}}},
      {"lists array one long", R"([["m_v1_Mac.zip"], null, null])", "Mac", {}},
  };
  for (const auto& c : cases) expect_items(c);
}

// A platform list keeps every string, whatever its extension. A null or empty list gives nothing,
// and one non-string element rejects the whole list.
TEST(CatalogueItems, PlatformListsGiveEveryName) {
  const ShapeCase cases[] = {
      {"mac list",
       R"({"win": ["w.zip"], "mac": ["T_v1.2.3_Mac.zip", "notes.txt"]})",
       "Mac",
       {{"", "T_v1.2.3_Mac.zip", "1.2.3"}, {"", "notes.txt", "unknown"}}},
      {"null list", R"({"mac": null, "win": ["T_v2_Win.zip"]})", "Mac", {}},
      {"empty list", R"({"mac": [], "win": ["T_v2_Win.zip"]})", "Mac", {}},
      {"number in list", R"({"mac": ["a.zip", 1]})", "Mac", {}},
      {"other platform", R"({"mac": ["a.zip"], "win": ["b.zip"]})", "Linux", {}},
  };
  for (const auto& c : cases) expect_items(c);
}

// A bare array keeps names that end in lowercase ".zip" and contain the platform text, compared
// without case. That is why "macOS" and "MAC" match, while ".ZIP" and "readme-mac.txt" do not. The
// Unicode case shows that letter-case folding goes beyond ASCII.
TEST(CatalogueItems, NameListKeepsZipNamesContainingThePlatform) {
  const std::string names =
      R"(["Tamsel_v1.2.3_Mac.zip", "Tamsel_v1.2.3_Win.zip", "Tamsel_v1.2.2_Mac.ZIP", "readme-mac.txt",
          "Tamsel_v1.3_macOS.zip", "TAMSEL_MAC_V2.zip", "Tamsel_v1.2.3_Mac.zip"])";
  const ShapeCase cases[] = {
      {"mac",
       names,
       "Mac",
       {{"", "Tamsel_v1.2.3_Mac.zip", "1.2.3"},
        {"", "Tamsel_v1.3_macOS.zip", "1.3"},
        {"", "TAMSEL_MAC_V2.zip", "unknown"},
        {"", "Tamsel_v1.2.3_Mac.zip", "1.2.3"}}},
      {"win", names, "win", {{"", "Tamsel_v1.2.3_Win.zip", "1.2.3"}}},
      {"any platform text", names, "v1.3", {{"", "Tamsel_v1.3_macOS.zip", "1.3"}}},
      {"Unicode letter case",
       R"(["T_v1_ÄRM64.zip", "T_v1_arm64.zip"])",
       "ärm64",
       {{"", "T_v1_ÄRM64.zip", "1"}}},
      {"nothing for the platform", names, "Linux", {}},
      {"not all strings", R"(["Tamsel_v1_Mac.zip", 1])", "Mac", {}},
  };
  for (const auto& c : cases) expect_items(c);
}

// fetch_ofx_versions end to end against a local server.
class FetchOfxVersionsTest : public ::testing::Test {
 protected:
  // Both routes must be registered before start() is called.
  void SetUp() override {
    server_.server.Get("/OFX/Tamsel/OFX-versions.json",
                       [this](const httplib::Request& req, httplib::Response& res) {
                         // httplib returns an empty string for a header that is absent, so a
                         // request without credentials leaves this empty.
                         authorization_ = req.get_header_value("Authorization");
                         res.set_content(TWO_PLATFORMS, "application/json");
                       });
    // A 404 with an HTML body, so a failed status also reaches the parse step.
    server_.server.Get(
        "/broken/OFX-versions.json", [](const httplib::Request&, httplib::Response& res) {
          res.status = 404;
          res.set_content("<html><body><h1>404 Not Found</h1></body></html>", "text/html");
        });
    server_.start();
  }

  testing::LocalHttpServer server_;
  // Written on the server's handler thread and read by the test after each fetch returns.
  std::string authorization_;
};

TEST_F(FetchOfxVersionsTest, ReadsTheCatalogueAboveThePlatformFolder) {
  // The platform folder "Mac/" is dropped, so the request goes to the route registered above.
  const auto items = fetch_ofx_versions(server_.url("/OFX/Tamsel/Mac/"), "Mac", {});
  ASSERT_TRUE(items.has_value()) << items.error();
  EXPECT_EQ(*items, (Items{{"First", "T_v1.0.0_Mac.zip", "1.0.0"}}));
  EXPECT_EQ(authorization_, "");

  const auto with_credentials =
      fetch_ofx_versions(server_.url("/OFX/Tamsel/Win"), "Win", {"user", "secret"});
  ASSERT_TRUE(with_credentials.has_value()) << with_credentials.error();
  EXPECT_EQ(*with_credentials, (Items{{"", "T_v1.1.0_Win.zip", "1.1.0"}}));
  // The second call passes credentials and expects a Basic header. This overwrites the empty value
  // that the first request left.
  EXPECT_EQ(authorization_, "Basic dXNlcjpzZWNyZXQ=");
}

// Each message prefix names the step that failed: building the request, sending it, reading the
// body, or finding items.
TEST_F(FetchOfxVersionsTest, FailuresNameTheirStep) {
  EXPECT_EQ(fetch_ofx_versions(server_.url("/OFX/Tamsel/Mac/"), "Linux", {}),
            std::unexpected(std::string("No OFX files found for platform: Linux")));
  // The 404 page parses to no items, so it gives the same message as an unknown platform.
  EXPECT_EQ(fetch_ofx_versions(server_.url("/broken/Mac/"), "Mac", {}),
            std::unexpected(std::string("No OFX files found for platform: Mac")));
  // A URL without a scheme fails before any connection is made.
  EXPECT_EQ(fetch_ofx_versions("Tamsel/Mac/", "Mac", {}),
            std::unexpected(std::string("Failed to fetch versions: builder error")));

  // The header promises 50 bytes but the connection closes early, so reading the body fails.
  const testing::RawResponder cut_short(
      "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{\"versions\"",
      testing::RawResponder::Then::close);
  EXPECT_EQ(fetch_ofx_versions(cut_short.url("/OFX/Mac/"), "Mac", {}),
            std::unexpected(std::string("Failed to read response: error decoding response body")));
  // An empty reply followed by a close fails while sending. The error names the derived catalogue
  // URL, "/OFX/OFX-versions.json".
  const testing::RawResponder closing("", testing::RawResponder::Then::close);
  EXPECT_EQ(fetch_ofx_versions(closing.url("/OFX/Mac/"), "Mac", {}),
            std::unexpected("Failed to fetch versions: error sending request for url (" +
                            closing.url("/OFX/OFX-versions.json") + ")"));
}

}  // namespace
}  // namespace corvane::net
