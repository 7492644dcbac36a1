// The three network commands end to end: corvane-invoke runs them through the command handler
// against a local server, as the window would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "net/local_servers.hpp"

namespace {

// status stays -1 when the pipe cannot be made or when the child does not exit normally.
struct InvokeRun {
  int status = -1;
  std::string output;
};

// Runs CORVANE_INVOKE_PATH with the given arguments in a child process and returns everything it
// wrote to stdout, plus its exit code.
InvokeRun run_invoke(const std::vector<std::string>& arguments) {
  int out[2];
  if (::pipe(out) != 0) return {};
  const pid_t child = ::fork();
  // In the child, stdout is pointed at the pipe's write end and both original pipe ends are
  // closed. If execv fails, the child ends with 127.
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> argv{const_cast<char*>(CORVANE_INVOKE_PATH)};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(CORVANE_INVOKE_PATH, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  InvokeRun run;
  char buffer[4096];
  // The parent closed its write end first, so read returns 0 once the child exits. Otherwise the
  // loop would wait forever.
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A normal exit gives the program's own code. Ending by signal gives -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class InvokeNetworkCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = server_.server;
    s.Get("/OFX/Tamsel/OFX-versions.json", [](const httplib::Request& req, httplib::Response& res) {
      // Requests carrying this exact Basic value get a two-line changelog. Others get "public", so
      // the test shows whether credentials were sent.
      const bool authorised = req.get_header_value("Authorization") == "Basic dTpw";
      res.set_content(R"({"versions": [{"version": "2.0.0", "mac": "Tamsel_v2.0.0_Mac.zip",
                                        "changelog": ")" +
                          std::string(authorised ? "Line one\\nLine two" : "public") + R"("},
                                       {"version": "1.0.0", "win": "Tamsel_v1.0.0_Win.zip"}]})",
                      "application/json");
    });
    s.Get("/version.json", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"version": "1.1.0"})", "application/json");
    });
    s.Get("/gone", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("<h1>Not here</h1>", "text/html");
    });
    s.Get("/luts/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(
          R"(<a href="../">..</a><a href="Warm%20Film.dctl">w</a><a href="Cool.dctle">c</a>)",
          "text/html");
    });
    server_.start();
  }

  corvane::testing::LocalHttpServer server_;
};

// Each command prints one JSON line. Success prints {"ok":...} and exits with 0; failure prints
// {"error":...} and exits with 1.
TEST_F(InvokeNetworkCommands, AnswerAsThePageReceivesThem) {
  struct Case {
    std::string command;
    std::string arguments;
    int status;
    std::string line;
  };
  const std::string base = server_.url();
  // A 404 page is still "ok" for fetch_url_text. fetch_ofx_versions finds OFX-versions.json one
  // level above serverUrl, with or without a trailing slash. It keeps only entries with the
  // requested platform's file and gives "" for a missing changelog. A null username with an empty
  // password sends no credentials. The luts listing drops the parent link, decodes %20 and sorts
  // the names.
  const Case cases[] = {
      {"fetch_url_text", R"({"url": ")" + base + R"(version.json"})", 0,
       R"({"ok":"{\"version\": \"1.1.0\"}"})"},
      {"fetch_url_text", R"({"url": ")" + base + R"(gone"})", 0, R"({"ok":"<h1>Not here</h1>"})"},
      {"fetch_url_text", R"({"url": "version.json"})", 1,
       R"({"error":"Failed to fetch URL: builder error"})"},
      {"fetch_ofx_versions",
       R"({"serverUrl": ")" + base +
           R"(OFX/Tamsel/Mac/", "platform": "Mac", "username": null, "password": ""})",
       0,
       R"({"ok":[{"changelog":"public","filename":"Tamsel_v2.0.0_Mac.zip","version":"2.0.0"}]})"},
      {"fetch_ofx_versions",
       R"({"serverUrl": ")" + base +
           R"(OFX/Tamsel/Mac/", "platform": "Mac", "username": "u", "password": "p"})",
       0,
       R"({"ok":[{"changelog":"Line one\nLine two","filename":"Tamsel_v2.0.0_Mac.zip","version":"2.0.0"}]})"},
      {"fetch_ofx_versions", R"({"serverUrl": ")" + base + R"(OFX/Tamsel/Win", "platform": "Win"})",
       0, R"({"ok":[{"changelog":"","filename":"Tamsel_v1.0.0_Win.zip","version":"1.0.0"}]})"},
      {"fetch_ofx_versions",
       R"({"serverUrl": ")" + base + R"(OFX/Tamsel/Linux/", "platform": "Linux"})", 1,
       R"({"error":"No OFX files found for platform: Linux"})"},
      {"fetch_versions", R"({"serverUrl": ")" + base + R"(luts/"})", 0,
       R"({"ok":["Cool.dctle","Warm Film.dctl"]})"},
      {"fetch_versions", R"({"serverUrl": ")" + base + R"(gone"})", 1,
       R"({"error":"No DCTL files found on server"})"},
  };
  for (const auto& c : cases) {
    // Each case starts a fresh process, so no state carries over between commands.
    const InvokeRun run = run_invoke({c.command, c.arguments});
    EXPECT_EQ(run.status, c.status) << c.command << " " << c.arguments;
    EXPECT_EQ(run.output, c.line + "\n") << c.command << " " << c.arguments;
  }
}

}  // namespace
