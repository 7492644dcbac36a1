/*
 * Tests get_installed_ofx_version, which answers from the installed bundle's Info.plist and
 * version.txt, and checks the fixed default locations. Each parameter row writes either file, both
 * or neither into a fresh bundle Contents folder and names the expected answer. The rows show
 * which source wins and how the text is shaped. A separate case checks that a missing bundle or a
 * missing plugins folder is an error rather than an answer.
 */
#include "install/installed_version.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "support/temp_dir.hpp"

namespace corvane::install {
namespace {

constexpr const char* kKey = "<key>CFBundleShortVersionString</key>";

// Builds an XML plist whose CFBundleShortVersionString key is followed by after_key; an empty
// after_key leaves the key with no value element.
std::string plist(const std::string& after_key) {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
             "  <key>CFBundleIdentifier</key>\n  <string>com.corvane.tamsel</string>\n  ") +
         kKey + "\n  " + after_key + "\n</dict>\n</plist>\n";
}

struct ProbeCase {
  const char* name;
  std::optional<std::string> info_plist;   // nothing: no file
  std::optional<std::string> version_txt;  // nothing: no file
  const char* expected;
};

void PrintTo(const ProbeCase& c, std::ostream* out) {
  *out << c.name;
}

class InstalledVersion : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(InstalledVersion, ReadsTheBundlesFiles) {
  const auto& c = GetParam();
  testing::TempDir plugins;
  // The Contents folder is created even when neither file is written, so the bundle counts as
  // installed in every row.
  const auto contents = plugins.path() / "Tamsel.ofx.bundle" / "Contents";
  std::filesystem::create_directories(contents);
  if (c.info_plist) plugins.write("Tamsel.ofx.bundle/Contents/Info.plist", *c.info_plist);
  if (c.version_txt) plugins.write("Tamsel.ofx.bundle/Contents/version.txt", *c.version_txt);

  const auto answer = get_installed_ofx_version(Locations{.plugins_dir = plugins.path()});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, c.expected);
}

// A short blob that is not an XML plist, used to show the probe falls back to version.txt.
const std::string kBinaryPlist("bplist00\xd1\x01\x02_\x10\x1a\xff\xfe\x80", 16);

// A string after the key wins over version.txt and gets a v prefix even if it has one, with blanks
// kept. It may be the first string element after the key even past other keys. Otherwise
// version.txt is trimmed of white space, Unicode spaces included: "1.4.2\n" gives "v1.4.2", and
// "V2.0.0" is kept as is. With neither, or with version.txt not valid UTF-8, the answer is
// "installed".
INSTANTIATE_TEST_SUITE_P(
    Table, InstalledVersion,
    ::testing::Values(
        ProbeCase{"plain_string", plist("<string>1.4.2</string>"), "9.9.9", "v1.4.2"},
        ProbeCase{"blanks_kept", plist("<string> 1.4.2 </string>"), std::nullopt, "v 1.4.2 "},
        ProbeCase{"v_prefix_doubled", plist("<string>v1.4.2</string>"), std::nullopt, "vv1.4.2"},
        ProbeCase{"binary_plist_falls_back", kBinaryPlist, "1.4.2\n", "v1.4.2"},
        ProbeCase{"no_key_capital_v", plist(""), "V2.0.0", "V2.0.0"},
        ProbeCase{"no_key_only_white_space", plist(""), " \t\n\u3000\u00a0\n", "installed"},
        ProbeCase{"no_key_no_version_file", plist(""), std::nullopt, "installed"},
        ProbeCase{"no_files", std::nullopt, std::nullopt, "installed"},
        ProbeCase{"integer_then_later_string",
                  plist("<integer>3</integer>\n  <key>Other</key>\n  <string>7.1</string>"),
                  std::nullopt, "v7.1"},
        ProbeCase{"key_without_string_element", plist("<integer>3</integer>"), "1.0.0", "v1.0.0"},
        ProbeCase{"unclosed_string", kKey + std::string("<string>1.0"), "\u20031.2\u2029", "v1.2"},
        ProbeCase{"invalid_utf8_version_file", std::nullopt, "1.2\xff", "installed"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Without the bundle folder the probe fails with this text, whether or not the plugins folder
// itself exists.
TEST(InstalledVersionProbe, NoBundleIsNotInstalled) {
  testing::TempDir plugins;
  const auto answer = get_installed_ofx_version(Locations{.plugins_dir = plugins.path()});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "Tamsel OFX plugin not installed");

  const auto missing_folder =
      get_installed_ofx_version(Locations{.plugins_dir = plugins.path() / "absent"});
  ASSERT_FALSE(missing_folder.has_value());
  EXPECT_EQ(missing_folder.error(), "Tamsel OFX plugin not installed");
}

// A default-constructed Locations joins OFX_PLUGINS_DIR and PLUGIN_BUNDLE_NAME for
// installed_bundle.
TEST(InstalledVersionProbe, FixedLocations) {
  EXPECT_EQ(OFX_PLUGINS_DIR, "/Library/OFX/Plugins");
  EXPECT_EQ(PLUGIN_BUNDLE_NAME, "Tamsel.ofx.bundle");
  EXPECT_EQ(DCTL_INSTALL_DIR(),
            "/Library/Application Support/Blackmagic Design/DaVinci Resolve/LUT/DCTL/Corvane");
  EXPECT_EQ(Locations{}.installed_bundle(), "/Library/OFX/Plugins/Tamsel.ofx.bundle");
}

}  // namespace
}  // namespace corvane::install
