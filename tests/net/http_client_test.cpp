// The client profile against real servers on 127.0.0.1.
#include "net/http_client.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/basic_auth.hpp"
#include "net/fetch_url_text.hpp"
#include "net/local_servers.hpp"
#include "net/request_url.hpp"
#include "net/transfer_limits.hpp"
#include "support/temp_dir.hpp"

namespace corvane::net {
namespace {

using testing::LocalHttpServer;
using testing::RawResponder;

// Every request is compared against this exact User-Agent, byte for byte.
constexpr std::string_view EXPECTED_USER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/121.0.0.0 Safari/537.36";

// A copy of what the server received, taken on the server thread so the test thread can inspect it
// after the call returns.
struct SeenRequest {
  std::string path;
  httplib::Headers headers;
};

// One server with every route the client tests need; it records each request it receives.
class ClientTest : public ::testing::Test {
 protected:
  // The routes work as follows. /status/N answers with status N. /hops/N redirects down to
  // /hops/0. /to redirects to its `target` query value. /set-cookie sets a cookie while
  // redirecting to /echo. Each handler records its request first, so a redirect chain leaves one
  // entry per hop.
  void SetUp() override {
    auto& s = server_.server;
    s.Get(R"(/status/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      // matches[1] is the digit group of the path pattern, so /status/404 answers with 404 and a
      // page naming it.
      res.status = std::stoi(req.matches[1]);
      res.set_content("<html>page " + std::string(req.matches[1]) + "</html>", "text/html");
    });
    s.Get("/empty", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      // A 204 is sent without a body, which fetch_url_text must turn into an empty string.
      res.status = 204;
    });
    s.Get("/latin1", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      // E9 and 80 are valid windows-1252 bytes but invalid UTF-8, so the charset test can tell a
      // charset decode from a UTF-8 decode.
      res.set_content("caf\xE9 \x80", "text/plain; charset=ISO-8859-1");
    });
    s.Get("/unlabelled", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      // The literal is split because b is a hex digit; without the split, \xFF would swallow it
      // into one escape. Both FF and the trailing C3 are invalid UTF-8.
      res.set_content(
          "a\xFF"
          "b\xC3",
          "text/plain");
    });
    s.Get(R"(/hops/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      // /hops/N redirects to /hops/N-1 until 0 answers, so /hops/N makes N+1 requests in all.
      const int left = std::stoi(req.matches[1]);
      if (left == 0) {
        res.set_content("arrived", "text/plain");
      } else {
        res.set_redirect("/hops/" + std::to_string(left - 1));
      }
    });
    s.Get("/to", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.set_redirect(req.get_param_value("target"));
    });
    s.Get("/set-cookie", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.set_header("Set-Cookie", "session=abc; Path=/");
      res.set_redirect("/echo");
    });
    s.Get("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.set_content("echo", "text/plain");
    });
    server_.start();
  }

  // Handlers run on the server's threads, so every access to seen_ goes through mutex_.
  void record(const httplib::Request& req) {
    const std::lock_guard lock(mutex_);
    seen_.push_back({req.path, req.headers});
  }

  // A copy is returned under the lock, so callers can iterate over it while the server may still
  // be recording.
  std::vector<SeenRequest> seen() {
    const std::lock_guard lock(mutex_);
    return seen_;
  }

  // The values of one request header as the server received them.
  static std::vector<std::string> header_values(const SeenRequest& request,
                                                const std::string& name) {
    std::vector<std::string> values;
    // httplib::Headers is a multimap, so equal_range returns every copy of a repeated header. A
    // one-element vector therefore means the header was sent exactly once.
    const auto [first, last] = request.headers.equal_range(name);
    for (auto it = first; it != last; ++it) values.push_back(it->second);
    return values;
  }

  static HttpClient client() {
    auto made = create_http_client();
    // A failed creation is recorded as a test failure. The value is then moved out of the expected
    // result.
    EXPECT_TRUE(made.has_value());
    return std::move(*made);
  }

  LocalHttpServer server_;
  std::mutex mutex_;
  std::vector<SeenRequest> seen_;
};

// fetch_url_text treats an error status as an answer, not a failure: the 404 and 500 pages come
// back as text.
TEST_F(ClientTest, AnyStatusAnswersWithItsBodyAsText) {
  for (const int status : {200, 404, 500}) {
    const auto text = fetch_url_text(server_.url("/status/" + std::to_string(status)));
    ASSERT_TRUE(text.has_value()) << status << ": " << text.error();
    EXPECT_EQ(*text, "<html>page " + std::to_string(status) + "</html>");
  }
  const auto empty = fetch_url_text(server_.url("/empty"));
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_EQ(*empty, "");
}

