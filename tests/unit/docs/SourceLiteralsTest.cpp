#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/docs/SourceLiterals.h"

namespace {

std::vector<std::string> Texts(const std::string& source) {
  std::vector<std::string> texts;
  for (const SourceLiteral& literal : ReadStringLiterals(source)) texts.push_back(literal.Text);
  return texts;
}

struct ScanCase {
  const char* Name;
  const char* Source;
  std::vector<std::string> Expected;
};

class SourceLiteralsTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(SourceLiteralsTest, FindsTheLiteralsTheCompilerSees) {
  EXPECT_EQ(Texts(GetParam().Source), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SourceLiteralsTest,
    ::testing::Values(
        ScanCase{"Plain", "Log(env, \"KVR0001I: a.\");", {"KVR0001I: a."}},
        ScanCase{"AdjacentAcrossLines", "Log(\"KVR5544I: one, \"\n      \"two.\", 3);", {"KVR5544I: one, two."}},
        ScanCase{"AdjacentAcrossComment", "f(\"a\" /* cut */ \"b\" // end\n \"c\");", {"abc"}},
        ScanCase{"ArgumentsSeparate", "f(\"a\", \"b\");", {"a", "b"}},
        ScanCase{"LineCommentIgnored", "// logs \"KVR0022E: x.\"\nf(\"y\");", {"y"}},
        ScanCase{"BlockCommentIgnored", "/* \"KVR0022E: x.\" */ f(\"y\");", {"y"}},
        ScanCase{"CommentMarksInsideLiteral", "f(\"http://host/*x\"); g(\"z\");", {"http://host/*x", "z"}},
        ScanCase{"Escapes", "f(\"say \\\"hi\\\" \\\\ now\");", {"say \"hi\" \\ now"}},
        ScanCase{"QuoteInCharacterLiteral", "c = '\"'; f(\"x\"); d = '\\'';", {"x"}},
        ScanCase{"DigitSeparator", "n = 1'000; f(\"x\");", {"x"}},
        ScanCase{"RawString", "f(R\"(a \"quoted\" b)\");", {"a \"quoted\" b"}},
        ScanCase{"RawStringWithDelimiter", "f(u8R\"x(a )\" b)x\");", {"a )\" b"}},
        ScanCase{"NameEndingInR", "f(BAR\"(x)\");", {"(x)"}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.Name); });

TEST(SourceLiteralLines, LineIsThatOfTheOpeningQuote) {
  std::vector<SourceLiteral> literals = ReadStringLiterals("// one\n/* two\n three */\nf(\"a\"\n  \"b\");\ng(\"c\");");
  ASSERT_EQ(literals.size(), 2u);
  EXPECT_EQ(literals[0].Line, 4);
  EXPECT_EQ(literals[1].Line, 6);
}

}  // namespace
