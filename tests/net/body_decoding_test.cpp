#include <gtest/gtest.h>

#include <string>

#include "net/encoding_labels.hpp"
#include "net/http_client.hpp"

namespace corvane::net {
namespace {

TEST(DecodeBody, FollowsTheCharsetOfTheContentType) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    std::string content_type;
    std::string text;
  };
  const Case cases[] = {
      // No charset, an unknown one, or none at all: UTF-8, malformed bytes replaced one by one.
      {"caf\xC3\xA9", "", "caf\u00E9"},
      {"a\xFF"
       "b\xC3",
       "text/plain", "a\uFFFDb\uFFFD"},
      {"a\xFF"
       "b",
       "text/plain; charset=no-such-encoding", "a\uFFFDb"},
      {"\xE2\x82"
       "x",
       "text/plain; charset=utf-8", "\uFFFDx"},  // one U+FFFD per maximal subpart
      // Latin-1 labels decode with the windows-1252 table, as browsers do.
      {"caf\xE9 \x80 \x9F", "text/html; charset=ISO-8859-1", "caf\u00E9 \u20AC \u0178"},
      {"\x80", "text/plain;charset=latin1", "\u20AC"},
      {"\x80", "text/plain; charset=US-ASCII", "\u20AC"},
      {"\x81", "text/plain; charset=windows-1252", "\u0081"},  // unassigned: the C1 control
      // Quoted values, parameter order and letter case.
      {"\xC0", "text/plain; format=flowed; CHARSET=\"windows-1251\"", "\u0410"},
      {"\x82\xA0", "text/plain; charset= Shift_JIS ", "\u3042"},
      {"\xB0\xA1", "text/plain; charset=euc-kr", "\uAC00"},
      {"\x81\x40", "text/plain; charset=gbk", "\u4E02"},
      {"h\0i\0"s, "text/plain; charset=utf-16", "hi"},
      {"\0h\0i"s, "text/plain; charset=utf-16be", "hi"},
      {"\xA4", "text/plain; charset=iso-8859-16", "\u20AC"},
      {"\xA4", "text/plain; charset=iso-8859-15", "\u20AC"},
      {"\x80", "text/plain; charset=x-user-defined", "\uF780"},
      {"any bytes", "text/plain; charset=iso-2022-kr", "\uFFFD"},  // the replacement encoding
      {"", "text/plain; charset=iso-2022-kr", ""},
      {"\x82", "text/plain; charset=shift_jis", "\uFFFD"},  // truncated double-byte character
      // A byte order mark is dropped and wins over the label.
      {"\xEF\xBB\xBFhi", "", "hi"},
      {"\xEF\xBB\xBF"
       "caf\xC3\xA9",
       "text/plain; charset=iso-8859-1", "caf\u00E9"},
      {"\xFF\xFEh\0"s, "text/plain; charset=utf-8", "h"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_body(c.bytes, c.content_type), c.text) << c.content_type;
  }
}

TEST(EncodingLabels, AreMatchedWithoutCaseAndSurroundingWhiteSpace) {
  EXPECT_EQ(encoding_for_label("utf8"), Encoding::utf_8);
  EXPECT_EQ(encoding_for_label(" UTF-8\t"), Encoding::utf_8);
  EXPECT_EQ(encoding_for_label("ISO_8859-1:1987"), Encoding::windows_1252);
  EXPECT_EQ(encoding_for_label("iso-8859-9"), Encoding::windows_1254);
  EXPECT_EQ(encoding_for_label("unicodefffe"), Encoding::utf_16be);
  EXPECT_EQ(encoding_for_label("x-x-big5"), Encoding::big5);
  EXPECT_EQ(encoding_for_label("866"), Encoding::ibm866);
  EXPECT_EQ(encoding_for_label("utf-32"), std::nullopt);  // not a web encoding
  EXPECT_EQ(encoding_for_label("utf 8"), std::nullopt);
  EXPECT_EQ(encoding_for_label(""), std::nullopt);
}

TEST(EncodingLabels, CharsetParameterIsFoundAmongOthers) {
  struct Case {
    std::string content_type;
    std::optional<std::string_view> charset;
  };
  const Case cases[] = {
      {"text/html", std::nullopt},
      {"text/html; charset=utf-8", "utf-8"},
      {"text/html;charset=\"koi8-r\"", "koi8-r"},
      {"text/html; boundary=x; Charset=latin1", "latin1"},
      {"text/html; foo; charset=big5", "big5"},
      {"text/html; charset=", ""},
      {"charset=utf-8", std::nullopt},  // not a parameter: no ";" before it
  };
  for (const auto& c : cases)
    EXPECT_EQ(charset_parameter(c.content_type), c.charset) << c.content_type;
}

}  // namespace
}  // namespace corvane::net
