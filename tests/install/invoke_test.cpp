// The installers run through corvane-invoke, the developer tool that calls a command through the
// same dispatcher as the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "install/child_process.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"
#include "test_server.hpp"
#include "zip_builder.hpp"

namespace corvane::install {
namespace {

namespace fs = std::filesystem;
using corvane::testing::read_file;
using corvane::testing::ZipBuilder;

class InvokeTest : public ::testing::Test {
 protected:
  // TMPDIR points into the test folder, so the installer's work folder lands there and its removal
  // can be checked. The osascript variables are cleared so nothing carries over from another test.
  void SetUp() override {
    ::setenv("TMPDIR", root_.path().c_str(), 1);
    ::unsetenv("CORVANE_OSASCRIPT_OUTCOME");
    ::unsetenv("CORVANE_OSASCRIPT_LOG");
    // An archive holding only version.txt under the bundle folder is enough for a successful
    // install.
    server_.serve(
        "/Mac/Tamsel_v1.2.3_Mac.zip",
        {.body = ZipBuilder().file("Tamsel.ofx.bundle/Contents/version.txt", "1.2.3").build()});
    server_.serve("/dctl/Film%20Look.dctl", {.body = "// look", .content_type = "text/plain"});
  }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    ::unsetenv("CORVANE_OSASCRIPT_OUTCOME");
  }

  // Runs the tool; the exit code and its one line of JSON.
  std::pair<int, nlohmann::json> invoke(std::vector<std::string> arguments) {
    // Variables set with setenv in this process reach the tool; that is how the cancel test
    // chooses the osascript outcome.
    const auto outcome = run_process(CORVANE_INVOKE_PATH, arguments);
    EXPECT_TRUE(outcome);
    if (!outcome) return {-1, nullptr};
    // Parsing does not throw on bad output: text that is not JSON becomes a discarded value, which
    // fails the equality checks that follow.
    return {outcome->exit_code, nlohmann::json::parse(outcome->standard_output, nullptr, false)};
  }

  // username and password are sent as JSON null, which the reader takes as not given.
  std::string install_arguments() const {
    return nlohmann::json{{"serverUrl", server_.url("/Mac/")},
                          {"filename", "Tamsel_v1.2.3_Mac.zip"},
                          {"username", nullptr},
                          {"password", nullptr}}
        .dump();
  }

  corvane::testing::TempDir root_;
  fs::path plugins_ = root_.path() / "OFX Plugins";
  corvane::testing::TestServer server_;
};

TEST_F(InvokeTest, InstallsTheBundleThroughTheChosenLayer) {
  // --privileged chooses the layer, and the direct layer and the osascript layer with the program
  // at OSASCRIPT_STAND_IN must give the same result.
  for (const std::string layer : {"direct", "osascript=" OSASCRIPT_STAND_IN}) {
    SCOPED_TRACE(layer);
    // Removing the plugins folder first makes each pass a fresh install.
    fs::remove_all(plugins_);
    const auto [code, line] = invoke({"--plugins-dir", plugins_.string(), "--privileged", layer,
                                      "install_ofx", install_arguments()});
    EXPECT_EQ(code, 0);
    // On success the tool exits 0 and prints one object with ok and the success text.
    EXPECT_EQ(line, (nlohmann::json{{"ok", "Successfully installed Tamsel v1.2.3"}}));
    EXPECT_EQ(read_file(plugins_ / "Tamsel.ofx.bundle/Contents/version.txt"), "1.2.3");
    // The work folder under TMPDIR must be gone after a successful install.
    EXPECT_FALSE(fs::exists(root_.path() / "corvane-ofx-install"));
  }
}

TEST_F(InvokeTest, AnswersACancelledInstallationWithItsText) {
  ::setenv("CORVANE_OSASCRIPT_OUTCOME", "cancel", 1);
  const auto [code, line] =
      invoke({"--plugins-dir", plugins_.string(), "--privileged", "osascript=" OSASCRIPT_STAND_IN,
              "install_ofx", install_arguments()});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(line, (nlohmann::json{{"error", "Installation cancelled by user"}}));
  EXPECT_FALSE(fs::exists(plugins_));
}

TEST_F(InvokeTest, InstallsADctlFile) {
  // The DCTL folder does not exist yet, and --dctl-dir points the command there.
  const fs::path dctl = root_.path() / "DCTL/Corvane";
  const auto [code, line] = invoke(
      {"--dctl-dir", dctl.string(), "install_dctl",
       nlohmann::json{{"serverUrl", server_.url("/dctl")}, {"filename", "Film Look.dctl"}}.dump()});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(line, (nlohmann::json{{"ok", "Successfully installed Film Look.dctl to \"" +
                                             (dctl / "Film Look.dctl").string() + "\""}}));
  EXPECT_EQ(read_file(dctl / "Film Look.dctl"), "// look");
}

TEST_F(InvokeTest, RejectsAnUnknownLayer) {
  // An unknown layer is a usage error: exit code 2, with the complaint on standard error.
  const auto outcome = run_process(CORVANE_INVOKE_PATH, {"--privileged", "sudo", "install_ofx"});
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->exit_code, 2);
  EXPECT_NE(outcome->standard_error.find("unknown privileged layer \"sudo\""), std::string::npos);
}

}  // namespace
}  // namespace corvane::install
