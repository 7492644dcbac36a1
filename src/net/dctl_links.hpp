#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::net {

// The targets of the links to DCTL files in an HTML index page, in page order: the text of
// `href="..."` in an anchor, ending at the last ".dctl" or ".dctle" before the closing quote.
// Letter case is ignored in the pattern.
[[nodiscard]] std::vector<std::string> dctl_link_targets(std::string_view page);

// "%" and two hex digits become that byte; anything else stays as written ("+" included).
[[nodiscard]] std::string percent_decode(std::string_view text);

// The DCTL file names an index page links to: parent-folder and absolute links left out,
// percent-decoded where that gives UTF-8, each name once, sorted byte-wise.
[[nodiscard]] std::vector<std::string> dctl_names_from_page(std::string_view page);

// The names when `text` is a JSON array of strings and nothing else, as given.
[[nodiscard]] std::optional<std::vector<std::string>> json_name_list(std::string_view text);

}  // namespace corvane::net
