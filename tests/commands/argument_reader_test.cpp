/*
 * Table-driven checks of ArgumentReader reading arguments parsed by parse_call_arguments. text
 * must find a present string, while optional_text also takes a missing or null member as no value.
 * Each row gives the raw argument text, whether the read should succeed, and either the expected
 * value or a fragment the error must contain. Failing reads must also name both the command and
 * the key, so a caller can tell which call and which member went wrong.
 */
#include <gtest/gtest.h>

#include "commands/arguments.hpp"

namespace corvane::commands {
namespace {

struct TextCase {
  const char* name;
  const char* arguments;  // as the bridge delivers them: JSON text, or anything else
  // Picks which meaning expected has: the read value when true, an error fragment when false.
  bool ok;
  const char* expected;  // the value, or a piece the error must contain
};

// gtest finds this overload by argument-dependent lookup and prints only the row name, so failure
// output stays readable when arguments hold raw bytes.
void PrintTo(const TextCase& c, std::ostream* out) {
  *out << c.name;
}

class TextArgument : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextArgument, AcceptsOnlyAPresentString) {
  const auto& c = GetParam();
  const auto arguments = parse_call_arguments(c.arguments);
  const auto result = ArgumentReader("install_ofx", arguments).text("serverUrl");
  // The streamed text shows the value on an unexpected success and the error on an unexpected
  // failure, so either mismatch explains itself.
  ASSERT_EQ(result.has_value(), c.ok) << (result ? *result : result.error());
  if (c.ok) {
    EXPECT_EQ(*result, c.expected);
  } else {
    // Only substrings are checked, so the wording around the key, the command and the reason can
    // change without breaking the table.
    EXPECT_NE(result.error().find("serverUrl"), std::string::npos) << result.error();
    EXPECT_NE(result.error().find("install_ofx"), std::string::npos) << result.error();
    EXPECT_NE(result.error().find(c.expected), std::string::npos) << result.error();
  }
}

// Failures come in three layers: text that is not JSON (raw bytes, or empty text as when no
// arguments arrive), JSON that is not an object, and an object whose serverUrl is absent or not a
// string. An empty string still counts as present. The final lambda names each generated test
// after its row.
INSTANTIATE_TEST_SUITE_P(
    Table, TextArgument,
    ::testing::Values(TextCase{"string", R"({"serverUrl":"https://a/"})", true, "https://a/"},
                      TextCase{"empty_string", R"({"serverUrl":""})", true, ""},
                      TextCase{"extra_members", R"({"x":1,"serverUrl":"u","y":null})", true, "u"},
                      TextCase{"missing", R"({"filename":"f"})", false, "missing"},
                      TextCase{"empty_object", "{}", false, "missing"},
                      TextCase{"null", R"({"serverUrl":null})", false, "found null"},
                      TextCase{"number", R"({"serverUrl":5})", false, "found a number"},
                      TextCase{"object", R"({"serverUrl":{}})", false, "found an object"},
                      TextCase{"array_arguments", R"(["serverUrl"])", false, "not an object"},
                      TextCase{"string_arguments", R"("serverUrl")", false, "not an object"},
                      TextCase{"raw_bytes", "serverUrl=\xff\xfe", false, "not JSON"},
                      TextCase{"no_arguments", "", false, "not JSON"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// expected is compared only when ok is true, and failing rows carry nullopt.
struct OptionalCase {
  const char* name;
  const char* arguments;
  bool ok;
  std::optional<std::string> expected;
};

void PrintTo(const OptionalCase& c, std::ostream* out) {
  *out << c.name;
}

class OptionalTextArgument : public ::testing::TestWithParam<OptionalCase> {};

// optional_text treats a missing member and a JSON null alike as nullopt, while an empty string
// stays a present empty value, unlike text's stricter rule.
TEST_P(OptionalTextArgument, MissingAndNullGiveNoValue) {
  const auto& c = GetParam();
  const auto arguments = parse_call_arguments(c.arguments);
  const auto result = ArgumentReader("fetch_ofx_versions", arguments).optional_text("username");
  ASSERT_EQ(result.has_value(), c.ok);
  if (c.ok) {
    EXPECT_EQ(*result, c.expected);
  } else {
    // These searches include the backquotes, so the error must wrap both the key and the command
    // name in them.
    EXPECT_NE(result.error().find("`username`"), std::string::npos) << result.error();
    EXPECT_NE(result.error().find("`fetch_ofx_versions`"), std::string::npos) << result.error();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OptionalTextArgument,
    ::testing::Values(OptionalCase{"missing", "{}", true, std::nullopt},
                      OptionalCase{"null", R"({"username":null})", true, std::nullopt},
                      OptionalCase{"empty_stays_empty", R"({"username":""})", true, ""},
                      OptionalCase{"string", R"({"username":"ann"})", true, "ann"},
                      OptionalCase{"number", R"({"username":1})", false, std::nullopt},
                      OptionalCase{"boolean", R"({"username":false})", false, std::nullopt},
                      OptionalCase{"raw_bytes", "\x01\x02", false, std::nullopt}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace corvane::commands
