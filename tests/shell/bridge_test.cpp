/*
 * Exercises Bridge, which takes a message from a labelled window and either runs a built-in
 * "shell:" operation on a ShellHost, guarded by that window's permissions, or passes it to the
 * application's command callback. FakeHost answers synchronously and records every side effect:
 * opened URLs, resize and close. It can also be told to fail a launch or to expose its recorded
 * URLs. BridgeTest builds a new Bridge for each call and captures the one reply through a
 * ReplyChannel. The last test checks the JSON shape that reply_message produces.
 */
#include "shell/bridge.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/command_table.hpp"

namespace corvane::shell {
namespace {

using commands::Json;
using commands::Settlement;

class FakeHost final : public ShellHost {
 public:
  [[nodiscard]] std::string shell_version() const override { return "Fake 1.2"; }
  [[nodiscard]] std::string window_title() const override { return "Title"; }
  [[nodiscard]] Size window_inner_size() const override { return {800, 1000}; }
  [[nodiscard]] bool window_resizable() const override { return false; }
  void set_window_size(Size size) override { resized = size; }
  void close_window() override { closed = true; }
  // The URL is recorded before `done` runs, so a failed launch still shows up in `opened`; `done`
  // is called before open_url returns.
  void open_url(const std::string& url, Done done) override {
    opened.push_back(url);
    if (launch_failure.empty()) {
      done({});
    } else {
      done(std::unexpected(launch_failure));
    }
  }
  // Returning nullopt while not recording is what makes "shell:opener.recorded-urls" answer as an
  // unknown command in RefusedBuiltinsDoNotRun.
  [[nodiscard]] std::optional<std::vector<std::string>> recorded_urls() const override {
    if (!recording) return std::nullopt;
    return opened;
  }

  std::vector<std::string> opened;
  std::optional<Size> resized;
  bool closed = false;
  bool recording = false;
  std::string launch_failure;
};

struct Answer {
  Settlement settlement;
  Json value;
};

class BridgeTest : public ::testing::Test {
 protected:
  // Only the window labelled "main" gets permissions: app information, windows and the URL opener,
  // limited to the http, https, mailto and tel patterns. No window-management group is granted, so
  // set-size and close are refused.
  BridgeTest() {
    context_.identity = {"Corvane Plugins",   "1.0.0",  "com.corvane.plugins", "Corvane",
                         "Corvane Installer", "corvane"};
    context_.permissions.push_back(
        {"main",
         {PermissionGroup::app_information, PermissionGroup::windows, PermissionGroup::url_opener},
         {"http://*", "https://*", "mailto:*", "tel:*"}});
  }

  // The callback accepts only the exact name "known_command"; returning false leaves the bridge to
  // answer "not found". The reply must arrive before deliver returns, since `answer` is read right
  // after. A missing reply fails the test and returns a rejected placeholder so the caller's
  // checks still run. `opener` decides whether the URL opener is offered at all.
  Answer call(const std::string& name, const std::string& args = "{}",
              const std::string& label = "main", bool opener = true) {
    std::optional<Answer> answer;
    const Bridge bridge(
        context_,
        [this](commands::CommandCall c) {
          if (c.name != "known_command") return false;
          forwarded.push_back(std::get<Json>(c.arguments));
          c.reply.resolve(Json("done"));
          return true;
        },
        host, opener);
    bridge.deliver({label, name, args, commands::ReplyChannel([&](Settlement s, const Json& v) {
                      answer = {s, v};
                    })});
    EXPECT_TRUE(answer) << name << " was not answered";
    return answer.value_or(Answer{Settlement::rejected, Json("no answer")});
  }

