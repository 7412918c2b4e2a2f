// The SHA256 attribute of an element line: what the parser keeps of it, and
// the refusal of a value that is not 64 hexadecimal digits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/DesignManager.h"
#include "design/ElementDigest.h"
#include "design/ManifestLine.h"
#include "tests/unit/design/ManifestTestEnvironment.h"

namespace {

using Lines = std::vector<std::string>;

// Checks how the SHA256 attribute gets from a manifest line to the element kept for it. Some tests
// hand a single tag to ManifestLine and read its Kind, DigestMalformed and Sha256; others pass a
// whole manifest to the manager's ParseManifest and read the first element of the first set. The
// two constants spell one digest in both letter cases, so a test can feed Upper and expect Lower
// back.
const std::string Lower = "5e9aa3fa6e6e2fd37e56c2d28b1f2d7bca07b0f1fdccb9fd7c7edb7cf54bed3b";
const std::string Upper = "5E9AA3FA6E6E2FD37E56C2D28B1F2D7BCA07B0F1FDCCB9FD7C7EDB7CF54BED3B";

struct ValueCase {
  const char* Name;
  std::string Value;
  bool Read;
  std::string Kept;
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a parameter instead
// of the raw bytes of the struct.
void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.Name; }

class DigestValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(DigestValues, AreReadOnlyAs64HexadecimalDigits) {
  const ValueCase& c = GetParam();
  ManifestLine line(("<DESIGNELEMENT NAME=\"Order\" TYPE=\"FORM\" SHA256=\"" + c.Value + "\">").c_str());
  EXPECT_EQ(line.Kind, c.Read ? LineKind::ElementOpen : LineKind::PermanentError);
  EXPECT_EQ(line.DigestMalformed, !c.Read);
  EXPECT_EQ(std::string(line.Sha256), c.Kept);
}

// The refused rows are near misses. Dropping or adding a digit gives 63 or 65 characters, while
// NotHexadecimal and Blanks swap one digit for another character and stay at 64, so a length check
// alone would let them through. The labels become test names and so hold letters and digits
// without blanks.
INSTANTIATE_TEST_SUITE_P(Table, DigestValues,
                         ::testing::Values(ValueCase{"LowerCase", Lower, true, Lower},
                                           ValueCase{"UpperCaseIsKeptInLowerCase", Upper, true, Lower},
                                           ValueCase{"MixedCase", Upper.substr(0, 32) + Lower.substr(32), true, Lower},
                                           ValueCase{"OneDigitShort", Lower.substr(1), false, ""},
                                           ValueCase{"OneDigitOver", Lower + "0", false, ""},
                                           ValueCase{"NotHexadecimal", Lower.substr(1) + "g", false, ""},
                                           ValueCase{"Empty", "", false, ""},
                                           ValueCase{"Blanks", " " + Lower.substr(1), false, ""}),
                         [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.Name); });

TEST(ElementDigest, AnAttributeNameInAnyCaseIsTheSame) {
  ManifestLine line(("<DESIGNELEMENT NAME=\"Order\" sha256=\"" + Upper + "\">").c_str());
  EXPECT_EQ(line.Kind, LineKind::ElementOpen);
  EXPECT_EQ(std::string(line.Sha256), Lower);
}

// The element tag is the third line of the text. ParseManifest is given a bare pointer without a
// length, so the zero bytes at the end have to mark where the text stops.
std::string Manifest(const std::string& attribute) {
  return "<DESIGNMANIFEST NAME=\"Sales\" VERSION=\"1\">\n<DESIGNSET NAME=\"Main\">\n"
         "<DESIGNELEMENT NAME=\"Order\" TYPE=\"FORM\"" +
         attribute + ">\nhttp://example.test/order.dxl\n</DESIGNELEMENT>\n</DESIGNSET>\n</DESIGNMANIFEST>\n" +
         std::string(2, '\0');
}

TEST(ElementDigest, TheParserKeepsTheValueWithTheElement) {
  ManifestTestEnvironment env;
  const std::string text = Manifest(" SHA256=\"" + Upper + "\"");
  int result = -1;
  env.Logged([&] { result = env.Manager().ParseManifest(text.data()); });
  ASSERT_EQ(result, 1);
  EXPECT_EQ(std::string(env.Manager().Manifest()->Sets[0].Elements[0].Sha256), Lower);
}

TEST(ElementDigest, AnElementWithoutAValueHasNone) {
  ManifestTestEnvironment env;
  const std::string text = Manifest("");
  int result = -1;
  env.Logged([&] { result = env.Manager().ParseManifest(text.data()); });
  ASSERT_EQ(result, 1);
  EXPECT_EQ(std::string(env.Manager().Manifest()->Sets[0].Elements[0].Sha256), "");
}

TEST(ElementDigest, AMalformedValueIsAParseErrorOfItsLineWithAMessageOfItsOwn) {
  ManifestTestEnvironment env;
  const std::string text = Manifest(" SHA256=\"" + Lower.substr(2) + "\"");
  int result = -1;
  Lines logged = env.Logged([&] { result = env.Manager().ParseManifest(text.data()); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(logged, (Lines{"KVR5625E: A Design Manifest line holds a SHA256 value that is not 64 hexadecimal digits.",
                           "KVR5508E: The Design Manifest line parser has returned a permanent error."}));
  EXPECT_EQ(env.Manager().LastParsedLine(), 3);
}

}  // namespace
