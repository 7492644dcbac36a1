// decode_body: bytes to UTF-8 text as a browser would decode them (WHATWG "decode": a byte order
// mark wins over the label, then the label of the charset parameter, then UTF-8).
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "net/encoding_labels.hpp"
#include "net/http_client.hpp"
#include "text/utf8.hpp"

namespace corvane::net {

namespace {

// icu_decode opens one converter per call; this closes it on every return path.
struct ConverterDeleter {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterDeleter>;

// ICU's names for the standard's encodings where ICU's tables match the standard's.
const char* icu_converter_name(Encoding encoding) {
  // Encodings mapped to nullptr never reach ICU, because decode_with handles them before asking
  // for a converter name.
  switch (encoding) {
    using enum Encoding;
    case ibm866:
      return "ibm-866_P100-1995";
    case iso_8859_2:
      return "ibm-912_P100-1995";
    case iso_8859_3:
      return "ibm-913_P100-2000";
    case iso_8859_4:
      return "ibm-914_P100-1995";
    case iso_8859_5:
      return "ibm-915_P100-1995";
    case iso_8859_6:
      return "ibm-1089_P100-1995";
    case iso_8859_7:
      return "ibm-9005_X110-2007";
    case iso_8859_8:
    case iso_8859_8_i:
      return "ibm-5012_P100-1999";  // the same table; only display order differs
    case iso_8859_10:
      return "iso-8859_10-1998";
    case iso_8859_13:
      return "ibm-921_P100-1995";
    case iso_8859_14:
      return "iso-8859_14-1998";
    case iso_8859_15:
      return "ibm-923_P100-1998";
    case koi8_r:
      return "ibm-878_P100-1996";
    case koi8_u:
      return "ibm-1168_P100-2002";
    case macintosh:
      return "macos-0_2-10.2";
    case x_mac_cyrillic:
      return "macos-7_3-10.2";
    case windows_874:
      return "windows-874-2000";
    case windows_1250:
      return "ibm-5346_P100-1998";
    case windows_1251:
      return "ibm-5347_P100-1998";
    case windows_1252:
      return "ibm-5348_P100-1997";
    case windows_1253:
      return "ibm-5349_P100-1998";
    case windows_1254:
      return "ibm-5350_P100-1998";
    case windows_1255:
      return "ibm-9447_P100-2002";
    case windows_1256:
      return "ibm-9448_X100-2005";
    case windows_1257:
      return "ibm-9449_P100-2002";
    case windows_1258:
      return "ibm-5354_P100-1998";
    case gbk:
    case gb18030:
      return "gb18030";  // the standard decodes GBK with the gb18030 decoder
    case big5:
      return "ibm-1375_P100-2008";
    case euc_jp:
      return "euc-jp-2007";
    case iso_2022_jp:
      return "ISO_2022,locale=ja,version=0";
    case shift_jis:
      return "ibm-943_P15A-2003";
    case euc_kr:
      return "windows-949-2000";
    case utf_16be:
      return "UTF-16BE";
    case utf_16le:
      return "UTF-16LE";
    case utf_8:
    case iso_8859_16:
    case replacement:
    case x_user_defined:
      return nullptr;
  }
  // Reached only for a value outside the listed enumerators; icu_decode is then handed a null
  // name.
  return nullptr;
}

// ICU data on some systems lacks ISO-8859-16; its upper half is small enough to carry here.
constexpr std::array<char16_t, 96> ISO_8859_16_UPPER{
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB,
    0x0179, 0x00AD, 0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7,
    0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A, 0x0170, 0x00D9, 0x00DA, 0x00DB,
    0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF,
};

// Bytes below 0x80 pass through unchanged. For x-user-defined, 0x80 to 0xFF become U+F780 to
// U+F7FF (0x80 gives U+F780). For ISO-8859-16, 0x80 to 0x9F map to themselves, and 0xA0 to 0xFF
// are read from the table at index byte - 0xA0, so 0xA0 reads index 0.
std::string single_byte_decode(std::string_view bytes, Encoding encoding) {
  icu::UnicodeString text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text.append(static_cast<char16_t>(byte));
    } else if (encoding == Encoding::x_user_defined) {
      text.append(static_cast<char16_t>(0xF780 + byte - 0x80));
    } else if (byte < 0xA0) {
      text.append(static_cast<char16_t>(byte));  // ISO-8859-16's C1 controls
    } else {
      text.append(ISO_8859_16_UPPER[byte - 0xA0]);
    }
  }
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Each malformed or unmapped sequence becomes one U+FFFD (ICU's own substitute may be U+001A).
void substitute_replacement_character(const void*, UConverterToUnicodeArgs* args, const char*,
                                      int32_t, UConverterCallbackReason reason, UErrorCode* error) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
  static constexpr UChar REPLACEMENT = 0xFFFD;
  *error = U_ZERO_ERROR;
  // Clearing the error code before writing the single U+FFFD lets the conversion continue past the
  // bad sequence instead of failing.
  ucnv_cbToUWriteUChars(args, &REPLACEMENT, 1, 0, error);
}

// Returns nothing when ICU cannot open the converter, cannot install the callback, or fails the
// conversion; decode_with then falls back to lossy UTF-8.
std::optional<std::string> icu_decode(std::string_view bytes, const char* converter_name) {
  UErrorCode status = U_ZERO_ERROR;
  const Converter converter(ucnv_open(converter_name, &status));
  if (U_FAILURE(status) || !converter) return std::nullopt;
  ucnv_setToUCallBack(converter.get(), substitute_replacement_character, nullptr, nullptr, nullptr,
                      &status);
  if (U_FAILURE(status)) return std::nullopt;
  // The whole body is converted in one call, with the callback above already in place, so
  // malformed input yields U+FFFD rather than a failure.
  const icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), converter.get(),
                                status);
  if (U_FAILURE(status) || text.isBogus()) return std::nullopt;
  std::string out;
  text.toUTF8String(out);  // lone surrogates, if a converter left any, become U+FFFD
  return out;
}