  AppContext context_;
  FakeHost host;
  std::vector<Json> forwarded;
};

TEST_F(BridgeTest, GrantedBuiltinsAnswer) {
  struct Case {
    std::string name;
    Json value;
  };
  // Identity fields come from the context set up in the constructor, while the shell version,
  // title, size and resizable flag come from FakeHost.
  const std::vector<Case> cases{
      {"shell:app.name", "Corvane Plugins"},
      {"shell:app.version", "1.0.0"},
      {"shell:app.identifier", "com.corvane.plugins"},
      {"shell:app.shell-version", "Fake 1.2"},
      {"shell:window.title", "Title"},
      {"shell:window.inner-size", Json{{"width", 800}, {"height", 1000}}},
      {"shell:window.is-resizable", false},
  };
  for (const auto& c : cases) {
    const Answer answer = call(c.name);
    EXPECT_EQ(answer.settlement, Settlement::resolved) << c.name << ": " << answer.value.dump();
    EXPECT_EQ(answer.value, c.value) << c.name;
  }
}

TEST_F(BridgeTest, RefusedBuiltinsDoNotRun) {
  struct Case {
    std::string name;
    std::string args;
    std::string label;
    std::string error;
  };
  // The cases cover a missing group, a window label with no permissions, URLs outside the scope, a
  // missing or non-string `url`, and unknown names. Each one must be rejected with exactly this
  // text.
  const std::vector<Case> cases{
      {"shell:window.set-size", R"({"width":10,"height":10})", "main",
       "operation shell:window.set-size is not allowed"},
      {"shell:window.close", "{}", "main", "operation shell:window.close is not allowed"},
      {"shell:app.name", "{}", "secondary", "operation shell:app.name is not allowed"},
      {"shell:opener.open-url", R"({"url":"file:///etc/passwd"})", "main",
       "opening the URL file:///etc/passwd is not allowed"},
      {"shell:opener.open-url", R"j({"url":"javascript:alert(1)"})j", "main",
       "opening the URL javascript:alert(1) is not allowed"},
      {"shell:opener.open-url", R"({"url":"https://x"})", "secondary",
       "operation shell:opener.open-url is not allowed"},
      {"shell:opener.open-url", "{}", "main", "missing argument `url` for shell:opener.open-url"},
      {"shell:opener.open-url", R"({"url":5})", "main",
       "argument `url` for shell:opener.open-url must be a string"},
      {"shell:no-such-thing", "{}", "main",
       commands::command_not_found_text("shell:no-such-thing")},
      // Shown only while the opener records for a test.
      {"shell:opener.recorded-urls", "{}", "main",
       commands::command_not_found_text("shell:opener.recorded-urls")},
  };
  for (const auto& c : cases) {
    const Answer answer = call(c.name, c.args, c.label);
    EXPECT_EQ(answer.settlement, Settlement::rejected) << c.name;
    EXPECT_EQ(answer.value, Json(c.error)) << c.name;
  }
  // None of the refused calls may reach the host.
  EXPECT_TRUE(host.opened.empty());
  EXPECT_FALSE(host.resized);
  EXPECT_FALSE(host.closed);
}

// The four URLs each match one scope pattern. A launch failure text is passed back unchanged as
// the rejection value.
TEST_F(BridgeTest, OpenerHandsScopedUrlsToTheSystem) {
  for (const std::string url :
       {"https://corvane.com/downloads", "mailto:a@b.c", "tel:+1", "http://127.0.0.1:8765/"}) {
    const Answer answer = call("shell:opener.open-url", Json{{"url", url}}.dump());
    EXPECT_EQ(answer.settlement, Settlement::resolved) << url << ": " << answer.value.dump();
  }
  EXPECT_EQ(host.opened, (std::vector<std::string>{"https://corvane.com/downloads", "mailto:a@b.c",
                                                   "tel:+1", "http://127.0.0.1:8765/"}));

  host.launch_failure = "no handler for https";
  const Answer failed = call("shell:opener.open-url", R"({"url":"https://x"})");
  EXPECT_EQ(failed.settlement, Settlement::rejected);
  EXPECT_EQ(failed.value, Json("no handler for https"));

  host.launch_failure.clear();
  host.recording = true;
  const Answer recorded = call("shell:opener.recorded-urls");
  EXPECT_EQ(recorded.value.size(), 5U);
}

// Without the opener, open-url is not registered at all, so it is reported as not found rather
// than as not allowed.
TEST_F(BridgeTest, WithoutTheOpenerThereIsNoOpenUrl) {
  const Answer answer = call("shell:opener.open-url", R"({"url":"https://x"})", "main", false);
  EXPECT_EQ(answer.settlement, Settlement::rejected);
  EXPECT_EQ(answer.value, Json(commands::command_not_found_text("shell:opener.open-url")));
  EXPECT_TRUE(host.opened.empty());
}

TEST_F(BridgeTest, ApplicationCommandsBypassPermissions) {
  // The application's commands are always callable, whatever the window's permissions.
  const Answer known = call("known_command", R"({"serverUrl":"x"})", "secondary");
  EXPECT_EQ(known.settlement, Settlement::resolved);
  ASSERT_EQ(forwarded.size(), 1U);
  EXPECT_EQ(forwarded[0], Json::parse(R"({"serverUrl":"x"})"));

  // The callback compares names exactly, so a change in case is an unknown command.
  const Answer unknown = call("Known_command");
  EXPECT_EQ(unknown.settlement, Settlement::rejected);
  EXPECT_EQ(unknown.value, Json(commands::command_not_found_text("Known_command")));
}

// Messages are compared after parsing, so key order and spacing do not matter. A rejection carries
// the bare value under "error", and a null value is still written out as "value": null.
TEST(BridgeReply, CarriesTheValueOrTheBareError) {
  EXPECT_EQ(Json::parse(reply_message(Settlement::resolved, Json("1.0.0"))),
            Json::parse(R"({"ok":true,"value":"1.0.0"})"));
  EXPECT_EQ(
      Json::parse(reply_message(Settlement::rejected, Json("Tamsel OFX plugin not installed"))),
      Json::parse(R"({"ok":false,"error":"Tamsel OFX plugin not installed"})"));
  EXPECT_EQ(Json::parse(reply_message(Settlement::resolved, Json())),
            Json::parse(R"({"ok":true,"value":null})"));
}

}  // namespace
}  // namespace corvane::shell