// get keeps the body as raw bytes and passes Content-Type through unchanged. Charset decoding is
// left to fetch_url_text.
TEST_F(ClientTest, ResponseCarriesStatusContentTypeAndRawBytes) {
  auto http = client();
  const auto response = http.get(server_.url("/latin1"));
  ASSERT_TRUE(response.has_value()) << response.error().description;
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->content_type, "text/plain; charset=ISO-8859-1");
  EXPECT_EQ(response->body, "caf\xE9 \x80");
}

TEST_F(ClientTest, BodiesAreDecodedByTheirCharset) {
  // With the ISO-8859-1 label, the bytes are expected to go through the windows-1252 table, where
  // 0x80 is the euro sign and not a control character.
  EXPECT_EQ(fetch_url_text(server_.url("/latin1")), "caf\u00E9 \u20AC");  // windows-1252 table
  // With no charset, the body is read as UTF-8 and each invalid byte becomes U+FFFD. FF is never
  // valid, and C3 at the end starts a sequence that never completes.
  EXPECT_EQ(fetch_url_text(server_.url("/unlabelled")), "a\uFFFDb\uFFFD");
}

// /hops/10 needs ten redirects and must arrive. /hops/11 needs eleven and must fail with the
// redirect error naming a /hops/ URL.
TEST_F(ClientTest, RedirectChainsStopAfterTen) {
  const auto ten = fetch_url_text(server_.url("/hops/10"));
  ASSERT_TRUE(ten.has_value()) << ten.error();
  EXPECT_EQ(*ten, "arrived");

  const auto eleven = fetch_url_text(server_.url("/hops/11"));
  ASSERT_FALSE(eleven.has_value());
  EXPECT_TRUE(eleven.error().starts_with("Failed to fetch URL: error following redirect for url (" +
                                         server_.url("/hops/")))
      << eleven.error();
}

TEST_F(ClientTest, EveryRequestCarriesTheProfileHeadersAndNoOthers) {
  // /hops/3 makes four requests: three redirects and the answer. Every one of them, redirect
  // targets included, must carry the same two headers and nothing for compression, credentials or
  // cookies.
  ASSERT_TRUE(fetch_url_text(server_.url("/hops/3")).has_value());
  const auto requests = seen();
  ASSERT_EQ(requests.size(), 4u);
  for (const auto& request : requests) {
    EXPECT_EQ(header_values(request, "User-Agent"),
              std::vector<std::string>{std::string(EXPECTED_USER_AGENT)});
    EXPECT_EQ(header_values(request, "Accept"), std::vector<std::string>{"*/*"});
    EXPECT_TRUE(header_values(request, "Accept-Encoding").empty());
    EXPECT_TRUE(header_values(request, "Authorization").empty());
    EXPECT_TRUE(header_values(request, "Cookie").empty());
  }
}

TEST_F(ClientTest, CookiesAreNeitherStoredNorSent) {
  // The server logs the redirect and the followed /echo request. The cookie set by the first must
  // not come back on the second.
  ASSERT_TRUE(fetch_url_text(server_.url("/set-cookie")).has_value());
  const auto requests = seen();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].path, "/echo");
  EXPECT_TRUE(header_values(requests[1], "Cookie").empty());
}

TEST_F(ClientTest, BasicAuthenticationOnlyWithBothCredentialsNonEmpty) {
  using Text = std::optional<std::string>;
  struct Case {
    Text username;
    Text password;
    std::vector<std::string> sent;
  };
  // A header is sent only when both credentials are present and non-empty. Its value is Base64 of
  // the username, a colon and the password, with the bytes taken as given. So a colon inside the
  // username and UTF-8 in the password go into the header unchanged.
  const Case cases[] = {
      {std::nullopt, std::nullopt, {}},
      {"user", std::nullopt, {}},
      {"user", "", {}},
      {std::nullopt, "secret", {}},
      {"", "secret", {}},
      {"", "", {}},
      {"user", "secret", {"Basic dXNlcjpzZWNyZXQ="}},
      {"Aladdin", "open sesame", {"Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="}},
      {"us:er", "p\u00E4ss", {"Basic dXM6ZXI6cMOkc3M="}},  // bytes as given, UTF-8 included
  };
  for (const auto& c : cases) {
    {
      // The log is cleared before each case, so exactly one request is counted per case.
      const std::lock_guard lock(mutex_);
      seen_.clear();
    }
    auto http = client();
    ASSERT_TRUE(http.get(server_.url("/echo"), Credentials{c.username, c.password}).has_value());
    const auto requests = seen();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(header_values(requests[0], "Authorization"), c.sent)
        << c.username.value_or("(none)") << " / " << c.password.value_or("(none)");
  }
}

