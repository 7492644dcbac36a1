/*
 * Tests the DCTL listing in three layers. dctl_link_targets pulls link targets out of a page with
 * a fixed pattern. dctl_names_from_page decodes, filters, deduplicates and sorts those targets.
 * json_name_list accepts only a whole JSON array of strings. fetch_versions combines them against
 * a local server: a JSON list comes back as sent, an HTML page goes through the page path, and
 * other answers end in one fixed not-found text.
 */
#include "net/dctl_listing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/dctl_links.hpp"
#include "net/local_servers.hpp"

namespace corvane::net {
namespace {

using Names = std::vector<std::string>;

TEST(DctlLinkTargets, FollowTheLinkPattern) {
  struct Case {
    const char* what;
    std::string page;
    Names targets;
  };
  const Case cases[] = {
      {"page order", R"(<a href="b.dctl">b</a> <a href="a.dctl">a</a>)", {"b.dctl", "a.dctl"}},
      {"letter case ignored", R"(<A HREF="Film.DCTL">)", {"Film.DCTL"}},
      {"mixed-case extension", R"(<a Href="x.DcTlE">)", {"x.DcTlE"}},
      {"another attribute first", R"(<a class="f" href="a.dctl">)", {}},
      {"single quotes", "<a href='a.dctl'>", {}},
      {"blank before =", R"(<a href ="a.dctl">)", {}},
      {"blank after =", R"(<a href= "a.dctl">)", {}},
      {"no blank after a", R"(<ahref="a.dctl">)", {}},
      {"line break and tab", "<a\n\thref=\"a.dctl\">", {"a.dctl"}},
      {"no-break space", "<a\u00A0href=\"a.dctl\">", {"a.dctl"}},
      {"em space and line separator", "<a\u2003\u2028href=\"a.dctl\">", {"a.dctl"}},
      {"U+180E is no white space", "<a\u180Ehref=\"a.dctl\">", {}},
      {"query after the name", R"(<a href="x.dctl?download=1">)", {"x.dctl"}},
      {"suffix after the name", R"(<a href="x.dctl.bak">)", {"x.dctl"}},
      {"dctle preferred", R"(<a href="x.dctle">)", {"x.dctle"}},
      {"longer word", R"(<a href="x.dctlex">)", {"x.dctle"}},
      {"last extension before the quote", R"(<a href="a.dctl.dctle.txt">)", {"a.dctl.dctle"}},
      {"blanks inside the run", R"(<a href="one.dctl two.dctl">)", {"one.dctl two.dctl"}},
      {"no closing quote", R"(<a href="end.dctl)", {"end.dctl"}},
      {"run crosses lines, next search after the match",
       "<a href=\"a.dctl\nmore <a href=\"b.dctl\">",
       {"a.dctl", "b.dctl"}},
      {"a link without extension does not swallow the next",
       R"(<a href="x"> <a href="y.dctl">)",
       {"y.dctl"}},
      {"no extension", R"(<a href="readme.txt">)", {}},
      {"empty target", R"(<a href="">)", {}},
  };
  // `what` is streamed into each failure message, so a failing case is reported by name rather
  // than by its place in the table.
  for (const auto& c : cases) EXPECT_EQ(dctl_link_targets(c.page), c.targets) << c.what;
}

// 10'000'000 rounds of "x." make a twenty-million-character target without any extension. The
// ordinary link after it must still be found, so a costly first match may not end the scan early.
TEST(DctlLinkTargets, AVeryLongTargetDoesNotEndTheScan) {
  // Twenty million characters of "x." before the quote: the engine backtracks over each of them.
  std::string page = "<a href=\"";
  for (int i = 0; i < 10'000'000; ++i) page += "x.";
  page += "\"> <a href=\"ok.dctl\">";
  EXPECT_EQ(dctl_link_targets(page), std::vector<std::string>{"ok.dctl"});
}

TEST(DctlNamesFromPage, DecodesFiltersAndSortsTheTargets) {
  struct Case {
    const char* what;
    Names targets;
    Names names;
  };
  const Case cases[] = {
      {"sorted byte-wise", {"b.dctl", "a.dctl"}, {"a.dctl", "b.dctl"}},
      {"absolute and parent links left out",
       {"http://cdn.example/a.dctl", "https://x/b.dctl", "httpd.dctl", "../c.dctl"},
       {}},
      {"other targets stay whole",
       {"HTTP://host/A.dctl", "/luts/b.dctl", "./c.dctl", "sub/d.dctl", ".../e.dctl"},
       {".../e.dctl", "./c.dctl", "/luts/b.dctl", "HTTP://host/A.dctl", "sub/d.dctl"}},
      {"percent-decoded",
       {"Film%20Look.dctl", "%E2%82%AC.dctl", "x%2edctl"},
       {"Film Look.dctl", "\u20AC.dctl"}},
      {"not UTF-8 once decoded", {"bad%FF.dctl"}, {"bad%FF.dctl"}},
      {"incomplete escapes and plus kept",
       {"100%.dctl", "%4.dctl", "%zz.dctl", "a+b.dctl"},
       {"%4.dctl", "%zz.dctl", "100%.dctl", "a+b.dctl"}},
      {"each name once", {"a.dctl", "a.dctl"}, {"a.dctl"}},
      {"letter case tells names apart", {"look.dctl", "Look.dctl"}, {"Look.dctl", "look.dctl"}},
      {"a prefix sorts first", {"ab.dctle", "ab.dctl"}, {"ab.dctl", "ab.dctle"}},
      {"non-ASCII after ASCII", {"\u00E9.dctl", "z.dctl"}, {"z.dctl", "\u00E9.dctl"}},
  };
  for (const auto& c : cases) {
    std::string page;
    // Each target gets its own anchor and line, so the expected order can only come from sorting,
    // not from page order.
    for (const auto& target : c.targets) page += "<a href=\"" + target + "\">x</a>\n";
    EXPECT_EQ(dctl_names_from_page(page), c.names) << c.what;
  }
}

// The strings come back in order, with duplicates and non-DCTL names included. Anything else gives
// std::nullopt: a non-string element, text after the array, an object, or a bare string.
TEST(JsonNameList, OnlyAWholeArrayOfStrings) {
  EXPECT_EQ(json_name_list(R"( ["b.dctl", "a.dctl", "b.dctl", "x.txt"] )"),
            (Names{"b.dctl", "a.dctl", "b.dctl", "x.txt"}));
  EXPECT_EQ(json_name_list("[]"), Names{});
  EXPECT_EQ(json_name_list(R"(["a.dctl", 1])"), std::nullopt);
  EXPECT_EQ(json_name_list(R"(["a.dctl"] x)"), std::nullopt);
  EXPECT_EQ(json_name_list(R"({"a": "b"})"), std::nullopt);
  EXPECT_EQ(json_name_list(R"("a.dctl")"), std::nullopt);
}

TEST(FetchVersions, AnswersFromAListOrAnIndexPage) {
  testing::LocalHttpServer server;
  // Every handler writes into this one variable, so after each fetch it holds the Authorization
  // header of the latest request. The check after the /index fetch depends on that fetch being the
  // most recent one.
  std::string authorization;
  // status, body and type are captured by value because the handler runs later, on the server
  // thread, after serve has returned.
  const auto serve = [&](const std::string& path, int status, std::string body, std::string type) {
    server.server.Get(path, [&authorization, status, body, type](const httplib::Request& req,
                                                                 httplib::Response& res) {
      authorization = req.get_header_value("Authorization");
      res.status = status;
      res.set_content(body, type);
    });
  };
  serve("/list", 200, R"(["b.dctl", "a.dctl", "notes.txt", "b.dctl"])", "application/json");
  serve("/empty-list", 200, " [] ", "application/json");
  serve("/index", 200,
        "<html><a href=\"../\">Parent</a><a href=\"b.dctl\"><img></a><a href=\"b.dctl\">b</a>"
        "<a href=\"Film%20Look.dctl\">Film Look</a><a href=\"a.dctl\">a</a></html>",
        "text/html");
  serve("/latin1", 200, "<a href=\"caf\xE9.dctl\">", "text/html; charset=iso-8859-1");
  serve("/missing", 404, "<html><h1>404 Not Found</h1></html>", "text/html");
  serve("/mixed", 200, R"(["a.dctl", 2])", "application/json");
  server.start();

  // A JSON answer is passed through untouched: notes.txt and the repeated b.dctl survive, unlike
  // on the HTML path.
  EXPECT_EQ(fetch_versions(server.url("/list"), {}),
            (Names{"b.dctl", "a.dctl", "notes.txt", "b.dctl"}));
  EXPECT_EQ(fetch_versions(server.url("/empty-list"), {}), Names{});
  // The index page takes the page path. The parent link is dropped, the doubled b.dctl appears
  // once, %20 becomes a space, and the names are sorted byte-wise.
  EXPECT_EQ(fetch_versions(server.url("/index"), {"user", "secret"}),
            (Names{"Film Look.dctl", "a.dctl", "b.dctl"}));
  // With both credentials set, the request must carry a Basic Authorization header with exactly
  // this value.
  EXPECT_EQ(authorization, "Basic dXNlcjpzZWNyZXQ=");
  // The body is labelled ISO-8859-1, so byte 0xE9 must be decoded by that charset before the link
  // is read, which gives é in UTF-8.
  EXPECT_EQ(fetch_versions(server.url("/latin1"), {}), Names{"caf\u00E9.dctl"});

  // A 404 page and a JSON array holding a number both end in this text rather than in a transport
  // error.
  const std::unexpected<std::string> none("No DCTL files found on server");
  EXPECT_EQ(fetch_versions(server.url("/missing"), {}), none);
  EXPECT_EQ(fetch_versions(server.url("/mixed"), {}), none);

  // A URL without a scheme fails before any request is sent. The fetch prefix marks it as a
  // versions failure.
  EXPECT_EQ(fetch_versions("luts/", {}),
            std::unexpected(std::string("Failed to fetch versions: builder error")));
  // The head promises 50 bytes, but only a few arrive before the connection closes, so the failure
  // comes while reading the body.
  const testing::RawResponder cut_short("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n<a href",
                                        testing::RawResponder::Then::close);
  EXPECT_EQ(fetch_versions(cut_short.url(), {}),
            std::unexpected(std::string("Failed to read response: error decoding response body")));
}

}  // namespace
}  // namespace corvane::net
