/*
 * Tests install_ofx and its helpers download_url, status_text, version_from_filename,
 * replacement_applescript and privileged_step_from_option. install_ofx downloads a zip, unpacks it
 * into a corvane-ofx-install folder under TMPDIR, then has a PrivilegedStep replace the installed
 * bundle with the unpacked one. The fixture serves archives from a local TestServer, keeps an
 * installed bundle whose version.txt reads "old", and reads the osascript program's call log.
 * Cases check each layer, every failure text, that failures leave the installed bundle alone,
 * credentials, the work folder's ownership and mode, and one install at a time.
 */
#include "install/plugin_installer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "files.hpp"
#include "install/download.hpp"
#include "install/privileged_step.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"
#include "test_server.hpp"
#include "zip_builder.hpp"

namespace corvane::install {
namespace {

namespace fs = std::filesystem;
using corvane::testing::read_file;
using corvane::testing::Reply;
using corvane::testing::write_file;
using corvane::testing::ZipBuilder;

// The osascript program these tests run. Its behaviour is set through CORVANE_OSASCRIPT_OUTCOME,
// and each call is logged as one JSON line to CORVANE_OSASCRIPT_LOG.
const std::string STAND_IN = OSASCRIPT_STAND_IN;
// Run through launcher_step and steered by CORVANE_PKEXEC_OUTCOME in the same way.
const std::string PKEXEC_STAND_IN = PKEXEC_STAND_IN_PATH;

TEST(DownloadUrl, EncodesTheNameAndJoinsItToTheFolder) {
  struct Case {
    std::string server_url, filename, url;
  };
  const std::vector<Case> cases{
      {"http://h/Mac/", "Tamsel v1.2.3.zip", "http://h/Mac/Tamsel%20v1.2.3.zip"},
      {"http://h/Mac", "Tamsel v1.2.3.zip", "http://h/Mac/Tamsel%20v1.2.3.zip"},
      {"http://h/Mac//", "a.zip", "http://h/Mac//a.zip"},
      {"http://h/", "a/b.zip", "http://h/a%2Fb.zip"},
      {"http://h/", "100%_~-.zip", "http://h/100%25_~-.zip"},
      {"http://h/", "caf\xc3\xa9?#&+=.zip", "http://h/caf%C3%A9%3F%23%26%2B%3D.zip"},
      {"", "a.zip", "/a.zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server_url + " + " + c.filename);
    EXPECT_EQ(download_url(c.server_url, c.filename), c.url);
  }
}

// Codes without a standard phrase, such as 299 and 599, get "<unknown status code>" after the
// number.
TEST(StatusText, GivesTheStandardReasonPhrase) {
  const std::vector<std::pair<long, std::string>> cases{
      {404, "404 Not Found"},
      {500, "500 Internal Server Error"},
      {302, "302 Found"},
      {418, "418 I'm a teapot"},
      {299, "299 <unknown status code>"},
      {599, "599 <unknown status code>"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(status_text(status), text);
}

// The name is split on underscores, and the first piece starting with lower-case v is the version,
// extension and all when it is the last piece: "Tamsel_v1.2.3.zip" gives "v1.2.3.zip". Only the
// first letter is tested, so "vintage" counts. Empty pieces never match, and with no match the
// answer is "unknown".
TEST(VersionFromFilename, TakesTheFirstPieceStartingWithLowerCaseV) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Tamsel_v1.2.3_Mac.zip", "v1.2.3"},
      {"Tamsel_v1.2.3.zip", "v1.2.3.zip"},
      {"Tamsel_V1.2.3_Mac.zip", "unknown"},
      {"Tamsel-1.2.3.zip", "unknown"},
      {"vintage_v2.0.0.zip", "vintage"},
      {"", "unknown"},
      {"a__v9_", "v9"},
  };
  for (const auto& [filename, version] : cases) {
    EXPECT_EQ(version_from_filename(filename), version) << filename;
  }
}

// The fields are, in order, the installed bundle, its folder and the unpacked bundle. The command
// removes the first, makes the folder and copies the third in. Each path is single-quoted for the
// shell, with an apostrophe written as '\''. The command is then put in an AppleScript string,
// which doubles every backslash and escapes double quotes.
TEST(ReplacementAppleScript, QuotesForTheShellThenForAppleScript) {
  struct Case {
    BundleReplacement replacement;
    std::string line;
  };
  const std::vector<Case> cases{
      {{"/Library/OFX/Plugins/Tamsel.ofx.bundle", "/Library/OFX/Plugins",
        "/tmp/corvane-ofx-install/Tamsel.ofx.bundle"},
       "do shell script \"rm -rf '/Library/OFX/Plugins/Tamsel.ofx.bundle' && mkdir -p "
       "'/Library/OFX/Plugins' && cp -R '/tmp/corvane-ofx-install/Tamsel.ofx.bundle' "
       "'/Library/OFX/Plugins/Tamsel.ofx.bundle'\" with administrator privileges"},
      {{"/P l/it's/T", "/P l/it's", "/t\\mp/\"q\"/T"},
       "do shell script \"rm -rf '/P l/it'\\\\''s/T' && mkdir -p '/P l/it'\\\\''s' && cp -R "
       "'/t\\\\mp/\\\"q\\\"/T' '/P l/it'\\\\''s/T'\" with administrator privileges"},
  };
  for (const auto& c : cases) EXPECT_EQ(replacement_applescript(c.replacement), c.line);
}

// Matching is exact. osascript= needs a program after it, and other spellings such as pkexec or a
// trailing space are refused with an error listing the accepted forms.
TEST(PrivilegedStepFromOption, KnowsTheFourLayers) {
  for (const std::string option : {"osascript", "osascript=/usr/bin/true", "linux", "direct"}) {
    EXPECT_TRUE(privileged_step_from_option(option)) << option;
  }
  for (const std::string option : {"", "pkexec", "osascript=", "Direct", "direct "}) {
    const auto step = privileged_step_from_option(option);
    ASSERT_FALSE(step) << option;
    EXPECT_NE(step.error().find("osascript, osascript=PROGRAM, linux or direct"),
              std::string::npos);
  }
}

// A plug-in folder with an installed bundle, a temporary folder of its own (TMPDIR) and a log
// of the stand-in's calls.
class InstallerTest : public ::testing::Test {
 protected:
  // TMPDIR is a not yet existing tmp folder inside the test root, so the work folder is
  // work_folder_. The installed bundle is written before each test so every failure can check it
  // is unchanged.
  void SetUp() override {
    ::setenv("TMPDIR", (root_.path() / "tmp").c_str(), 1);
    ::setenv("CORVANE_OSASCRIPT_LOG", log_.c_str(), 1);
    ::unsetenv("CORVANE_OSASCRIPT_OUTCOME");
    write_file(installed_ / "Contents/version.txt", "old");
  }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    ::unsetenv("CORVANE_OSASCRIPT_LOG");
    ::unsetenv("CORVANE_OSASCRIPT_OUTCOME");
  }

  // Explicit folder entries, version.txt with the given text and a binary under MacOS, so a
  // correct copy must keep nested folders.
  static std::string bundle_archive(const std::string& version = "new") {
    return ZipBuilder()
        .folder("Tamsel.ofx.bundle/")
        .folder("Tamsel.ofx.bundle/Contents/")
        .file("Tamsel.ofx.bundle/Contents/version.txt", version)
        .add({.name = "Tamsel.ofx.bundle/Contents/MacOS/Tamsel",
              .data = "binary",
              .external_attributes = corvane::testing::unix_attributes(0100755)})
        .build();
  }

  // Always downloads from the server's /Mac/ folder with the fixture's current locations; the step
  // chooses the privileged layer.
  std::expected<std::string, std::string> install(const std::string& filename,
                                                  const PrivilegedStep& step,
                                                  const net::Credentials& credentials = {}) {
    return install_ofx(server_.url("/Mac/"), filename, credentials, locations_, step);
  }

  // One JSON document per log line. A missing log gives no calls, since reading an unopened stream
  // yields no lines.
  [[nodiscard]] std::vector<nlohmann::json> stand_in_calls() const {
    std::vector<nlohmann::json> calls;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) calls.push_back(nlohmann::json::parse(line));
    return calls;
  }