// The header must reach the final request only when the redirect stays on the same literal host
// and port. A different host name for the same server, or a different port, drops it.
TEST_F(ClientTest, AuthorizationStaysWithTheOriginalHostAndPort) {
  LocalHttpServer other;
  std::mutex other_mutex;
  std::vector<httplib::Headers> other_seen;
  other.server.Get("/echo", [&](const httplib::Request& req, httplib::Response& res) {
    const std::lock_guard lock(other_mutex);
    other_seen.push_back(req.headers);
    res.set_content("other", "text/plain");
  });
  other.start();

  struct Case {
    std::string target;
    bool keeps_authorization;
  };
  // The first two targets lead back to server_, once relative and once absolute, and must keep the
  // header.
  const std::string own_port = std::to_string(server_.port());
  const Case cases[] = {
      {"/echo", true},
      {"http://127.0.0.1:" + own_port + "/echo", true},
      {"http://localhost:" + own_port + "/echo", false},  // another host name, same server
      {other.url("/echo"), false},                        // another port
  };
  const Credentials credentials{"user", "secret"};
  for (const auto& c : cases) {
    {
      const std::lock_guard lock(mutex_);
      seen_.clear();
    }
    {
      const std::lock_guard lock(other_mutex);
      other_seen.clear();
    }
    auto http = client();
    // The target is percent-encoded into the query so its own ':', '/' and '?' survive, then /to
    // redirects to it.
    const auto response = http.get(
        server_.url("/to?target=" + httplib::detail::encode_query_param(c.target)), credentials);
    ASSERT_TRUE(response.has_value()) << c.target << ": " << response.error().description;

    // Only /echo requests from both servers are gathered, so exactly one final request must exist
    // whichever server it reached.
    std::vector<httplib::Headers> final_requests;
    for (const auto& request : seen()) {
      if (request.path == "/echo") final_requests.push_back(request.headers);
    }
    {
      const std::lock_guard lock(other_mutex);
      final_requests.insert(final_requests.end(), other_seen.begin(), other_seen.end());
    }
    ASSERT_EQ(final_requests.size(), 1u) << c.target;
    EXPECT_EQ(final_requests[0].count("Authorization"), c.keeps_authorization ? 1u : 0u)
        << c.target;
    // User-Agent stays on the followed request even when Authorization is dropped.
    EXPECT_EQ(final_requests[0].count("User-Agent"), 1u) << c.target;
  }
}

// A redirect to an ftp or file URL must be refused while it is being followed, with the redirect
// error text.
TEST_F(ClientTest, RedirectsLeadOnlyToHttpAndHttps) {
  for (const std::string target : {"ftp://127.0.0.1/file", "file:///etc/hostname"}) {
    const auto text =
        fetch_url_text(server_.url("/to?target=" + httplib::detail::encode_query_param(target)));
    ASSERT_FALSE(text.has_value()) << target;
    EXPECT_TRUE(text.error().starts_with("Failed to fetch URL: error following redirect"))
        << text.error();
  }
}

TEST(RequestFailures, AreDescribedByKindWithTheNormalisedUrl) {
  // A port that nobody listens on: bound, then closed again.
  int refused_port = 0;
  {
    LocalHttpServer closed;
    closed.start();
    refused_port = closed.port();
  }
  const std::string refused = "127.0.0.1:" + std::to_string(refused_port);
  struct Case {
    std::string url;
    std::string error;
  };
  // Without a parsable absolute URL, the message shows no URL at all. Schemes other than http and
  // https are shown as given. Connection failures show the URL normalised: scheme in lower case, a
  // root path added, dot segments resolved, the space percent-encoded, and user info removed.
  const Case cases[] = {
      {"/OFX/version.json", "Failed to fetch URL: builder error"},
      {"127.0.0.1/x", "Failed to fetch URL: builder error"},
      {"", "Failed to fetch URL: builder error"},
      {"ftp://127.0.0.1/x", "Failed to fetch URL: builder error for url (ftp://127.0.0.1/x)"},
      {"file:///etc/passwd", "Failed to fetch URL: builder error for url (file:///etc/passwd)"},
      {"http://" + refused,
       "Failed to fetch URL: error sending request for url (http://" + refused + "/)"},
      {"HTTP://" + refused + "/a/../b c",
       "Failed to fetch URL: error sending request for url (http://" + refused + "/b%20c)"},
      {"http://someone:hunter2@" + refused + "/p",
       "Failed to fetch URL: error sending request for url (http://" + refused + "/p)"},
  };
  for (const auto& c : cases) {
    const auto text = fetch_url_text(c.url);
    ASSERT_FALSE(text.has_value()) << c.url;
    EXPECT_EQ(text.error(), c.error) << c.url;
  }
}

