/*
 * Maps encoding labels and Content-Type values to Encoding values. encoding_for_label normalises a
 * label by trimming ASCII white space and lower-casing ASCII letters, then binary-searches a table
 * of label and encoding pairs that is built and sorted at compile time. charset_parameter scans
 * the parameters after the media type and returns the first charset value as a view into the
 * caller's string, so that view is valid only while the string lives. The value it returns is a
 * label that encoding_for_label can look up.
 */
#include "net/encoding_labels.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace corvane::net {

namespace {

// One row of the lookup table; `label` is stored in lower case, matching the key that
// encoding_for_label builds.
struct Label {
  std::string_view label;
  Encoding encoding;
};

// Every label of the WHATWG Encoding Standard, sorted for binary search.
constexpr auto LABELS = [] {
  using enum Encoding;
  // The declared count must equal the number of rows; with fewer rows than the count, the
  // remaining elements would be rows with an empty label and the first enumerator.
  std::array<Label, 228> labels{{
      {"866", ibm866},
      {"ansi_x3.4-1968", windows_1252},
      {"arabic", iso_8859_6},
      {"ascii", windows_1252},
      {"asmo-708", iso_8859_6},
      {"big5", big5},
      {"big5-hkscs", big5},
      {"chinese", gbk},
      {"cn-big5", big5},
      {"cp1250", windows_1250},
      {"cp1251", windows_1251},
      {"cp1252", windows_1252},
      {"cp1253", windows_1253},
      {"cp1254", windows_1254},
      {"cp1255", windows_1255},
      {"cp1256", windows_1256},
      {"cp1257", windows_1257},
      {"cp1258", windows_1258},
      {"cp819", windows_1252},
      {"cp866", ibm866},
      {"csbig5", big5},
      {"cseuckr", euc_kr},
      {"cseucpkdfmtjapanese", euc_jp},
      {"csgb2312", gbk},
      {"csibm866", ibm866},
      {"csiso2022jp", iso_2022_jp},
      {"csiso2022kr", replacement},
      {"csiso58gb231280", gbk},
      {"csiso88596e", iso_8859_6},
      {"csiso88596i", iso_8859_6},
      {"csiso88598e", iso_8859_8},
      {"csiso88598i", iso_8859_8_i},
      {"csisolatin1", windows_1252},
      {"csisolatin2", iso_8859_2},
      {"csisolatin3", iso_8859_3},
      {"csisolatin4", iso_8859_4},
      {"csisolatin5", windows_1254},
      {"csisolatin6", iso_8859_10},
      {"csisolatin9", iso_8859_15},
      {"csisolatinarabic", iso_8859_6},
      {"csisolatincyrillic", iso_8859_5},
      {"csisolatingreek", iso_8859_7},
      {"csisolatinhebrew", iso_8859_8},
      {"cskoi8r", koi8_r},
      {"csksc56011987", euc_kr},
      {"csmacintosh", macintosh},
      {"csshiftjis", shift_jis},
      {"csunicode", utf_16le},
      {"cyrillic", iso_8859_5},
      {"dos-874", windows_874},
      {"ecma-114", iso_8859_6},
      {"ecma-118", iso_8859_7},
      {"elot_928", iso_8859_7},
      {"euc-jp", euc_jp},
      {"euc-kr", euc_kr},
      {"gb18030", gb18030},
      {"gb2312", gbk},
      {"gb_2312", gbk},
      {"gb_2312-80", gbk},
      {"gbk", gbk},
      {"greek", iso_8859_7},
      {"greek8", iso_8859_7},
      {"hebrew", iso_8859_8},
      {"hz-gb-2312", replacement},
      {"ibm819", windows_1252},
      {"ibm866", ibm866},
      {"iso-10646-ucs-2", utf_16le},
      {"iso-2022-cn", replacement},
      {"iso-2022-cn-ext", replacement},
      {"iso-2022-jp", iso_2022_jp},
      {"iso-2022-kr", replacement},
      {"iso-8859-1", windows_1252},
      {"iso-8859-10", iso_8859_10},
      {"iso-8859-11", windows_874},
      {"iso-8859-13", iso_8859_13},
      {"iso-8859-14", iso_8859_14},
      {"iso-8859-15", iso_8859_15},
      {"iso-8859-16", iso_8859_16},
      {"iso-8859-2", iso_8859_2},
      {"iso-8859-3", iso_8859_3},
      {"iso-8859-4", iso_8859_4},
      {"iso-8859-5", iso_8859_5},
      {"iso-8859-6", iso_8859_6},
      {"iso-8859-6-e", iso_8859_6},
      {"iso-8859-6-i", iso_8859_6},
      {"iso-8859-7", iso_8859_7},
      {"iso-8859-8", iso_8859_8},
      {"iso-8859-8-e", iso_8859_8},
      {"iso-8859-8-i", iso_8859_8_i},
      {"iso-8859-9", windows_1254},
      {"iso-ir-100", windows_1252},
      {"iso-ir-101", iso_8859_2},
      {"iso-ir-109", iso_8859_3},
      {"iso-ir-110", iso_8859_4},
      {"iso-ir-126", iso_8859_7},
      {"iso-ir-127", iso_8859_6},
      {"iso-ir-138", iso_8859_8},
      {"iso-ir-144", iso_8859_5},
      {"iso-ir-148", windows_1254},
      {"iso-ir-149", euc_kr},
      {"iso-ir-157", iso_8859_10},
      {"iso-ir-58", gbk},
      {"iso8859-1", windows_1252},
      {"iso8859-10", iso_8859_10},
      {"iso8859-11", windows_874},
      {"iso8859-13", iso_8859_13},
      {"iso8859-14", iso_8859_14},
      {"iso8859-15", iso_8859_15},
      {"iso8859-2", iso_8859_2},
      {"iso8859-3", iso_8859_3},
      {"iso8859-4", iso_8859_4},
      {"iso8859-5", iso_8859_5},
      {"iso8859-6", iso_8859_6},
      {"iso8859-7", iso_8859_7},
      {"iso8859-8", iso_8859_8},
      {"iso8859-9", windows_1254},
      {"iso88591", windows_1252},
      {"iso885910", iso_8859_10},
      {"iso885911", windows_874},
      {"iso885913", iso_8859_13},
      {"iso885914", iso_8859_14},
      {"iso885915", iso_8859_15},
      {"iso88592", iso_8859_2},
      {"iso88593", iso_8859_3},
      {"iso88594", iso_8859_4},
      {"iso88595", iso_8859_5},
      {"iso88596", iso_8859_6},
      {"iso88597", iso_8859_7},
      {"iso88598", iso_8859_8},
      {"iso88599", windows_1254},
      {"iso_8859-1", windows_1252},
      {"iso_8859-15", iso_8859_15},
      {"iso_8859-1:1987", windows_1252},
      {"iso_8859-2", iso_8859_2},
      {"iso_8859-2:1987", iso_8859_2},
      {"iso_8859-3", iso_8859_3},
      {"iso_8859-3:1988", iso_8859_3},
      {"iso_8859-4", iso_8859_4},
      {"iso_8859-4:1988", iso_8859_4},
      {"iso_8859-5", iso_8859_5},
      {"iso_8859-5:1988", iso_8859_5},
      {"iso_8859-6", iso_8859_6},
      {"iso_8859-6:1987", iso_8859_6},
      {"iso_8859-7", iso_8859_7},
      {"iso_8859-7:1987", iso_8859_7},
      {"iso_8859-8", iso_8859_8},
      {"iso_8859-8:1988", iso_8859_8},
      {"iso_8859-9", windows_1254},
      {"iso_8859-9:1989", windows_1254},
      {"koi", koi8_r},
      {"koi8", koi8_r},
      {"koi8-r", koi8_r},
      {"koi8-ru", koi8_u},
      {"koi8-u", koi8_u},
      {"koi8_r", koi8_r},
      {"korean", euc_kr},
      {"ks_c_5601-1987", euc_kr},
      {"ks_c_5601-1989", euc_kr},
      {"ksc5601", euc_kr},
      {"ksc_5601", euc_kr},
      {"l1", windows_1252},
      {"l2", iso_8859_2},
      {"l3", iso_8859_3},
      {"l4", iso_8859_4},
      {"l5", windows_1254},
      {"l6", iso_8859_10},
      {"l9", iso_8859_15},
      {"latin1", windows_1252},
      {"latin2", iso_8859_2},
      {"latin3", iso_8859_3},
      {"latin4", iso_8859_4},
      {"latin5", windows_1254},
      {"latin6", iso_8859_10},
      {"logical", iso_8859_8_i},
      {"mac", macintosh},
      {"macintosh", macintosh},
      {"ms932", shift_jis},
      {"ms_kanji", shift_jis},
      {"replacement", replacement},
      {"shift-jis", shift_jis},
      {"shift_jis", shift_jis},
      {"sjis", shift_jis},
      {"sun_eu_greek", iso_8859_7},
      {"tis-620", windows_874},
      {"ucs-2", utf_16le},
      {"unicode", utf_16le},
      {"unicode-1-1-utf-8", utf_8},
      {"unicode11utf8", utf_8},
      {"unicode20utf8", utf_8},
      {"unicodefeff", utf_16le},
      {"unicodefffe", utf_16be},
      {"us-ascii", windows_1252},
      {"utf-16", utf_16le},
      {"utf-16be", utf_16be},
      {"utf-16le", utf_16le},
      {"utf-8", utf_8},
      {"utf8", utf_8},
      {"visual", iso_8859_8},
      {"windows-1250", windows_1250},
      {"windows-1251", windows_1251},
      {"windows-1252", windows_1252},
      {"windows-1253", windows_1253},
      {"windows-1254", windows_1254},
      {"windows-1255", windows_1255},
      {"windows-1256", windows_1256},
      {"windows-1257", windows_1257},
      {"windows-1258", windows_1258},
      {"windows-31j", shift_jis},
      {"windows-874", windows_874},
      {"windows-949", euc_kr},
      {"x-cp1250", windows_1250},
      {"x-cp1251", windows_1251},
      {"x-cp1252", windows_1252},
      {"x-cp1253", windows_1253},
      {"x-cp1254", windows_1254},
      {"x-cp1255", windows_1255},
      {"x-cp1256", windows_1256},
      {"x-cp1257", windows_1257},
      {"x-cp1258", windows_1258},
      {"x-euc-jp", euc_jp},
      {"x-gbk", gbk},
      {"x-mac-cyrillic", x_mac_cyrillic},
      {"x-mac-roman", macintosh},
      {"x-mac-ukrainian", x_mac_cyrillic},
      {"x-sjis", shift_jis},
      {"x-unicode20utf8", utf_8},
      {"x-user-defined", x_user_defined},
      {"x-x-big5", big5},
  }};
  // Sorting here, by the same member and ordering that lower_bound uses below, keeps the binary
  // search correct whatever order the rows are written in.
  std::ranges::sort(labels, {}, &Label::label);
  return labels;
}();

// Only space, tab, LF, FF and CR count; vertical tab does not, so "\vutf-8" matches no label.
constexpr bool is_ascii_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Only A to Z change; bytes outside ASCII are kept as they are, so a label holding non-ASCII
// letters never matches a table entry.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Trims both ends; text made only of white space becomes empty, which matches no label.
std::string_view trim(std::string_view text) {
  while (!text.empty() && is_ascii_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_white_space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<Encoding> encoding_for_label(std::string_view label) {
  // A copy is needed because lower-casing rewrites the text, and the caller's view must stay
  // untouched.
  std::string key(trim(label));
  std::ranges::transform(key, key.begin(), ascii_lower);
  const auto found = std::ranges::lower_bound(LABELS, std::string_view(key), {}, &Label::label);
  // lower_bound gives the first label not below the key, so a near miss still needs this equality
  // test: "utf" lands on "utf-16" and yields nothing.
  if (found == LABELS.end() || found->label != key) return std::nullopt;
  return found->encoding;
}

// Content-Type: type/subtype *( ";" name "=" ( token / quoted-string ) ). Only the first charset
// parameter counts; a malformed parameter is skipped.
std::optional<std::string_view> charset_parameter(std::string_view content_type) {
  // Starting at the first ';' skips the type/subtype without parsing it; a value with no ';' has
  // no parameters.
  std::size_t position = content_type.find(';');
  while (position != std::string_view::npos && position < content_type.size()) {
    ++position;  // past ';'
    while (position < content_type.size() &&
           (content_type[position] == ' ' || content_type[position] == '\t'))
      ++position;
    // The name ends at '=' or ';'; when neither is left, the rest is a name with no value and the
    // search ends.
    const std::size_t name_end = content_type.find_first_of("=;", position);
    if (name_end == std::string_view::npos) return std::nullopt;
    // A parameter with no '=' is skipped: in "text/html; foo; charset=utf-8" the scan resumes at
    // the ';' after "foo".
    if (content_type[name_end] == ';') {
      position = name_end;
      continue;
    }
    // The name is trimmed and lower-cased, so "Charset =utf-8" still counts as the charset
    // parameter.
    std::string name(trim(content_type.substr(position, name_end - position)));
    std::ranges::transform(name, name.begin(), ascii_lower);
    std::size_t value_start = name_end + 1;
    std::string_view value;
    std::size_t next;
    // A quoted value is the text between the quotes, with backslashes kept: `charset="utf-8"`
    // gives utf-8. Without a closing quote the value runs to the end and `next` is npos, so the
    // loop stops after this parameter.
    if (value_start < content_type.size() && content_type[value_start] == '"') {
      const std::size_t close = content_type.find('"', value_start + 1);
      value = content_type.substr(value_start + 1, close == std::string_view::npos
                                                       ? std::string_view::npos
                                                       : close - value_start - 1);
      // Text between the closing quote and the next ';' is ignored.
      next = close == std::string_view::npos ? close : content_type.find(';', close);
    } else {
      // An unquoted value runs up to the next ';' and is trimmed, with its case kept: "charset=
      // UTF-8 ;x=y" gives "UTF-8".
      next = content_type.find(';', value_start);
      value = trim(content_type.substr(value_start, next == std::string_view::npos
                                                        ? std::string_view::npos
                                                        : next - value_start));
    }
    // The first charset wins ("charset=a; charset=b" gives "a"), and an empty value counts:
    // "charset=" gives an empty view, not nothing.
    if (name == "charset") return value;
    position = next;
  }
  // Reached when the parameters run out without a charset name.
  return std::nullopt;
}

}  // namespace corvane::net
