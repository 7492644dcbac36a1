// Prints how the network code compares with a peer in the same run: a 200 MB download through
// our client against the curl command-line tool, and reading a 10,000-entry catalogue against a
// plain nlohmann parse of the same text. Prints ratios; asserts nothing.
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "net/catalogue_reader.hpp"
#include "net/http_client.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Times one call of work with the steady clock and returns seconds as a double; every measurement
// below goes through it.
double seconds_of(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sorts its own copy and takes the element at size/2. With 5 runs that is index 2 and with 9 runs
// index 4, the true middle, so a single slow outlier does not move the result.
double median(std::vector<double> times) {
  std::ranges::sort(times);
  return times[times.size() / 2];
}

// Runs work the given number of times back to back and reports the median; the catalogue pair uses
// it with 9 runs.
double median_seconds(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(seconds_of(work));
  return median(std::move(times));
}

// Forks and execs the curl command-line tool on the URL. If exec fails, the child exits with 127,
// so only a normal exit with status 0 counts as success.
bool run_curl_cli(const std::string& url, const std::string& output) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::execlp("curl", "curl", "--silent", "--show-error", "--output", output.c_str(), url.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Entry i gets version "i/100.i%100.0": entry 1234 becomes "12.34.0" with files
// Tamsel_v12.34.0_Mac.zip and Tamsel_v12.34.0_Win.zip. Entries are joined by ",\n", and the
// changelog holds an escaped newline.
std::string catalogue_text(int entries) {
  std::string text = "{\"versions\": [";
  for (int i = 0; i < entries; ++i) {
    const std::string version = std::to_string(i / 100) + "." + std::to_string(i % 100) + ".0";
    if (i > 0) text += ",\n";
    text += "{\"version\": \"" + version + "\", \"mac\": \"Tamsel_v" + version +
            "_Mac.zip\", \"win\": \"Tamsel_v" + version +
            "_Win.zip\", \"changelog\": \"Fixes grain flicker on 4K timelines.\\nFaster render "
            "with many nodes.\"}";
  }
  return text + "]}";
}

}  // namespace

int main() {
  constexpr std::size_t BODY_SIZE = 200u * 1024 * 1024;
  const std::string chunk(1 << 20, 'x');

  httplib::Server server;
  server.Get("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(BODY_SIZE, "application/octet-stream",
                             [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               // Each write stops at the chunk's end. For example, offset 1.5 MiB
                               // maps 512 KiB into the 1 MiB chunk, so at most the 512 KiB left is
                               // sent, and the next call continues from the chunk's start.
                               const std::size_t n =
                                   std::min(length, chunk.size() - offset % chunk.size());
                               sink.write(chunk.data() + offset % chunk.size(), n);
                               return true;
                             });
  });
  // Binding an ephemeral loopback port first makes the port, and so the URL, known before the
  // listener thread starts.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/big";

  // Runs alternate between the two peers, so that a busy moment of the machine hits both alike.
  bool ok = true;
  std::vector<double> ours_runs;
  std::vector<double> cli_runs;
  std::vector<double> cli_memory_runs;
  // The name carries the process id so that separate benchmark processes never share the file; it
  // is removed after each run.
  const std::string in_memory_file = "/dev/shm/corvane-net-bench-" + std::to_string(::getpid());
  for (int run = 0; run < 5; ++run) {
    // Client creation is inside the timed work, so its setup counts against our side. A missing
    // client or a short body clears ok but does not stop the runs.
    ours_runs.push_back(seconds_of([&] {
      auto client = corvane::net::create_http_client();
      if (!client) {
        ok = false;
        return;
      }
      const auto response = client->get(url);
      ok = ok && response && response->body.size() == BODY_SIZE;
    }));
    cli_runs.push_back(seconds_of([&] { ok = ok && run_curl_cli(url, "/dev/null"); }));
    cli_memory_runs.push_back(seconds_of([&] { ok = ok && run_curl_cli(url, in_memory_file); }));
    ::unlink(in_memory_file.c_str());
  }
  const double ours = median(ours_runs);
  const double cli = median(cli_runs);
  const double cli_memory = median(cli_memory_runs);
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Stops the server only after it reports running, then joins the listener thread.
  server.stop();
  serving.join();

  const double megabytes = static_cast<double>(BODY_SIZE) / (1024.0 * 1024.0);
  // cli / ours equals our throughput over curl's: ours at 0.50 s and curl at 0.45 s give 0.90,
  // which is below the 0.95 goal.
  std::printf(
      "download 200 MB: client %.0f MB/s, curl CLI to /dev/null %.0f MB/s, ratio %.2f "
      "(goal >= 0.95)%s\n",
      megabytes / ours, megabytes / cli, cli / ours, ok ? "" : "  [a transfer FAILED]");
  // The client keeps the whole body in memory, as the commands need it; the CLI writing to
  // /dev/null keeps nothing. A file in /dev/shm is the CLI's nearest in-memory equivalent.
  std::printf("download 200 MB: client %.0f MB/s, curl CLI to /dev/shm %.0f MB/s, ratio %.2f\n",
              megabytes / ours, megabytes / cli_memory, cli_memory / ours);

  const std::string text = catalogue_text(10000);
  std::size_t items = 0;
  // The reader extracts the Mac items, while the peer only parses. A ratio above 3 means reading
  // costs more than three plain parses, and a count other than 10000 on either side flags the
  // line.
  const double reader =
      median_seconds(9, [&] { items = corvane::net::catalogue_items(text, "Mac").size(); });
  std::size_t parsed = 0;
  const double plain =
      median_seconds(9, [&] { parsed = nlohmann::json::parse(text)["versions"].size(); });
  std::printf(
      "catalogue of 10,000 entries (%zu KB): reader %.2f ms, nlohmann parse %.2f ms, ratio %.2f "
      "(goal <= 3)%s\n",
      text.size() / 1024, reader * 1000, plain * 1000, reader / plain,
      items == 10000 && parsed == 10000 ? "" : "  [wrong item count]");
  return 0;
}
