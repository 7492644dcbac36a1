/*
 * Tests install_dctl, which downloads one named file from a server folder into the DCTL folder
 * given by Locations. Also tests quoted_path, which formats the target path in the success text.
 * The fixture points dctl_dir at a deep, not yet existing folder under a temporary root and serves
 * files from a local TestServer. The server's seen() log lets tests check request paths and
 * Authorization headers. Cases cover saving and replacing, credentials, refused names, each
 * failure with its exact message, and that a failed write keeps the earlier file.
 */
#include "install/dctl_installer.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <set>

#include "files.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"
#include "test_server.hpp"

namespace corvane::install {
namespace {

namespace fs = std::filesystem;
using corvane::testing::read_file;
using corvane::testing::write_file;

TEST(QuotedPath, EscapesLikeADebugPrintOfAPath) {
  // The third row passes an explicit length of 10 so the embedded NUL stays in the string: three
  // bytes of "/a/" plus seven escaped bytes.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/Library/LUT/Film Look.dctl", "\"/Library/LUT/Film Look.dctl\""},
      {"/a/\"q\"/b\\c/it's", "\"/a/\\\"q\\\"/b\\\\c/it's\""},
      {std::string("/a/\x01\x1b\t\n\r\0\x7f", 10), "\"/a/\\u{1}\\u{1b}\\t\\n\\r\\0\\u{7f}\""},
      {"/a/\xff\xc3(/\xe2\x82", "\"/a/\\xFF\\xC3(/\\xE2\\x82\""},
      {"/\xc3\xa9/\xcc\x81x\xe2\x80\x8b\xc2\xa0\xe2\x80\xa8/\xe6\x97\xa5",  // é, U+301, ZWSP, NBSP,
                                                                            // LS, 日
       "\"/\xc3\xa9/\\u{301}x\\u{200b}\\u{a0}\\u{2028}/\xe6\x97\xa5\""},
  };
  for (const auto& [path, quoted] : cases) EXPECT_EQ(quoted_path(path), quoted);
}

class DctlInstallerTest : public ::testing::Test {
 protected:
  // The folder URL has no trailing slash, yet the recorded request paths show the name joined with
  // one.
  std::expected<std::string, std::string> install(const std::string& filename,
                                                  const net::Credentials& credentials = {}) {
    return install_dctl(server_.url("/dctl"), filename, credentials, locations_);
  }

  // Lists the names directly inside dctl_dir, to show that no temporary or partial file is left
  // beside the target.
  [[nodiscard]] std::set<std::string> dctl_files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(locations_.dctl_dir)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  corvane::testing::TempDir root_;
  // The DCTL folder is several levels deep and is not created by the fixture, so a successful
  // install must make it.
  Locations locations_{.plugins_dir = root_.path() / "Plugins",
                       .dctl_dir = root_.path() /
                                   "Library/Application Support/Blackmagic Design/"
                                   "DaVinci Resolve/LUT/DCTL/Corvane"};
  corvane::testing::TestServer server_;
};

TEST_F(DctlInstallerTest, SavesTheFileUnderItsOwnName) {
  // The registered path has the space as %20, so it only matches if the installer percent-encodes
  // the name. The two bodies have different content types and are saved alike.
  server_.serve("/dctl/Film%20Look.dctl", {.body = "// look\n", .content_type = "text/plain"});
  server_.serve("/dctl/Grade.dctle", {.body = "encrypted bytes \x01\x02"});

  const auto target = locations_.dctl_dir / "Film Look.dctl";
  // The answer names the file as given and the full target path in quoted_path's form.
  const std::string answer = "Successfully installed Film Look.dctl to \"" + target.string() + "\"";
  EXPECT_EQ(install("Film Look.dctl"), answer);
  EXPECT_EQ(read_file(target), "// look\n");

  // Again, with a new body: the file is replaced and the answer is the same.
  server_.serve("/dctl/Film%20Look.dctl", {.body = "// look, version 2\n"});
  EXPECT_EQ(install("Film Look.dctl"), answer);
  EXPECT_EQ(read_file(target), "// look, version 2\n");

  EXPECT_TRUE(install("Grade.dctle"));
  EXPECT_EQ(read_file(locations_.dctl_dir / "Grade.dctle"), "encrypted bytes \x01\x02");

  EXPECT_EQ(dctl_files(), (std::set<std::string>{"Film Look.dctl", "Grade.dctle"}));
  // The first recorded request shows the exact encoded path that was asked for.
  EXPECT_EQ(server_.seen().front().target, "/dctl/Film%20Look.dctl");
}

TEST_F(DctlInstallerTest, QuotesAnAwkwardPathInTheAnswer) {
  // Here the folder holds a quote and a backslash and the name a newline. The answer keeps the raw
  // name before "to" but escapes all three inside the quoted path.
  locations_.dctl_dir = root_.path() / "LUT \"x\"\\y";
  server_.serve("/dctl/a%0Ab.dctl", {.body = "x"});
  const auto result = install("a\nb.dctl");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, "Successfully installed a\nb.dctl to \"" + root_.path().string() +
                         "/LUT \\\"x\\\"\\\\y/a\\nb.dctl\"");
}