  corvane::testing::TempDir root_;
  fs::path log_ = root_.path() / "osascript-calls.log";
  // Depending on where an install stops, tests expect this folder untouched, emptied or removed.
  fs::path work_folder_ = root_.path() / "tmp/corvane-ofx-install";
  Locations locations_{.plugins_dir = root_.path() / "Plugins", .dctl_dir = root_.path() / "DCTL"};
  // Computed once from the first plugins_dir, so tests that move plugins_dir still check this
  // original bundle.
  fs::path installed_ = locations_.installed_bundle();
  corvane::testing::TestServer server_;
};

// Each layer must replace the bundle wholly. A stale file placed in it before the call must be
// gone, the binary and version.txt must come from the archive, and the work folder must be removed
// afterwards. Folder names with a space, an apostrophe, a backslash and quotes test each layer's
// quoting.
TEST_F(InstallerTest, ReplacesTheBundleThroughEachLayer) {
  struct Case {
    std::string label;
    std::shared_ptr<const PrivilegedStep> step;
    fs::path plugins_dir;  // below the test folder
  };
  const std::vector<Case> cases{
      {"direct", direct_step(), "Plugins"},
      {"osascript", osascript_step(STAND_IN), "Plugins"},
      {"osascript, awkward folder", osascript_step(STAND_IN), "Plug ins/it's \\ \"here\""},
      {"direct, awkward folder", direct_step(), "Plug ins/it's \\ \"here\""},
      {"pkexec", launcher_step(PKEXEC_STAND_IN), "Plug ins/it's \\ \"here\""},
  };
  server_.serve("/Mac/Tamsel_v1.2.3_Mac.zip", {.body = bundle_archive()});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    locations_.plugins_dir = root_.path() / c.plugins_dir;
    // Writing the stale file also creates an installed bundle in folders the fixture did not make,
    // so every row replaces an existing bundle.
    write_file(locations_.installed_bundle() / "Contents/stale.txt", "from the old version");

    const auto result = install("Tamsel_v1.2.3_Mac.zip", *c.step);

    ASSERT_EQ(result, "Successfully installed Tamsel v1.2.3");
    const auto bundle = locations_.installed_bundle();
    EXPECT_EQ(read_file(bundle / "Contents/version.txt"), "new");
    EXPECT_EQ(read_file(bundle / "Contents/MacOS/Tamsel"), "binary");
    EXPECT_FALSE(fs::exists(bundle / "Contents/stale.txt"));
    // symlink_status also catches a dangling link left at the work folder path, which exists alone
    // would miss.
    EXPECT_FALSE(fs::exists(fs::symlink_status(work_folder_)));
  }
  EXPECT_EQ(server_.seen().front().target, "/Mac/Tamsel_v1.2.3_Mac.zip");
}

