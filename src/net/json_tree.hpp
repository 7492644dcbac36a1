#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::net {

struct JsonMember;

// A parsed JSON document that keeps every member of an object as written, repeated names
// included, so that a reader can tell a field given twice from one given once.
struct JsonValue {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  std::string text;                 // the value of a string
  std::vector<JsonValue> elements;  // the elements of an array
  std::vector<JsonMember> members;  // the members of an object, in document order
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

// Nesting deeper than this is not accepted (a hostile document cannot exhaust the stack).
inline constexpr std::size_t MAX_JSON_DEPTH = 128;

// One JSON value, optionally surrounded by JSON white space; nothing for any other text.
[[nodiscard]] std::optional<JsonValue> parse_json_tree(std::string_view text);

}  // namespace corvane::net
