/*
 * Parses JSON text into a JsonValue tree through nlohmann's SAX events, so that a name repeated
 * within one object stays as separate members. TreeBuilder keeps a stack of open arrays and
 * objects. Each finished value joins the innermost open container, or becomes the result when none
 * is open. A key event appends a member with an empty value, which the next value then fills.
 * Binary values, parse errors and nesting deeper than MAX_JSON_DEPTH all return false, which stops
 * the parse, and parse_json_tree then returns nothing.
 */
#include "net/json_tree.hpp"

#include <nlohmann/json.hpp>

namespace corvane::net {

namespace {

// Builds a JsonValue from nlohmann's SAX events without collapsing repeated member names.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return add(JsonValue{}); }
  // Only the kind is kept: the true or false itself is dropped, as the number handlers drop their
  // values.
  bool boolean(bool) override { return add(JsonValue{JsonValue::Kind::boolean, {}, {}, {}}); }
  bool number_integer(number_integer_t) override { return add_number(); }
  bool number_unsigned(number_unsigned_t) override { return add_number(); }
  bool number_float(number_float_t, const string_t&) override { return add_number(); }
  bool string(string_t& value) override {
    return add(JsonValue{JsonValue::Kind::string, std::move(value), {}, {}});
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(JsonValue::Kind::object); }
  bool key(string_t& name) override {
    open_.back().members.push_back(JsonMember{std::move(name), {}});
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(JsonValue::Kind::array); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  std::optional<JsonValue> result() { return std::move(result_); }

 private:
  bool add_number() { return add(JsonValue{JsonValue::Kind::number, {}, {}, {}}); }

  bool open(JsonValue::Kind kind) {
    // The stack size counts the open containers, so the 129th nested array or object fails the
    // whole parse instead of growing the stack further.
    if (open_.size() >= MAX_JSON_DEPTH) return false;
    open_.push_back(JsonValue{kind, {}, {}, {}});
    return true;
  }

  bool close() {
    JsonValue done = std::move(open_.back());
    open_.pop_back();
    return add(std::move(done));
  }

  bool add(JsonValue value) {
    if (open_.empty()) {
      result_ = std::move(value);
    } else if (open_.back().kind == JsonValue::Kind::array) {
      open_.back().elements.push_back(std::move(value));
    } else {
      // The member exists because nlohmann reports an object member's key before its value.
      open_.back().members.back().value = std::move(value);
    }
    return true;
  }

  std::vector<JsonValue> open_;
  std::optional<JsonValue> result_;
};

}  // namespace

std::optional<JsonValue> parse_json_tree(std::string_view text) {
  TreeBuilder builder;
  const bool ok = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json,
                                            /*strict=*/true, /*ignore_comments=*/false);
  // With strict set, anything other than white space after the value makes the parse fail.
  if (!ok) return std::nullopt;
  return builder.result();
}

}  // namespace corvane::net