// utf_8, replacement, iso_8859_16 and x_user_defined are decoded here without ICU; every other
// encoding goes through its ICU converter.
std::string decode_with(std::string_view bytes, Encoding encoding) {
  switch (encoding) {
    case Encoding::utf_8:
      // Valid UTF-8 is copied unchanged; anything else goes through the lossy conversion.
      return text::is_valid_utf8(bytes) ? std::string(bytes) : text::utf8_lossy(bytes);
    case Encoding::replacement:
      // A non-empty body becomes exactly one U+FFFD, whatever its length; an empty body stays
      // empty.
      return bytes.empty() ? std::string() : std::string("\xEF\xBF\xBD");
    case Encoding::iso_8859_16:
    case Encoding::x_user_defined:
      return single_byte_decode(bytes, encoding);
    default:
      break;
  }
  // ICU converters take an int32_t length; a body of 2 GiB or more is read as UTF-8 instead.
  if (bytes.size() < static_cast<std::size_t>(INT32_MAX)) {
    if (auto decoded = icu_decode(bytes, icu_converter_name(encoding))) return *decoded;
  }
  // Used both for bodies too large for ICU and whenever icu_decode gives up.
  return text::utf8_lossy(bytes);
}

}  // namespace

// A byte order mark is stripped before decoding, three bytes for UTF-8 and two for UTF-16, and
// overrides whatever charset the Content-Type names.
std::string decode_body(const std::string& body, const std::string& content_type) {
  std::string_view bytes(body);
  if (bytes.starts_with("\xEF\xBB\xBF")) return decode_with(bytes.substr(3), Encoding::utf_8);
  if (bytes.starts_with("\xFE\xFF")) return decode_with(bytes.substr(2), Encoding::utf_16be);
  if (bytes.starts_with("\xFF\xFE")) return decode_with(bytes.substr(2), Encoding::utf_16le);
  Encoding encoding = Encoding::utf_8;
  // With no charset parameter, or a label that encoding_for_label does not recognise, the body is
  // decoded as UTF-8.
  if (const auto label = charset_parameter(content_type)) {
    encoding = encoding_for_label(*label).value_or(Encoding::utf_8);
  }
  return decode_with(bytes, encoding);
}

}  // namespace corvane::net