// The deep plugins folder does not exist yet and is created. "Tamsel_v2.zip" has no piece after
// the v piece, so the answer ends "v2.zip".
TEST_F(InstallerTest, CreatesAMissingPluginFolder) {
  locations_.plugins_dir = root_.path() / "new/OFX/Plugins";
  server_.serve("/Mac/Tamsel_v2.zip", {.body = bundle_archive("2")});
  ASSERT_EQ(install("Tamsel_v2.zip", *direct_step()), "Successfully installed Tamsel v2.zip");
  EXPECT_EQ(read_file(locations_.installed_bundle() / "Contents/version.txt"), "2");
}

// Each row fails at a different stage through the osascript layer, and Folder says how the work
// folder must look afterwards. It stays untouched when the download fails (the stale file
// survives). It is made anew when unpacking or the bundle check fails (stale content gone, folder
// kept). It is gone once the privileged step has run. step_runs says whether the osascript program
// was called, as read from its log.
TEST_F(InstallerTest, FailuresLeaveTheInstalledBundleAlone) {
  enum class Folder { untouched, made_anew, gone };
  struct Case {
    std::string label;
    std::optional<Reply> reply;  // nothing: the server has no such file
    std::string outcome;         // the stand-in's
    std::string error;
    Folder folder;
    bool step_runs;
  };
  const std::string no_bundle_text =
      "The archive has no Tamsel.ofx.bundle folder at its top level; the installed plug-in was "
      "left as it is";
  // Cancellation is recognised from the cancel outcome or from "user canceled" in lower case,
  // while "User Canceled" passes through as a plain failure. A step ended by a signal leaves
  // nothing after the colon. Any non-zip body, even an empty one, is "Not a zip archive". A bundle
  // inside a top folder, or a plain file with the bundle's name, does not count.
  const std::vector<Case> cases{
      {"404", std::nullopt, "run", "Download failed with status: 404 Not Found", Folder::untouched,
       false},
      {"503", Reply{.status = 503, .body = bundle_archive()}, "run",
       "Download failed with status: 503 Service Unavailable", Folder::untouched, false},
      {"status without a phrase", Reply{.status = 599, .body = bundle_archive()}, "run",
       "Download failed with status: 599 <unknown status code>", Folder::untouched, false},
      {"HTML page", Reply{.body = "<html><body>Log in</body></html>", .content_type = "text/html"},
       "run", "Failed to read zip file: Not a zip archive", Folder::made_anew, false},
      {"empty body", Reply{.body = ""}, "run", "Failed to read zip file: Not a zip archive",
       Folder::made_anew, false},
      {"bundle in a top-level folder",
       Reply{.body =
                 ZipBuilder().file("Tamsel/Tamsel.ofx.bundle/Contents/version.txt", "x").build()},
       "run", no_bundle_text, Folder::made_anew, false},
      {"no bundle", Reply{.body = ZipBuilder().file("readme.txt", "x").build()}, "run",
       no_bundle_text, Folder::made_anew, false},
      {"bundle is a file", Reply{.body = ZipBuilder().file("Tamsel.ofx.bundle", "x").build()},
       "run", no_bundle_text, Folder::made_anew, false},
      {"bad CRC",
       Reply{.body = ZipBuilder()
                         .add({.name = "Tamsel.ofx.bundle/Contents/version.txt",
                               .data = "x",
                               .crc_override = 7})
                         .build()},
       "run", "Failed to write file: CRC error", Folder::made_anew, false},
      {"dismissed password dialog", Reply{.body = bundle_archive()}, "cancel",
       "Installation cancelled by user", Folder::gone, true},
      {"lower-case cancel text", Reply{.body = bundle_archive()},
       "fail execution error: user canceled (-128)", "Installation cancelled by user", Folder::gone,
       true},
      {"other case is no cancel", Reply{.body = bundle_archive()}, "fail User Canceled",
       "Failed to install with admin privileges: User Canceled", Folder::gone, true},
      {"copy failed", Reply{.body = bundle_archive()}, "fail cp: disk full\n",
       "Failed to install with admin privileges: cp: disk full\n", Folder::gone, true},
      {"ended by a signal", Reply{.body = bundle_archive()}, "signal",
       "Failed to install with admin privileges: ", Folder::gone, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Removing the log per row makes stand_in_calls count only this row's calls.
    fs::remove(log_);
    // The stale file shows whether this row's install kept, cleared or removed the work folder.
    write_file(work_folder_ / "stale/file.txt", "from an earlier call");
    // Each row gets its own name from its index, e.g. "case 3.zip". A row with no reply thus
    // really misses on the server, and the space is percent-encoded when the path is registered.
    const std::string filename = "case " + std::to_string(&c - cases.data()) + ".zip";
    if (c.reply) server_.serve("/Mac/" + percent_encode(filename), *c.reply);
    ::setenv("CORVANE_OSASCRIPT_OUTCOME", c.outcome.c_str(), 1);

    const auto result = install(filename, *osascript_step(STAND_IN));

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(read_file(installed_ / "Contents/version.txt"), "old");
    EXPECT_EQ(stand_in_calls().size(), c.step_runs ? 1u : 0u);
    switch (c.folder) {
      case Folder::untouched:
        EXPECT_EQ(read_file(work_folder_ / "stale/file.txt"), "from an earlier call");
        break;
      case Folder::made_anew:
        EXPECT_TRUE(fs::is_directory(work_folder_));
        EXPECT_FALSE(fs::exists(work_folder_ / "stale"));
        break;
      case Folder::gone:
        EXPECT_FALSE(fs::exists(fs::symlink_status(work_folder_)));
        break;
    }
  }
}

// Request and body failures are reported with the client's error text and leave the installed
// bundle unchanged.
TEST_F(InstallerTest, ReportsRequestsThatFail) {
  const auto refused =
      install_ofx(corvane::testing::refused_url("/Mac/"), "a.zip", {}, locations_, *direct_step());
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Failed to download file: error sending request"))
      << refused.error();

  const corvane::testing::BrokenBodyServer broken;
  const auto cut_off = install_ofx(broken.url("/Mac/"), "a.zip", {}, locations_, *direct_step());
  ASSERT_FALSE(cut_off);
  EXPECT_EQ(cut_off.error(), "Failed to read file data: error decoding response body");

  EXPECT_EQ(read_file(installed_ / "Contents/version.txt"), "old");
}

TEST_F(InstallerTest, ReportsAStepThatCannotRun) {
  server_.serve("/Mac/a.zip", {.body = bundle_archive()});
  const auto result =
      install("a.zip", *osascript_step((root_.path() / "no-such-program").string()));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to run osascript: No such file or directory");
  EXPECT_EQ(read_file(installed_ / "Contents/version.txt"), "old");

  // The direct layer reports the shell's own complaint, untrimmed.
  locations_.plugins_dir = installed_ / "Contents/version.txt/Plugins";
  // Placing the plugins folder under version.txt, a plain file, makes the direct layer's folder
  // creation fail.
  const auto blocked = install("a.zip", *direct_step());
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("Failed to install with admin privileges: "));
  EXPECT_NE(blocked.error().find("Not a directory"), std::string::npos) << blocked.error();
  EXPECT_TRUE(blocked.error().ends_with("\n"));
}

