#pragma once

#include <string>
#include <string_view>

namespace corvane::net {

// The URL of `OFX-versions.json` for a platform folder URL: the catalogue lies in the folder
// above the platform folders. `platform` is matched as plain text at the end of `server_url`,
// case-sensitively and not as a whole path segment.
[[nodiscard]] std::string catalogue_url(std::string_view server_url, std::string_view platform);

// The version in an archive's file name: the text after the first lower-case "v" up to the next
// "_" or "v", or "unknown" when the name has no lower-case "v".
[[nodiscard]] std::string version_from_file_name(std::string_view file_name);

}  // namespace corvane::net
