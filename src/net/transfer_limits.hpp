#pragma once

#include <chrono>
#include <expected>
#include <string>

#include "net/http_client.hpp"

namespace corvane::net {

// How long a transfer may wait. Not a setting: the application always uses
// `DEFAULT_TRANSFER_LIMITS`; tests shorten the stall limit through
// `create_http_client_with_limits` so that a silent server ends a test quickly.
struct TransferLimits {
  std::chrono::seconds connect;  // name lookup, TCP and TLS handshake together
  std::chrono::seconds stall;    // no byte moved in either direction for this long
};

// 30 s to connect covers a slow name lookup plus a TLS handshake over a poor link; 60 s without a
// single byte means the server or the path to it has stopped, while a slow but moving download
// (even at a few bytes per second) is never cut off. There is no limit on the whole transfer:
// a large archive over a slow line may take as long as it needs.
inline constexpr TransferLimits DEFAULT_TRANSFER_LIMITS{std::chrono::seconds(30),
                                                        std::chrono::seconds(60)};

[[nodiscard]] std::expected<HttpClient, std::string> create_http_client_with_limits(
    const TransferLimits& limits);

}  // namespace corvane::net
