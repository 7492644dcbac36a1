/*
 * Turns a JSON catalogue into the version items for one platform. catalogue_items parses the text
 * once, then tries three readers in turn (version records, per-platform name lists, one bare name
 * list) and returns the first non-empty result. A reader answers nullopt when the tree does not
 * fit its shape, which lets the next reader run. The readers hand back pointers into the parsed
 * tree rather than copies, so what they return is valid only while `tree` in catalogue_items
 * lives.
 */
#include "net/catalogue_reader.hpp"

#include <array>
#include <optional>
#include <string>

#include "net/catalogue_url.hpp"
#include "net/json_tree.hpp"
#include "net/unicode_case.hpp"

namespace corvane::net {

namespace {

using Kind = JsonValue::Kind;

// A record's fields in their declared order. A record is an object (members in any order,
// unknown members ignored, a known member given twice does not fit) or an array holding exactly
// one value per field, in declared order.
template <std::size_t N>
std::optional<std::array<const JsonValue*, N>> record_fields(
    const JsonValue& value, const std::array<std::string_view, N>& names) {
  // Value-initialised to null pointers, so a member never named stays null and a second occurrence
  // of a name can be detected.
  std::array<const JsonValue*, N> fields{};
  if (value.kind == Kind::array) {
    // The array form is positional: for the four version fields, ["1.2", "a.zip", null, null]
    // fits, while three or five elements do not.
    if (value.elements.size() != N) return std::nullopt;
    for (std::size_t i = 0; i < N; ++i) fields[i] = &value.elements[i];
    return fields;
  }
  if (value.kind != Kind::object) return std::nullopt;
  for (const auto& member : value.members) {
    for (std::size_t i = 0; i < N; ++i) {
      if (member.name != names[i]) continue;
      if (fields[i] != nullptr) return std::nullopt;
      fields[i] = &member.value;
    }
  }
  return fields;
}

bool is_absent(const JsonValue* field) {
  return field == nullptr || field->kind == Kind::null;
}

// An optional string field: absent or null gives no value; a string gives the string; anything
// else does not fit (the outer optional is empty).
std::optional<const std::string*> optional_string(const JsonValue* field) {
  // The outer optional holds a null pointer here, meaning "fits, no value", unlike nullopt, which
  // means "does not fit".
  if (is_absent(field)) return static_cast<const std::string*>(nullptr);
  if (field->kind != Kind::string) return std::nullopt;
  return &field->text;
}

// An optional list of strings, read the same way.
std::optional<const std::vector<JsonValue>*> optional_string_list(const JsonValue* field) {
  if (is_absent(field)) return static_cast<const std::vector<JsonValue>*>(nullptr);
  if (field->kind != Kind::array) return std::nullopt;
  for (const auto& element : field->elements) {
    if (element.kind != Kind::string) return std::nullopt;
  }
  return &field->elements;
}

struct VersionEntry {
  const std::string* version;
  const std::string* mac;
  const std::string* win;
  const std::string* changelog;
};

std::optional<VersionEntry> read_version_entry(const JsonValue& value) {
  static constexpr std::array<std::string_view, 4> NAMES{"version", "mac", "win", "changelog"};
  const auto fields = record_fields(value, NAMES);
  if (!fields) return std::nullopt;
  const auto [version, mac, win, changelog] = *fields;
  // Only "version" is required; the other three fields may be absent or null.
  if (version == nullptr || version->kind != Kind::string) return std::nullopt;
  const auto mac_name = optional_string(mac);
  const auto win_name = optional_string(win);
  const auto notes = optional_string(changelog);
  // One field of the wrong kind rejects this entry, and through read_new_shape the whole shape.
  if (!mac_name || !win_name || !notes) return std::nullopt;
  return VersionEntry{&version->text, *mac_name, *win_name, *notes};
}

std::optional<std::vector<VersionEntry>> read_new_shape(const JsonValue& document) {
  static constexpr std::array<std::string_view, 1> NAMES{"versions"};
  const auto fields = record_fields(document, NAMES);
  if (!fields) return std::nullopt;
  const JsonValue* versions = (*fields)[0];
  // A one-element top-level array whose element is an array also fits, through the positional form
  // of record_fields.
  if (versions == nullptr || versions->kind != Kind::array) return std::nullopt;
  std::vector<VersionEntry> entries;
  entries.reserve(versions->elements.size());
  for (const auto& element : versions->elements) {
    auto entry = read_version_entry(element);
    if (!entry) return std::nullopt;
    entries.push_back(*entry);
  }
  return entries;
}

struct PlatformLists {
  const std::vector<JsonValue>* mac;
  const std::vector<JsonValue>* win;
};

std::optional<PlatformLists> read_old_shape(const JsonValue& document) {
  static constexpr std::array<std::string_view, 2> NAMES{"mac", "win"};
  const auto fields = record_fields(document, NAMES);
  if (!fields) return std::nullopt;
  const auto mac = optional_string_list((*fields)[0]);
  const auto win = optional_string_list((*fields)[1]);
  if (!mac || !win) return std::nullopt;
  return PlatformLists{*mac, *win};
}

const std::vector<JsonValue>* read_name_list(const JsonValue& document) {
  if (document.kind != Kind::array) return nullptr;
  for (const auto& element : document.elements) {
    if (element.kind != Kind::string) return nullptr;
  }
  return &document.elements;
}

VersionItem item_from_file_name(const std::string& name) {
  return VersionItem{"", name, version_from_file_name(name)};
}

}  // namespace

std::vector<VersionItem> catalogue_items(std::string_view document, std::string_view platform) {
  const auto tree = parse_json_tree(document);
  if (!tree) return {};
  // Lower-cased once, so "Mac" or "WIN" picks a platform field; any other platform picks neither
  // field and can only match through the bare name list below.
  const std::string lower_platform = unicode_lower(platform);
  const bool mac = lower_platform == "mac";
  const bool win = lower_platform == "win";
  std::vector<VersionItem> items;

  if (const auto entries = read_new_shape(*tree)) {
    for (const auto& entry : *entries) {
      const std::string* file = mac ? entry.mac : win ? entry.win : nullptr;
      if (file == nullptr) continue;
      items.push_back(VersionItem{entry.changelog ? *entry.changelog : "", *file, *entry.version});
    }
    // When the versions shape fits but no entry names a file for this platform, `items` is still
    // empty and the later shapes are tried.
    if (!items.empty()) return items;
  }

  if (const auto lists = read_old_shape(*tree)) {
    const std::vector<JsonValue>* names = mac ? lists->mac : win ? lists->win : nullptr;
    if (names != nullptr) {
      for (const auto& name : *names) items.push_back(item_from_file_name(name.text));
    }
    if (!items.empty()) return items;
  }

  if (const auto* names = read_name_list(*tree)) {
    for (const auto& name : *names) {
      // Keeps a name only if it ends in ".zip" (case-sensitive) and its lower-cased text contains
      // the platform anywhere: with "mac", "Tool_Mac_v1.2.zip" is kept and "tool.ZIP" is not.
      if (name.text.ends_with(".zip") &&
          unicode_lower(name.text).find(lower_platform) != std::string::npos) {
        items.push_back(item_from_file_name(name.text));
      }
    }
  }
  return items;
}

}  // namespace corvane::net
