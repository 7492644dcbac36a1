/*
 * Checks CommandHandler's dispatch: exact name matching, which commands answer at once and which
 * post their work to a TaskRunner, how argument errors are reported, and ReplyChannel's
 * settle-once rule. The fixture builds a fresh handler for each call over a temporary plugins
 * folder. HeldTasks keeps posted tasks so a test chooses when and in what order they run, and
 * Recorder gathers every settlement. Standalone checks of to_json member order and of WorkerPool
 * running tasks side by side follow at the end.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/command_table.hpp"
#include "commands/result_json.hpp"
#include "support/temp_dir.hpp"

namespace corvane::commands {
namespace {

// Keeps posted tasks so a test decides when, and in which order, they run.
class HeldTasks final : public TaskRunner {
 public:
  void post(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  std::vector<std::function<void()>> tasks;
};

struct Answer {
  Settlement settlement;
  Json value;
};

struct Recorder {
  std::vector<Answer> answers;
  // Each channel captures this, so the Recorder must outlive every held task that may still answer
  // through it; keeping it as a fixture member ensures that.
  ReplyChannel channel() {
    return ReplyChannel([this](Settlement s, const Json& v) { answers.push_back({s, v}); });
  }
};

class Dispatcher : public ::testing::Test {
 protected:
  // dctl_dir lies inside the temporary plugins folder, so a command in these tests writes nowhere
  // outside the test's own folder.
  CommandEnvironment environment() const {
    CommandEnvironment env;
    env.locations.plugins_dir = plugins_.path();
    env.locations.dctl_dir = plugins_.path() / "dctl";
    return env;
  }
  // Returns handle's result, which is false for a name that is not in the table; the answer itself
  // reaches recorder_ either before returning or when a held task runs.
  bool call(const std::string& name, const std::string& arguments) {
    const CommandHandler handler(environment(), tasks_);
    return handler.handle({name, parse_call_arguments(arguments), recorder_.channel()});
  }
  void run_all_tasks() {
    for (auto& task : tasks_.tasks) task();
    tasks_.tasks.clear();
  }

  testing::TempDir plugins_;
  HeldTasks tasks_;
  Recorder recorder_;
};

// Matching is exact. A different case, a hyphen for an underscore, a trailing space or newline, an
// empty name and an unlisted name all give false. An unrecognised call neither posts a task nor
// answers.
TEST_F(Dispatcher, UnknownOrMiscasedNamesAreNotRecognised) {
  for (const char* name : {"Install_ofx", "INSTALL_OFX", "install-ofx", "install_ofx ", "",
                           "get_installed_ofx_version\n", "fetch_url"}) {
    EXPECT_FALSE(call(name, "{}")) << name;
  }
  EXPECT_TRUE(tasks_.tasks.empty());
  EXPECT_TRUE(recorder_.answers.empty());
  // The not-found text keeps the name exactly as it was given.
  EXPECT_EQ(command_not_found_text("Install_ofx"), "command Install_ofx not found");
}

// get_installed_ofx_version runs inline and reads no arguments, so even non-JSON or non-object
// text gets the same single answer before handle returns.
TEST_F(Dispatcher, SynchronousProbeAnswersBeforeReturningAndIgnoresArguments) {
  for (const char* arguments : {"{}", "", "[1,2]", R"({"serverUrl":5})", "\xff"}) {
    recorder_.answers.clear();
    ASSERT_TRUE(call("get_installed_ofx_version", arguments));
    ASSERT_EQ(recorder_.answers.size(), 1u) << "answered before handle() returned";
    EXPECT_EQ(recorder_.answers[0].settlement, Settlement::rejected);
    EXPECT_EQ(recorder_.answers[0].value, Json("Tamsel OFX plugin not installed"));
  }
  EXPECT_TRUE(tasks_.tasks.empty());

  // Once version.txt exists in the bundle, the probe resolves. For example, "2.1.0\n" comes back
  // as "v2.1.0", trimmed and prefixed with v.
  plugins_.write("Tamsel.ofx.bundle/Contents/version.txt", "2.1.0\n");
  recorder_.answers.clear();
  ASSERT_TRUE(call("get_installed_ofx_version", "{}"));
  ASSERT_EQ(recorder_.answers.size(), 1u);
  EXPECT_EQ(recorder_.answers[0].settlement, Settlement::resolved);
  EXPECT_EQ(recorder_.answers[0].value, Json("v2.1.0"));
}

TEST_F(Dispatcher, AsynchronousCommandsAnswerFromTheirTaskInCompletionOrder) {
  std::vector<std::string> order;
  const CommandHandler handler(environment(), tasks_);
  // A URL with no scheme is still handled inside a posted task: nothing is answered until that
  // task runs.
  for (const std::string id : {"first", "second"}) {
    ASSERT_TRUE(handler.handle({"fetch_url_text", parse_call_arguments(R"({"url":"no scheme"})"),
                                ReplyChannel([&order, id](Settlement s, const Json& value) {
                                  EXPECT_EQ(s, Settlement::rejected);
                                  EXPECT_TRUE(value.is_string()) << "bare text, not an object";
                                  order.push_back(id);
                                })}));
  }
  EXPECT_TRUE(order.empty()) << "nothing is answered until the task runs";
  ASSERT_EQ(tasks_.tasks.size(), 2u);
  // Running the second task first shows that each reply is bound to its own task, so answers
  // follow completion order, not call order.
  tasks_.tasks[1]();
  tasks_.tasks[0]();
  EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
}

TEST_F(Dispatcher, FirstFailingArgumentStopsTheCall) {
  struct Case {
    const char* command;
    const char* arguments;
    const char* named;      // the key the text must name
    const char* not_named;  // a later key it must not name
  };
  // For each row, named is the first key the command reads that fails, and not_named is a key read
  // after it. That key must be absent because reading stops at the first error. A JSON array, or
  // text that is not JSON, fails on the command's first key.
  const Case cases[] = {
      {"install_ofx", "{}", "`serverUrl`", "filename"},
      {"install_ofx", R"({"serverUrl":"u","filename":3})", "`filename`", "username"},
      {"install_ofx", R"({"serverUrl":"u","filename":"f","username":1,"password":2})", "`username`",
       "password"},
      {"install_dctl", R"({"serverUrl":null,"filename":null})", "`serverUrl`", "filename"},
      {"fetch_ofx_versions", R"({"serverUrl":"u"})", "`platform`", "username"},
      {"fetch_versions", R"({"serverUrl":"u","password":[]})", "`password`", "username`"},
      {"fetch_url_text", R"({"URL":"http://x/"})", "`url`", "URL`"},
      {"fetch_url_text", "not json at all", "`url`", "none"},
      {"install_ofx", R"(["u","f"])", "`serverUrl`", "filename"},
  };
  for (const auto& c : cases) {
    recorder_.answers.clear();
    ASSERT_TRUE(call(c.command, c.arguments));
    // Tasks are run before counting, since asynchronous commands answer only from their task.
    run_all_tasks();
    ASSERT_EQ(recorder_.answers.size(), 1u) << c.command << " " << c.arguments;
    const auto& [settlement, value] = recorder_.answers[0];
    EXPECT_EQ(settlement, Settlement::rejected);
    ASSERT_TRUE(value.is_string());
    const auto text = value.get<std::string>();
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
    // Every error text also names the command in backquotes.
    EXPECT_NE(text.find(std::string("`") + c.command + "`"), std::string::npos) << text;
    EXPECT_EQ(text.find(c.not_named), std::string::npos) << text;
  }
}

// A local httplib server counts every request. Both calls carry a usable serverUrl but a bad later
// argument, and zero requests show that all arguments are checked before any download starts.
TEST_F(Dispatcher, AnArgumentErrorSendsNoRequest) {
  httplib::Server server;
  std::atomic<int> requests{0};
  server.Get(".*", [&](const httplib::Request&, httplib::Response& response) {
    ++requests;
    response.set_content("PK", "application/zip");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  // listen_after_bind runs on its own thread, and polling is_running makes sure the server accepts
  // connections before the calls are made.
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";

  ASSERT_TRUE(call("install_ofx", R"({"serverUrl":")" + url + R"(","filename":7})"));
  ASSERT_TRUE(
      call("install_dctl", R"({"serverUrl":")" + url + R"(","filename":"a.dctl","password":0})"));
  run_all_tasks();
  // The server is stopped and its thread joined before the count is read, so no request can still
  // be in flight.
  server.stop();
  serving.join();
  EXPECT_EQ(requests.load(), 0);
  ASSERT_EQ(recorder_.answers.size(), 2u);
  for (const auto& answer : recorder_.answers) EXPECT_EQ(answer.settlement, Settlement::rejected);
}

// Copies share one settled state. After the first resolve, a reject through the copy and a second
// resolve through the original are both dropped, and the copy reports answered.
TEST(ReplyChannelTest, IsAnsweredOnlyOnce) {
  int calls = 0;
  const ReplyChannel reply([&](Settlement s, const Json& v) {
    ++calls;
    EXPECT_EQ(s, Settlement::resolved);
    EXPECT_EQ(v, Json("first"));
  });
  const ReplyChannel copy = reply;
  reply.resolve("first");
  copy.reject("second");
  reply.resolve("third");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(copy.answered());
}

// Eight threads each capture a copy of the channel and race to resolve it. Clearing the jthread
// vector joins them all before the count is read, and the count must be exactly one.
TEST(ReplyChannelTest, ConcurrentAnswersSettleOnce) {
  std::atomic<int> calls{0};
  const ReplyChannel reply([&](Settlement, const Json&) { ++calls; });
  std::vector<std::jthread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([reply, i] { reply.resolve(i); });
  threads.clear();
  EXPECT_EQ(calls.load(), 1);
}

// to_json writes each VersionItem's members in the order changelog, filename, version, and keeps a
// string list in its given order rather than sorting it. dump escapes the newline inside a
// changelog.
TEST(ResultJson, VersionItemsKeepMemberOrder) {
  const std::vector<net::VersionItem> items{{"notes\nline", "Tamsel_v1.2.3_Mac.zip", "1.2.3"},
                                            {"", "b.zip", "unknown"}};
  EXPECT_EQ(to_json(items).dump(),
            R"([{"changelog":"notes\nline","filename":"Tamsel_v1.2.3_Mac.zip","version":"1.2.3"},)"
            R"({"changelog":"","filename":"b.zip","version":"unknown"}])");
  EXPECT_EQ(to_json(std::vector<std::string>{"b.dctl", "a.dctl"}).dump(), R"(["b.dctl","a.dctl"])");
  EXPECT_EQ(to_json(std::string("text")).dump(), R"("text")");
}

TEST(WorkerPoolTest, RunsTasksOnOtherThreadsSideBySide) {
  WorkerPool pool(2);
  std::atomic<int> waiting{0};
  std::atomic<bool> both_ran{false};
  std::promise<void> done;
  // Each task waits for the other: this only finishes when two run at the same time.
  for (int i = 0; i < 2; ++i) {
    pool.post([&] {
      ++waiting;
      while (waiting.load() < 2) std::this_thread::yield();
      // exchange lets only the second task past this line, so the promise is set exactly once.
      if (!both_ran.exchange(true)) return;
      done.set_value();
    });
  }
  // The 30-second wait bounds how long the check waits for the two tasks to meet.
  EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

}  // namespace
}  // namespace corvane::commands
