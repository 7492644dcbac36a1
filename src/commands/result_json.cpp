/*
 * Converts command results to the JSON the page receives: text stays a string, a text list becomes
 * an array, and each version item becomes an object with changelog, filename and version in that
 * order.
 */
#include "commands/result_json.hpp"

namespace corvane::commands {

Json to_json(const std::string& text) {
  return Json(text);
}

Json to_json(const std::vector<std::string>& texts) {
  Json array = Json::array();
  for (const auto& text : texts) array.push_back(text);
  return array;
}

Json to_json(const std::vector<net::VersionItem>& items) {
  Json array = Json::array();
  for (const auto& item : items) {
    Json object = Json::object();  // ordered: members are written in this order
    object["changelog"] = item.changelog;
    object["filename"] = item.filename;
    object["version"] = item.version;
    array.push_back(std::move(object));
  }
  return array;
}

}  // namespace corvane::commands
