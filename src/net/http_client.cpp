// The HTTP client on libcurl: one easy handle per client, one fixed profile.
#include "net/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

#include "net/basic_auth.hpp"
#include "net/large_buffer.hpp"
#include "net/request_url.hpp"
#include "net/transfer_limits.hpp"

namespace corvane::net {

namespace {

constexpr const char* USER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/121.0.0.0 Safari/537.36";
constexpr long MAX_REDIRECTS = 10;
constexpr int CLIENT_BUILD_ATTEMPTS = 3;  // the first one and two more
// Reserving for a declared body length saves copies; a length beyond this is not trusted.
constexpr std::uint64_t MAX_RESERVE = std::uint64_t{1} << 32;
// From this declared size on, the body buffer's pages are worth mapping ahead on a second thread.
constexpr std::size_t LARGE_BODY = std::size_t{16} << 20;
// curl's largest receive buffer: fewer, larger writes into the body.
constexpr long RECEIVE_BUFFER_SIZE = 512L * 1024;

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// curl_global_init is not thread-safe and must run once before any handle exists. A failure is
// not remembered, so a later attempt may still succeed.
std::expected<void, std::string> ensure_curl_initialised() {
  static std::mutex mutex;
  static bool initialised = false;
  const std::lock_guard lock(mutex);
  if (initialised) return {};
  const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) return std::unexpected(std::string(curl_easy_strerror(code)));
  initialised = true;
  return {};
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string_view trim_header_value(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' ||
                            value.back() == '\n'))
    value.remove_suffix(1);
  return value;
}

// What one transfer has seen so far. curl hands every response head of a redirect chain to the
// header callback; the final one is the first head that is neither informational (1xx) nor a
// redirect curl is about to follow.
struct Transfer {
  std::string body;
  long head_status = 0;
  bool head_has_location = false;
  std::uint64_t head_content_length = 0;
  bool final_head_seen = false;
  // Declared after the body, so it stops before the body's memory goes.
  std::optional<PagePrefetch> prefetch;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    transfer.head_status = 0;
    transfer.head_has_location = false;
    transfer.head_content_length = 0;
    const auto blank = line.find(' ');
    if (blank != std::string_view::npos && blank + 4 <= line.size()) {
      std::from_chars(line.data() + blank + 1, line.data() + blank + 4, transfer.head_status);
    }
  } else if (starts_with_ignoring_case(line, "location:")) {
    transfer.head_has_location = !trim_header_value(line.substr(9)).empty();
  } else if (starts_with_ignoring_case(line, "content-length:")) {
    const auto value = trim_header_value(line.substr(15));
    std::from_chars(value.data(), value.data() + value.size(), transfer.head_content_length);
  } else if (line == "\r\n" || line == "\n") {
    const long status = transfer.head_status;
    const bool informational = status < 200;
    const bool followed_redirect =
        status >= 300 && status < 400 && status != 304 && transfer.head_has_location;
    if (!informational && !followed_redirect && !transfer.final_head_seen) {
      transfer.final_head_seen = true;
      try {
        transfer.body.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(transfer.head_content_length, MAX_RESERVE)));
        if (transfer.body.capacity() >= LARGE_BODY) {
          transfer.prefetch.emplace(transfer.body.data(), transfer.body.capacity());
        }
      } catch (const std::exception&) {
        // Only a hint: the body still grows as it arrives.
      }
    }
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  // A body longer than announced moves to a new buffer; the old one must not be mapped meanwhile.
  if (transfer.prefetch && transfer.body.size() + size * count > transfer.body.capacity()) {
    transfer.prefetch.reset();
  }
  try {
    transfer.body.append(data, size * count);
    if (transfer.prefetch) transfer.prefetch->advance(transfer.body.size());
  } catch (const std::exception&) {
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  return size * count;
}

std::string effective_url_for_display(CURL* handle, const std::string& fallback) {
  char* effective = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
    return display_url(effective);
  }
  return fallback;
}

