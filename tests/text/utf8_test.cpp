/*
 * Tests the UTF-8 helpers. is_valid_utf8 rejects overlong forms, surrogates, code points past
 * U+10FFFF, cut-short sequences and bytes that never occur in UTF-8. utf8_lossy replaces each
 * maximal ill-formed subpart with one U+FFFD and keeps valid sequences. trim_unicode_white_space
 * strips Unicode white space from both ends, and zero-width space does not count as white space.
 */
#include "text/utf8.hpp"

#include <gtest/gtest.h>

namespace corvane::text {
namespace {

TEST(Utf8, Validity) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\x9e", true},  // é € 🎞
      {"\xc0\xaf", false},                             // overlong
      {"\xed\xa0\x80", false},                         // surrogate
      {"\xf4\x90\x80\x80", false},                     // past U+10FFFF
      {"\xe2\x82", false},                             // cut short
      {"\xff", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

TEST(Utf8, LossyReplacesEachMaximalSubpart) {
  EXPECT_EQ(utf8_lossy("a\xff"
                       "b"),
            "a\uFFFD"
            "b");
  EXPECT_EQ(utf8_lossy("\xe2\x82"
                       "x"),
            "\uFFFD"
            "x");  // one subpart, one replacement
  // 0xC0 can never start a valid sequence, so each of the two bytes is its own subpart. The
  // truncated E2 82 above is one valid prefix and gets a single replacement.
  EXPECT_EQ(utf8_lossy("\xc0\xaf"), "\uFFFD\uFFFD");
  EXPECT_EQ(utf8_lossy("\xf0\x9f\x8e\x9e"), "\xf0\x9f\x8e\x9e");
}

TEST(Utf8, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_unicode_white_space(" \t\r\n1.2.3\u00a0\u2028"), "1.2.3");
  EXPECT_EQ(trim_unicode_white_space("\u3000a b\u205f"), "a b");
  EXPECT_EQ(trim_unicode_white_space("\u200b1\u200b"), "\u200b1\u200b");  // zero width: not space
  // U+0085 (next line) counts as white space, so this string trims to nothing.
  EXPECT_EQ(trim_unicode_white_space(" \u0085 "), "");
  EXPECT_EQ(trim_unicode_white_space(""), "");
}

}  // namespace
}  // namespace corvane::text
