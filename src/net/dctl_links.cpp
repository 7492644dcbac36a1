#include "net/dctl_links.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <memory>
#include <set>

#include "net/json_tree.hpp"
#include "net/unicode_case.hpp"
#include "text/utf8.hpp"

namespace corvane::net {

namespace {

// "<a", white space, `href="`, then the target. The white-space class is spelled out as the
// Unicode White_Space property: PCRE2's \s also takes U+180E, which is not white space.
constexpr std::string_view LINK_PATTERN =
    R"re(<a[\t\n\x{0B}\f\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}]+href="([^"]+\.(?:dctle|dctl)))re";

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

std::unique_ptr<pcre2_code, CodeDeleter> compile_link_pattern() {
  int error = 0;
  PCRE2_SIZE offset = 0;
  std::unique_ptr<pcre2_code, CodeDeleter> code(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(LINK_PATTERN.data()), LINK_PATTERN.size(),
                    PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS, &error, &offset, nullptr));
  if (code) pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);  // optional: plain matching works
  return code;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::vector<std::string> dctl_link_targets(std::string_view page) {
  static const auto code = compile_link_pattern();
  if (!code) return {};
  // The page is checked once here, so that matching need not re-check it at every position.
  const std::string valid = text::is_valid_utf8(page) ? std::string(page) : text::utf8_lossy(page);
  const std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
      pcre2_match_data_create_from_pattern(code.get(), nullptr));
  if (!match) return {};
  // The run before ".dctl" backtracks once per character, so a long target would hit PCRE2's
  // default match limit and end the scan early, silently dropping every later link. The work is
  // linear in the page's length: lift the limits.
  const std::unique_ptr<pcre2_match_context, MatchContextDeleter> limits(
      pcre2_match_context_create(nullptr));
  if (!limits) return {};
  pcre2_set_match_limit(limits.get(), UINT32_MAX);
  pcre2_set_heap_limit(limits.get(), UINT32_MAX);

  std::vector<std::string> targets;
  const auto subject = reinterpret_cast<PCRE2_SPTR>(valid.data());
  PCRE2_SIZE start = 0;
  while (start <= valid.size()) {
    const int found = pcre2_match(code.get(), subject, valid.size(), start, PCRE2_NO_UTF_CHECK,
                                  match.get(), limits.get());
    if (found < 2) break;
    const PCRE2_SIZE* bounds = pcre2_get_ovector_pointer(match.get());
    targets.emplace_back(valid.substr(bounds[2], bounds[3] - bounds[2]));
    start = bounds[1];  // matches never overlap and are never empty
  }
  return targets;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::string> dctl_names_from_page(std::string_view page) {
  std::set<std::string> names;  // std::string orders byte-wise, as unsigned bytes
  for (const auto& target : dctl_link_targets(page)) {
    if (target.starts_with("http") || target.starts_with("../")) continue;
    std::string decoded = percent_decode(target);
    std::string name = text::is_valid_utf8(decoded) ? std::move(decoded) : target;
    const std::string lower = unicode_lower(name);
    if (lower.ends_with(".dctl") || lower.ends_with(".dctle")) names.insert(std::move(name));
  }
  return {names.begin(), names.end()};
}

std::optional<std::vector<std::string>> json_name_list(std::string_view text) {
  const auto tree = parse_json_tree(text);
  if (!tree || tree->kind != JsonValue::Kind::array) return std::nullopt;
  std::vector<std::string> names;
  names.reserve(tree->elements.size());
  for (const auto& element : tree->elements) {
    if (element.kind != JsonValue::Kind::string) return std::nullopt;
    names.push_back(element.text);
  }
  return names;
}

}  // namespace corvane::net