// Failures before a complete response head count as the sending stage. Failures after it count as
// reading the body, a malformed chunk size included.
TEST(RequestFailures, BrokenResponsesFailInTheStageTheyBreakIn) {
  struct Case {
    const char* what;
    std::string reply;
    HttpError::Stage stage;
    std::string description_start;
  };
  const Case cases[] = {
      {"closed before the head", "", HttpError::Stage::sending,
       "error sending request for url (http://127.0.0.1:"},
      {"head cut off", "HTTP/1.1 200 OK\r\nContent-Le", HttpError::Stage::sending,
       "error sending request for url ("},
      {"body shorter than Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort",
       HttpError::Stage::reading_body, "error decoding response body"},
      {"empty body where Content-Length promises bytes",
       "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", HttpError::Stage::reading_body,
       "error decoding response body"},
      {"malformed chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n",
       HttpError::Stage::reading_body, "error decoding response body"},
      {"chunked body cut off", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc",
       HttpError::Stage::reading_body, "error decoding response body"},
  };
  for (const auto& c : cases) {
    const RawResponder responder(c.reply, RawResponder::Then::close);
    auto http = create_http_client();
    ASSERT_TRUE(http.has_value());
    const auto response = http->get(responder.url("/file"));
    ASSERT_FALSE(response.has_value()) << c.what;
    EXPECT_EQ(response.error().stage, c.stage) << c.what;
    EXPECT_TRUE(response.error().description.starts_with(c.description_start))
        << c.what << ": " << response.error().description;
  }

  const RawResponder cut_short("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort",
                               RawResponder::Then::close);
  // In fetch_url_text, a body-stage failure gets the "Failed to read response:" prefix instead of
  // the fetch prefix.
  EXPECT_EQ(fetch_url_text(cut_short.url()),
            std::unexpected(std::string("Failed to read response: error decoding response body")));
}

TEST(RequestFailures, ASilentServerEndsWithTheTimeOutText) {
  // The short limits keep both waits to seconds. A server that never answers fails in the sending
  // stage with a timeout text naming the URL. One that stalls mid-body fails in the body stage.
  const TransferLimits quick{std::chrono::seconds(5), std::chrono::seconds(1)};
  {
    const RawResponder silent("", RawResponder::Then::hold);
    auto http = create_http_client_with_limits(quick);
    ASSERT_TRUE(http.has_value());
    const auto response = http->get(silent.url("/never"));
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().stage, HttpError::Stage::sending);
    EXPECT_EQ(response.error().description,
              "request timed out for url (" + silent.url("/never") + ")");
  }
  {
    // The head promises 100 bytes and only 11 arrive. The connection is then held open, so the
    // failure must be a timeout rather than a broken body.
    const RawResponder stalled("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst bytes",
                               RawResponder::Then::hold);
    auto http = create_http_client_with_limits(quick);
    ASSERT_TRUE(http.has_value());
    const auto response = http->get(stalled.url());
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().stage, HttpError::Stage::reading_body);
    EXPECT_EQ(response.error().description, "timed out reading response body");
  }
}