// Through launcher_step, dismiss means cancelled and a failure passes its text through. Either way
// the work folder is removed. A launcher that cannot start names its own path in the message.
TEST_F(InstallerTest, ReadsTheOutcomeOfPkexec) {
  struct Case {
    std::string outcome;
    std::string error;
  };
  const std::vector<Case> cases{
      {"dismiss", "Installation cancelled by user"},
      {"fail Error executing command as another user: Not authorized\n",
       "Failed to install with admin privileges: Error executing command as another user: Not "
       "authorized\n"},
  };
  server_.serve("/Mac/a.zip", {.body = bundle_archive()});
  for (const auto& c : cases) {
    ::setenv("CORVANE_PKEXEC_OUTCOME", c.outcome.c_str(), 1);
    const auto result = install("a.zip", *launcher_step(PKEXEC_STAND_IN));
    ::unsetenv("CORVANE_PKEXEC_OUTCOME");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(read_file(installed_ / "Contents/version.txt"), "old");
    EXPECT_FALSE(fs::exists(fs::symlink_status(work_folder_)));
  }
  const auto missing = install("a.zip", *launcher_step("/nonexistent/pkexec"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Failed to run /nonexistent/pkexec: No such file or directory");
}

TEST_F(InstallerTest, ReportsAWorkFolderThatCannotBeMade) {
  // With TMPDIR set to a plain file, the work folder cannot be made, and the installed bundle
  // stays.
  write_file(root_.path() / "not-a-folder", "");
  ::setenv("TMPDIR", (root_.path() / "not-a-folder").c_str(), 1);
  server_.serve("/Mac/a.zip", {.body = bundle_archive()});
  const auto result = install("a.zip", *direct_step());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to create temp directory: Not a directory");
  EXPECT_EQ(read_file(installed_ / "Contents/version.txt"), "old");
}

TEST_F(InstallerTest, SendsCredentialsOnlyWhenBothAreGiven) {
  struct Case {
    std::optional<std::string> username, password;
    std::optional<std::string> authorization;
  };
  // Only a pair where both members are present and non-empty sends a Basic Authorization header;
  // any nullopt or empty member sends none.
  const std::vector<Case> cases{
      {"user", "pass", "Basic dXNlcjpwYXNz"},
      {"user", std::nullopt, std::nullopt},
      {std::nullopt, "pass", std::nullopt},
      {"user", "", std::nullopt},
      {"", "pass", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  server_.serve("/Mac/a.zip", {.body = bundle_archive()});
  for (const auto& c : cases) {
    ASSERT_TRUE(install("a.zip", *direct_step(), {c.username, c.password}));
    EXPECT_EQ(server_.seen().back().authorization, c.authorization);
  }
}

TEST_F(InstallerTest, MakesTheWorkFolderPrivateAndNeverFollowsALinkThere) {
  // A leftover link at the fixed name, pointing at someone's folder: removed, never followed.
  const fs::path elsewhere = root_.path() / "elsewhere";
  write_file(elsewhere / "Tamsel.ofx.bundle/Contents/version.txt", "planted");
  fs::create_directories(work_folder_.parent_path());
  // A directory symlink now occupies the work folder path and points at a folder holding its own
  // bundle.
  fs::create_directory_symlink(elsewhere, work_folder_);
  // This archive has no bundle, so the install could only succeed by using the folder behind the
  // link.
  server_.serve("/Mac/a.zip", {.body = ZipBuilder().file("readme.txt", "x").build()});

  const auto result = install("a.zip", *direct_step());

  ASSERT_FALSE(result);  // the archive has no bundle; the planted one must not be installed
  EXPECT_EQ(read_file(installed_ / "Contents/version.txt"), "old");
  EXPECT_EQ(read_file(elsewhere / "Tamsel.ofx.bundle/Contents/version.txt"), "planted");
  EXPECT_FALSE(fs::exists(elsewhere / "readme.txt"));
  struct stat status {};
  // lstat looks at the path itself, not a link target. It must now be a real directory with mode
  // 0700, holding the unpacked readme.txt.
  ASSERT_EQ(::lstat(work_folder_.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  EXPECT_EQ(read_file(work_folder_ / "readme.txt"), "x");
}

TEST_F(InstallerTest, RefusesAWorkFolderOfAnotherUser) {
  // Only root can give a folder to another uid, so the test is skipped otherwise. A work folder
  // owned by someone else is refused by its path and left with its contents.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  write_file(work_folder_ / "Tamsel.ofx.bundle/Contents/version.txt", "planted");
  ASSERT_EQ(::chown(work_folder_.c_str(), 4242, 4242), 0);
  server_.serve("/Mac/a.zip", {.body = bundle_archive()});

  const auto result = install("a.zip", *direct_step());

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to create temp directory: " + work_folder_.string() +
                                " belongs to another user");
  EXPECT_EQ(read_file(installed_ / "Contents/version.txt"), "old");
  EXPECT_EQ(read_file(work_folder_ / "Tamsel.ofx.bundle/Contents/version.txt"), "planted");
}

// The outcome "wait PATH" holds the first install inside its privileged step until PATH exists. A
// second install meanwhile is refused at once, without downloading and without touching the folder
// the first one unpacked. Writing the release file then lets the first finish.
TEST_F(InstallerTest, RunsOneInstallationAtATime) {
  const fs::path release = root_.path() / "release";
  ::setenv("CORVANE_OSASCRIPT_OUTCOME", ("wait " + release.string()).c_str(), 1);
  server_.serve("/Mac/Tamsel_v1_Mac.zip", {.body = bundle_archive("first")});
  server_.serve("/Mac/Tamsel_v2_Mac.zip", {.body = bundle_archive("second")});
  const auto step = osascript_step(STAND_IN);

  auto first = std::async(std::launch::async, [&] { return install("Tamsel_v1_Mac.zip", *step); });
  // Wait until the first call sits in its privileged step (the stand-in logs, then waits).
  while (stand_in_calls().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));

  const auto second = install("Tamsel_v2_Mac.zip", *step);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(),
            "Another installation is still running; try again once it has finished");
  EXPECT_EQ(server_.seen().size(), 1u);  // the second call did not even download
  // The first install's unpacked bundle is still in the work folder, so the second call did not
  // clear it.
  EXPECT_EQ(read_file(work_folder_ / "Tamsel.ofx.bundle/Contents/version.txt"), "first");

  write_file(release, "");
  EXPECT_EQ(first.get(), "Successfully installed Tamsel v1");
  EXPECT_EQ(read_file(installed_ / "Contents/version.txt"), "first");
  // Only the first install ever reached the osascript program.
  EXPECT_EQ(stand_in_calls().size(), 1u);
}

}  // namespace
}  // namespace corvane::install
