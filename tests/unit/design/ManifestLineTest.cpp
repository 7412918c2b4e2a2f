// One manifest line at a time: what kind it is and which values it carries.
#include "design/ManifestLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LineCase {
  const char* Line;
  int32_t Kind;
  int32_t Type;
  const char* Name;
  const char* Version;
  const char* Unid;
  bool Sign;
  bool UnidMatch;
};

class ManifestLineKinds : public ::testing::TestWithParam<LineCase> {};

TEST_P(ManifestLineKinds, ClassifiesAndReadsValues) {
  const LineCase& c = GetParam();
  ManifestLine line(c.Line);
  EXPECT_EQ(line.Kind, c.Kind);
  EXPECT_EQ(line.Type, c.Type);
  EXPECT_STREQ(line.Name, c.Name);
  EXPECT_STREQ(line.Version, c.Version);
  EXPECT_STREQ(line.Unid, c.Unid);
  EXPECT_EQ(line.Sign, c.Sign);
  EXPECT_EQ(line.UnidMatchRequired, c.UnidMatch);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ManifestLineKinds,
    ::testing::Values(
        LineCase{"", 0, 0, "", "", "", false, false},
        LineCase{"     ", 0, 0, "", "", "", false, false},
        LineCase{"<!x", 0, 0, "", "", "", false, false},
        LineCase{"<!d", 0, 0, "", "", "", false, false},
        LineCase{"<", 10, 0, "", "", "", false, false},
        LineCase{"   <", 10, 0, "", "", "", false, false},
        LineCase{"<?xml version=\"1.0\"?>", 8, 0, "", "", "", false, false},
        LineCase{"<!DOCTYPE manifest>", 8, 0, "", "", "", false, false},
        LineCase{"<!-- a comment -->", 9, 0, "", "", "", false, false},
        LineCase{"  <!--", 9, 0, "", "", "", false, false},
        LineCase{"<DESIGNMANIFEST NAME=\"Sales App\" VERSION=\"1.2b\">", 1, 0, "Sales App", "1.2B", "", false,
                 false},
        LineCase{"<designmanifest name=\"x\">", 1, 0, "x", "", "", false, false},
        LineCase{"<DesignSet NAME=\"Main\">", 2, 0, "Main", "", "", false, false},
        LineCase{"<DESIGNSET>", 2, 0, "", "", "", false, false},
        LineCase{"<DESIGNELEMENT NAME=\"Orders|Ord\" TYPE=\"form\" UNID=\"0123456789abcdef0123456789ABCDEF\">", 3,
                 3, "Orders|Ord", "", "0123456789ABCDEF0123456789ABCDEF", false, false},
        LineCase{"<DESIGNELEMENT NAME=\"A\" SIGN=\"1\" REQUNIDMATCH=\"1\">", 3, 0, "A", "", "", true, true},
        LineCase{"<DESIGNELEMENT NAME=\"A\" SIGN=\"yes\" REQUNIDMATCH=\"true\">", 3, 0, "A", "", "", false,
                 false},
        LineCase{"<DESIGNELEMENT NAME=\"A\" SIGN=\"1\" SIGN=\"0\">", 3, 0, "A", "", "", false, false},
        // The next attribute may follow the closing quote directly; the last of two wins.
        LineCase{"<DESIGNELEMENT NAME=\"A\"TYPE=\"VIEW\"NAME=\"B\">", 3, 2, "B", "", "", false, false},
        LineCase{"<DESIGNELEMENT NAME=\"A&amp;B\" COLOR=\"red\">", 3, 0, "A&amp;B", "", "", false, false},
        LineCase{"<DESIGNELEMENT NAME=\"A\">http://x/a.dxl</DESIGNELEMENT>", 3, 0, "A", "", "", false, false},
        LineCase{"  <DESIGNSET NAME=\"Main\" >", 10, 0, "Main", "", "", false, false},
        LineCase{"<DESIGNSET NAME =\"Main\">", 10, 0, "", "", "", false, false},
        LineCase{"<DESIGNSET NAME= \"Main\">", 10, 0, "", "", "", false, false},
        LineCase{"<DESIGNSET NAME='Main'>", 10, 0, "", "", "", false, false},
        LineCase{"<DESIGNSET NAME=\"Main\"", 10, 0, "Main", "", "", false, false},
        LineCase{"<DESIGNSET NAME=\"Main>", 10, 0, "", "", "", false, false},
        LineCase{"<DESIGNSET NAME=\"Ma>in\">", 10, 0, "", "", "", false, false},
        LineCase{"<DESIGNSETNAME=\"Main\">", 10, 0, "", "", "", false, false},
        LineCase{"< DESIGNSET NAME=\"Main\">", 10, 0, "", "", "", false, false},
        LineCase{"<DESIGNSETS NAME=\"Main\">", 10, 0, "", "", "", false, false},
        LineCase{"<DESIGNSET NAME=\"Main\" TYPE=\"FORMS\">", 10, 0, "Main", "", "", false, false},
        LineCase{"<DESIGNELEMENT NAME=\"A\" TYPE=\"\">", 10, 0, "A", "", "", false, false},
        LineCase{"</DESIGNMANIFEST>", 4, 0, "", "", "", false, false},
        LineCase{"</designset", 5, 0, "", "", "", false, false},
        LineCase{"  </DESIGNSET> trailing text", 5, 0, "", "", "", false, false},
        LineCase{"</DESIGNELEMENT >", 6, 0, "", "", "", false, false},
        LineCase{"</DESIGNSETS>", 10, 0, "", "", "", false, false},
        // Tag names in any letter case, and names one byte off: a byte that
        // differs from a letter in any bit but the case bit is no letter of it.
        LineCase{"<dEsIgNeLeMeNt NAME=\"A\">", 3, 0, "A", "", "", false, false},
        LineCase{"</designelement>", 6, 0, "", "", "", false, false},
        LineCase{"</DesignManifest>", 4, 0, "", "", "", false, false},
        LineCase{"<DESIGNELEMEN\xD4 NAME=\"A\">", 10, 0, "", "", "", false, false},
        LineCase{"<\xC4" "ESIGNELEMENT NAME=\"A\">", 10, 0, "", "", "", false, false},
        LineCase{"</DESIGN\x13" "ET>", 10, 0, "", "", "", false, false},
        LineCase{"</DESIGNMANIFESt", 4, 0, "", "", "", false, false},
        LineCase{"<DESIGN@ANIFEST NAME=\"x\">", 10, 0, "", "", "", false, false},
        LineCase{"</>", 10, 0, "", "", "", false, false}));

