// Runs the built developer tool as a user would and checks its one line of JSON and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace {

struct Run {
  int status;
  std::string out;
};

// Wraps an argument in single quotes for the shell. An embedded quote becomes '\'' (close, escaped
// quote, reopen), so "it's" becomes 'it'\''s'.
std::string quoted(const std::string& argument) {
  std::string result = "'";
  for (char c : argument) {
    if (c == '\'') {
      result += "'\\''";
    } else {
      result += c;
    }
  }
  return result + "'";
}

// CORVANE_INVOKE_PATH comes from the build. stderr is discarded so only stdout is compared, which
// is why usage faults expect empty output. A failed popen, or a child that does not exit normally,
// gives status -1.
Run invoke(const std::vector<std::string>& arguments) {
  std::string command = quoted(CORVANE_INVOKE_PATH);
  for (const auto& argument : arguments) command += " " + quoted(argument);
  command += " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, ""};
  std::string out;
  char buffer[4096];
  // Reads until fread returns 0 at end of output.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(CorvaneInvoke, ProbesAFixtureFolder) {
  corvane::testing::TempDir plugins;
  // An empty plugins folder: the JSON error is printed with no arguments given, so the tool's
  // default "{}" is used.
  EXPECT_EQ(invoke({"--plugins-dir", plugins.path(), "get_installed_ofx_version"}).out,
            "{\"error\":\"Tamsel OFX plugin not installed\"}\n");

  // The plist's short version string 1.4.2 is reported with a "v" prefix, and "[]" is accepted as
  // arguments.
  plugins.write("Tamsel.ofx.bundle/Contents/Info.plist",
                "<key>CFBundleShortVersionString</key><string>1.4.2</string>");
  const auto run = invoke({"--plugins-dir", plugins.path(), "get_installed_ofx_version", "[]"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "{\"ok\":\"v1.4.2\"}\n");
}

TEST(CorvaneInvoke, ErrorsAndUsageFaults) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // exact stdout; empty for usage faults
  };
  // Status 1 means a command ran and failed, with one JSON line on stdout. Status 2 marks a usage
  // fault, whose message goes only to stderr. "sudo" is not an accepted privileged layer.
  const Case cases[] = {
      {{"Install_ofx"}, 1, "{\"error\":\"command Install_ofx not found\"}\n"},
      {{"install_ofx", "not json"},
       1,
       "{\"error\":\"invalid argument `serverUrl` for command `install_ofx`: the arguments are "
       "not JSON\"}\n"},
      {{"install_ofx", R"({"serverUrl":"u"})"},
       1,
       "{\"error\":\"invalid argument `filename` for command `install_ofx`: the key is "
       "missing\"}\n"},
      {{}, 2, ""},
      {{"--plugins-dir"}, 2, ""},
      {{"--bogus", "get_installed_ofx_version"}, 2, ""},
      {{"get_installed_ofx_version", "{}", "extra"}, 2, ""},
      {{"--privileged", "sudo", "get_installed_ofx_version"}, 2, ""},
  };
  for (const auto& c : cases) {
    const auto run = invoke(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_EQ(run.out, c.out);
  }
}

}  // namespace