HttpError describe_failure(CURL* handle, CURLcode code, const Transfer& transfer,
                           const RequestUrl& url) {
  if (transfer.final_head_seen) {
    if (code == CURLE_OPERATION_TIMEDOUT) {
      return {HttpError::Stage::reading_body, "timed out reading response body",
              transfer.head_status};
    }
    return {HttpError::Stage::reading_body, "error decoding response body", transfer.head_status};
  }
  long redirects = 0;
  curl_easy_getinfo(handle, CURLINFO_REDIRECT_COUNT, &redirects);
  const std::string shown = effective_url_for_display(handle, url.for_display);
  const bool bad_redirect_target =
      redirects > 0 && (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL);
  if (code == CURLE_TOO_MANY_REDIRECTS || bad_redirect_target) {
    return {HttpError::Stage::sending, "error following redirect for url (" + shown + ")"};
  }
  if (code == CURLE_OPERATION_TIMEDOUT) {
    return {HttpError::Stage::sending, "request timed out for url (" + shown + ")"};
  }
  return {HttpError::Stage::sending, "error sending request for url (" + shown + ")"};
}

// The fixed profile. Everything not set here stays at curl's defaults: no Accept-Encoding, no
// cookie engine, no .netrc, peer and host name verified against the system trust store, proxies
// from the environment.
bool apply_profile(CURL* handle, const TransferLimits& limits) {
  bool ok = true;
  const auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(handle, option, value) == CURLE_OK;
  };
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_USERAGENT, USER_AGENT);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, MAX_REDIRECTS);
  // curl drops Authorization and Cookie headers when a redirect changes host, port or scheme.
  set(CURLOPT_UNRESTRICTED_AUTH, 0L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);  // a proxy's CONNECT answer is no response head
  set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect.count()));
  set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall.count()));
  set(CURLOPT_BUFFERSIZE, RECEIVE_BUFFER_SIZE);
  set(CURLOPT_HEADERFUNCTION, &on_header);
  set(CURLOPT_WRITEFUNCTION, &on_body);
  return ok;
}

}  // namespace

struct HttpClient::Impl {
  EasyHandle handle;
  TransferLimits limits;
};

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

std::expected<HttpResponse, HttpError> HttpClient::get(const std::string& url,
                                                       const Credentials& credentials) {
  auto parsed = parse_request_url(url);
  if (!parsed) {
    const auto& shown = parsed.error().for_display;
    return std::unexpected(
        HttpError{HttpError::Stage::sending,
                  shown ? "builder error for url (" + *shown + ")" : "builder error"});
  }

  CURL* handle = impl_->handle.get();
  HeaderList headers(curl_slist_append(nullptr, "Accept: */*"));
  if (const auto authorization = basic_authorization(credentials); authorization && headers) {
    curl_slist* extended =
        curl_slist_append(headers.get(), ("Authorization: " + *authorization).c_str());
    if (extended == nullptr) headers.reset();
  }
  if (!headers) return std::unexpected(HttpError{HttpError::Stage::sending, "builder error"});

  Transfer transfer;
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_URL, parsed->for_request.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  const CURLcode code = curl_easy_perform(handle);
  transfer.prefetch.reset();
  // The header list (with the secret) is freed below; curl must not keep pointing at it.
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);

  if (code != CURLE_OK) return std::unexpected(describe_failure(handle, code, transfer, *parsed));
  if (!transfer.final_head_seen) {
    // curl accepts a connection that closes in the middle of the head; no response arrived.
    return std::unexpected(describe_failure(handle, CURLE_RECV_ERROR, transfer, *parsed));
  }

  HttpResponse response;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
  char* content_type = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type) {
    response.content_type = content_type;
  }
  response.body = std::move(transfer.body);
  return response;
}

std::expected<HttpClient, std::string> create_http_client_with_limits(
    const TransferLimits& limits) {
  std::string reason;
  for (int attempt = 0; attempt < CLIENT_BUILD_ATTEMPTS; ++attempt) {
    if (auto initialised = ensure_curl_initialised(); !initialised) {
      reason = initialised.error();
      continue;
    }
    EasyHandle handle(curl_easy_init());
    if (!handle) {
      reason = "no transfer handle";
      continue;
    }
    if (!apply_profile(handle.get(), limits)) {
      reason = "the transfer settings were refused";
      continue;
    }
    return HttpClient(
        std::make_unique<HttpClient::Impl>(HttpClient::Impl{std::move(handle), limits}));
  }
  return std::unexpected("builder error (" + reason + ")");
}

std::expected<HttpClient, std::string> create_http_client() {
  return create_http_client_with_limits(DEFAULT_TRANSFER_LIMITS);
}

}  // namespace corvane::net