TEST(RequestFailures, AnUntrustedCertificateIsRefused) {
  const corvane::testing::TempDir dir;
  const auto cert = (dir.path() / "cert.pem").string();
  const auto key = (dir.path() / "key.pem").string();
  const std::string make_certificate =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" +
      key + "' -out '" + cert + "' >/dev/null 2>&1";
  // The test needs the openssl command-line tool and stops here when it is missing or fails.
  ASSERT_EQ(std::system(make_certificate.c_str()), 0);

  httplib::SSLServer server(cert.c_str(), key.c_str());
  ASSERT_TRUE(server.is_valid());
  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("secret page", "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  // listen_after_bind blocks, so the server loop runs on its own thread.
  std::thread serving([&] { server.listen_after_bind(); });

  // The server itself works for a client that skips verification...
  httplib::SSLClient unchecked("127.0.0.1", port);
  unchecked.enable_server_certificate_verification(false);
  const auto control = unchecked.Get("/");
  ASSERT_TRUE(control);
  EXPECT_EQ(control->body, "secret page");

  // ...but ours verifies: host name and address match, only the issuer is unknown to the
  // system trust store.
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/";
  EXPECT_EQ(fetch_url_text(url),
            std::unexpected("Failed to fetch URL: error sending request for url (" + url + ")"));

  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The loop is confirmed running before stop, so stop reaches it and the join returns.
  server.stop();
  serving.join();
}

// Six threads each follow a two-redirect chain at the same time. Each slot of answers is written
// by one thread only and read after every join.
TEST_F(ClientTest, CallsRunSideBySide) {
  std::vector<std::thread> calls;
  std::vector<std::expected<std::string, std::string>> answers(6);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    calls.emplace_back([&, i] { answers[i] = fetch_url_text(server_.url("/hops/2")); });
  }
  for (auto& call : calls) call.join();
  for (const auto& answer : answers) EXPECT_EQ(answer, "arrived");
}

// A large announced body is stored while a second thread maps its pages ahead of the writes:
// every byte must still land where it belongs, also when the server sends uneven pieces.
TEST(LargeBodies, ArriveByteExact) {
  // 40 MiB plus 12345 bytes, filled from a fixed-seed xorshift sequence so that any misplaced byte
  // shows as a mismatch.
  constexpr std::size_t SIZE = (std::size_t{40} << 20) + 12345;
  std::string expected(SIZE, '\0');
  std::uint32_t state = 2463534242u;
  for (auto& byte : expected) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state);
  }
  LocalHttpServer server;
  server.server.Get("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(SIZE, "application/octet-stream",
                             [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               // Each call sends at most 1 + offset % 300007 bytes, and never past
                               // SIZE. At offset 0 one byte goes out, at offset 1 two, at offset 3
                               // four, so piece sizes keep changing.
                               const std::size_t piece = std::min<std::size_t>(
                                   {length, 1 + offset % 300007, SIZE - offset});
                               sink.write(expected.data() + offset, piece);
                               return true;
                             });
  });
  server.start();
  auto http = create_http_client();
  ASSERT_TRUE(http.has_value());
  const auto response = http->get(server.url("/big"));
  ASSERT_TRUE(response.has_value()) << response.error().description;
  ASSERT_EQ(response->body.size(), SIZE);
  EXPECT_TRUE(response->body == expected) << "the body differs from what was sent";
}

// A server that announces a gigabyte and sends a few bytes: the transfer fails as a broken
// body, and the memory set aside for the announced size is not filled in ahead of the data.
TEST(LargeBodies, AnAnnouncedSizeThatNeverArrivesCostsNoMemory) {
  // The head announces 1073741824 bytes (1 GiB), but only 100000 follow before the connection
  // closes.
  const RawResponder responder(
      "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n" + std::string(100000, 'x'),
      RawResponder::Then::close);
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  auto http = create_http_client();
  ASSERT_TRUE(http.has_value());
  const auto response = http->get(responder.url("/big"));
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().description, "error decoding response body");
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  // On Linux, ru_maxrss is in kibibytes, so dividing by 1024 gives MiB. Staying under 400 shows
  // the announced gigabyte was not touched.
  const long grown_mib = (after.ru_maxrss - before.ru_maxrss) / 1024;
  EXPECT_LT(grown_mib, 400) << "the announced gigabyte was mapped";
}

TEST(Base64, MatchesTheStandardVectors) {
  // The vectors cover the empty input and all three padding cases, plus bytes with the high bit
  // set and a zero byte.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string_view("\xFF\xFE\x00", 3), "//4A"},
  };
  for (const auto& [bytes, encoded] : cases) EXPECT_EQ(base64_encode(bytes), encoded) << bytes;
}

TEST(DisplayUrl, NeverShowsUserInfo) {
  // The user info is dropped, the host is put in lower case, and the default port 80 is left out.
  // Port 8443 on https stays.
  EXPECT_EQ(display_url("http://user:pw@Example.COM:80/a"), "http://example.com/a");
  EXPECT_EQ(display_url("https://user@host:8443/"), "https://host:8443/");
  // Even a string that is not a real URL loses its user info.
  EXPECT_EQ(display_url("not a url://user:pw@host/x"), "not a url://host/x");
}

}  // namespace
}  // namespace corvane::net