// With both username and password the request carries a Basic Authorization header; an empty
// password counts as not given, so no header is sent.
TEST_F(DctlInstallerTest, SendsCredentialsOnlyWhenBothAreGiven) {
  server_.serve("/dctl/a.dctl", {.body = "x"});
  ASSERT_TRUE(install("a.dctl", {"user", "pass"}));
  EXPECT_EQ(server_.seen().back().authorization, "Basic dXNlcjpwYXNz");
  ASSERT_TRUE(install("a.dctl", {"user", ""}));
  EXPECT_EQ(server_.seen().back().authorization, std::nullopt);
}

// Empty, "." and "..", names with a slash, an absolute path and a name with an embedded NUL (kept
// by the length 3) are all refused. This happens before any request, and the target folder is not
// even created.
TEST_F(DctlInstallerTest, RefusesNamesThatAreNotOnePlainFileBeforeAnyRequest) {
  for (const std::string& name :
       {std::string(), std::string("."), std::string(".."), std::string("a/b.dctl"),
        std::string("../x.dctl"), std::string("/etc/x"), std::string("a\0b", 3)}) {
    const auto result = install(name);
    ASSERT_FALSE(result) << name;
    EXPECT_TRUE(result.error().starts_with("Invalid DCTL file name ")) << result.error();
  }
  EXPECT_TRUE(server_.seen().empty());
  EXPECT_FALSE(fs::exists(locations_.dctl_dir));
}

TEST_F(DctlInstallerTest, ReportsEachFailureWithItsText) {
  // Status and request failures write nothing.
  const auto missing = install("missing.dctl");
  ASSERT_FALSE(missing);
  // The server answers 404 for a path it was not told to serve, and the message gives the code
  // followed by its reason phrase.
  EXPECT_EQ(missing.error(), "Download failed with status: 404 Not Found");
  EXPECT_FALSE(fs::exists(locations_.dctl_dir));

  // A request that cannot be sent is reported after "Failed to download file" with the client's
  // own error text, so only the start is checked.
  const auto refused =
      install_dctl(corvane::testing::refused_url("/dctl/"), "a.dctl", {}, locations_);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Failed to download file: error sending request"));

  // A body that breaks off after a successful head gives the read-data message, not a status
  // message.
  const corvane::testing::BrokenBodyServer broken;
  const auto cut_off = install_dctl(broken.url("/dctl/"), "a.dctl", {}, locations_);
  ASSERT_FALSE(cut_off);
  EXPECT_EQ(cut_off.error(), "Failed to read file data: error decoding response body");

  // The status is judged on the head: an error page that breaks off is still that error.
  const corvane::testing::BrokenBodyServer broken_404("404 Not Found");
  const auto cut_off_404 = install_dctl(broken_404.url("/dctl/"), "a.dctl", {}, locations_);
  ASSERT_FALSE(cut_off_404);
  EXPECT_EQ(cut_off_404.error(), "Download failed with status: 404 Not Found");

  // A file where the maker's folder should be.
  server_.serve("/dctl/a.dctl", {.body = "x"});
  write_file(root_.path() / "blocked", "");
  Locations blocked = locations_;
  blocked.dctl_dir = root_.path() / "blocked/Corvane";
  const auto no_folder = install_dctl(server_.url("/dctl/"), "a.dctl", {}, blocked);
  ASSERT_FALSE(no_folder);
  // Creating the folder fails because one of its path pieces is a plain file, and the message ends
  // with the system's error text.
  EXPECT_EQ(no_folder.error(), "Failed to create Corvane directory: Not a directory");

  // A folder where the file should be.
  fs::create_directories(locations_.dctl_dir / "a.dctl");
  const auto is_folder = install("a.dctl");
  ASSERT_FALSE(is_folder);
  EXPECT_EQ(is_folder.error(), "Failed to write DCTL file: Is a directory");
  // The directory in the way is left as it was, and nothing else appears beside it.
  EXPECT_EQ(dctl_files(), std::set<std::string>{"a.dctl"});
}

// The earlier content and the folder listing must be the same after a failed write, so the new
// body cannot be written straight over the target.
TEST_F(DctlInstallerTest, AFailedWriteKeepsTheEarlierFile) {
  write_file(locations_.dctl_dir / "Look.dctl", "earlier");
  server_.serve("/dctl/Look.dctl", {.body = std::string(4096, 'n')});

  // A file-size limit makes the write fail part-way, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignoring SIGXFSZ makes going past the limit fail the write with EFBIG, reported as "File too
  // large", instead of ending the test process.
  const auto previous = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // With a 1024-byte limit, no more than a quarter of the 4096-byte body can be written before the
  // write fails.
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Both limits are restored right after the call and before any assertion can return early, so
  // later tests run without them.
  const auto result = install("Look.dctl");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to write DCTL file: File too large");
  EXPECT_EQ(read_file(locations_.dctl_dir / "Look.dctl"), "earlier");
  EXPECT_EQ(dctl_files(), std::set<std::string>{"Look.dctl"});  // no half-written leftovers
}

}  // namespace
}  // namespace corvane::install