TEST(ManifestLineText, KeepsTheLineFromItsFirstNonBlankIncludingTrailingSpaces) {
  ManifestLine line("   http://example.test/a b.dxl  ");
  EXPECT_EQ(line.Kind, LineKind::Text);
  EXPECT_STREQ(line.Text, "http://example.test/a b.dxl  ");
}

TEST(ManifestLineText, AByteOrderMarkMakesATagIntoText) {
  ManifestLine line("\xEF\xBB\xBF<DESIGNMANIFEST NAME=\"x\">");
  EXPECT_EQ(line.Kind, LineKind::Text);
}

TEST(ManifestLineTypes, EveryTypeNameInAnyCaseGivesItsNumber) {
  const char* names[] = {"page",    "view",   "form",         "subform",   "frameset",     "agent",
                         "imageresource", "sharedfield", "sharedaction", "library", "folder", "outline",
                         "dbicon",  "sharedcolumn", "helpabout", "helpusing"};
  for (int32_t type = 1; type <= 16; ++type) {
    std::string lower = names[type - 1];
    std::string capitalised = lower;
    capitalised[0] = static_cast<char>(capitalised[0] - 'a' + 'A');
    std::string upper = lower;
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    for (const std::string& value : {lower, capitalised, upper}) {
      std::string text = "<DESIGNELEMENT NAME=\"A\" TYPE=\"" + value + "\">";
      ManifestLine line(text.c_str());
      EXPECT_EQ(line.Kind, LineKind::ElementOpen) << value;
      EXPECT_EQ(line.Type, type) << value;
    }
  }
}

struct LimitCase {
  const char* Attribute;  // nullptr: a text line
  int Limit;
  const char* What;
};

class ManifestLineLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ManifestLineLimits, AValueAtItsLimitIsKeptAndOneLongerIsRefused) {
  const LimitCase& c = GetParam();
  for (int length : {c.Limit, c.Limit + 1}) {
    std::string value(static_cast<size_t>(length), 'A');
    std::string text = c.Attribute == nullptr ? value : "<DESIGNELEMENT " + std::string(c.Attribute) + "=\"" + value + "\">";
    ManifestLine line(text.c_str());
    if (length == c.Limit) {
      EXPECT_NE(line.Kind, LineKind::PermanentError) << c.What;
      EXPECT_EQ(line.OverlongValue, nullptr);
    } else {
      EXPECT_EQ(line.Kind, LineKind::PermanentError) << c.What;
      ASSERT_NE(line.OverlongValue, nullptr);
      EXPECT_STREQ(line.OverlongValue, c.What);
      EXPECT_EQ(line.OverlongLimit, c.Limit);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Values, ManifestLineLimits,
                         ::testing::Values(LimitCase{"NAME", 59, "NAME value"}, LimitCase{"VERSION", 29, "VERSION value"},
                                           LimitCase{"UNID", 32, "UNID value"}, LimitCase{nullptr, 255, "URL"}));

}  // namespace
