/*
 * Turns a call's payload into arguments and reads named string arguments out of them.
 * parse_call_arguments keeps text that is not JSON as raw bytes. ArgumentReader first checks,
 * through member, that the arguments are a JSON object before it looks up any key. Every error is
 * built by failure, so it names both the key and the command.
 */
#include "commands/arguments.hpp"

namespace corvane::commands {

CallArguments parse_call_arguments(const std::string& text) {
  // With exceptions off, invalid text, including empty text, yields a discarded value instead of a
  // throw, and that selects the raw branch.
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return RawArguments{text};
  return value;
}

std::string json_type_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::binary:
      return "binary data";
    case Json::value_t::discarded:
      break;
  }
  return "no value";
}

std::string ArgumentReader::failure(std::string_view key, std::string_view reason) const {
  std::string text = "invalid argument `";
  text.append(key).append("` for command `").append(command_).append("`: ").append(reason);
  return text;
}

// Three outcomes: an error when the arguments are raw or not an object, nullptr when the key is
// absent, otherwise a pointer into the arguments that stays valid as long as they do.
std::expected<const Json*, std::string> ArgumentReader::member(std::string_view key) const {
  const auto* object = std::get_if<Json>(&arguments_);
  if (object == nullptr) return std::unexpected(failure(key, "the arguments are not JSON"));
  if (!object->is_object()) {
    return std::unexpected(
        failure(key, "the arguments are " + json_type_name(*object) + ", not an object"));
  }
  const auto found = object->find(key);
  return found == object->end() ? nullptr : &*found;
}

std::expected<std::string, std::string> ArgumentReader::text(std::string_view key) const {
  const auto value = member(key);
  if (!value) return std::unexpected(value.error());
  if (*value == nullptr) return std::unexpected(failure(key, "the key is missing"));
  if (!(*value)->is_string()) {
    return std::unexpected(failure(key, "expected a string, found " + json_type_name(**value)));
  }
  return (*value)->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> ArgumentReader::optional_text(
    std::string_view key) const {
  const auto value = member(key);
  if (!value) return std::unexpected(value.error());
  // A missing key and an explicit null both give an empty optional; {"username": 5} fails with
  // "expected a string or null, found a number".
  if (*value == nullptr || (*value)->is_null()) return std::optional<std::string>{};
  if (!(*value)->is_string()) {
    return std::unexpected(
        failure(key, "expected a string or null, found " + json_type_name(**value)));
  }
  return std::optional<std::string>{(*value)->get<std::string>()};
}

}  // namespace corvane::commands
