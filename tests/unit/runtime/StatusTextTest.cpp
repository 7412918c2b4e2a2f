/*
 * Checks the text the program prints for status codes and for platform errors. Package names are
 * tested directly against the error package table, while the two full message lines go through an
 * ExecEnvironment built on fake platform services and default settings. Message texts for the
 * platform come from a map in the fake, so a test fills in what it needs before it formats. Every
 * expected string is compared whole, punctuation and line ends included.
 */
#include "runtime/StatusText.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/ExecEnvironment.h"
#include "tests/support/FakePlatform.h"

namespace {

struct PackageCase {
  NotesStatus Status;
  const char* Expected;
};

class PackageNameTest : public ::testing::TestWithParam<PackageCase> {};

// The number after the plus sign is the distance from the package's base: 0x10A0 lies 0x20 above
// 0x1080 and gives PKG_NEM_ERR+32. Cases sit on both sides of a boundary, such as 0x107F and
// 0x1080. 0xC203 gives the same result as 0x0203, so the top two bits take no part.
TEST_P(PackageNameTest, CodeFallsInThePackageWhoseRangeHoldsIt) {
  char out[40];
  FormatPackageName(GetParam().Status, GetErrorPackageTable(), out);
  EXPECT_STREQ(out, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Packages, PackageNameTest,
    ::testing::Values(PackageCase{0x0000, "PKG_MAIN+0"}, PackageCase{0x0203, "PKG_NSF+3"},
                      PackageCase{0x0200, "PKG_NSF+0"}, PackageCase{0x01FF, "PKG_OS+255"},
                      PackageCase{0x3FFF, "PKG_EDIT_ERR3+255"}, PackageCase{0x10A0, "PKG_NEM_ERR+32"},
                      PackageCase{0x1080, "PKG_NEM_ERR+0"}, PackageCase{0x10FF, "PKG_NEM_ERR+127"},
                      PackageCase{0x1070, "PKG_NSF5+0"}, PackageCase{0x107F, "PKG_NSF5+15"},
                      PackageCase{0x1100, "PKG_ROUTER+0"}, PackageCase{0x3AC8, "PKG_POP3+0"},
                      PackageCase{0x3ADB, "PKG_POP3+19"}, PackageCase{0x3ADF, "PKG_MAILMISC+3"},
                      PackageCase{0x3AE0, "PKG_SMTP+0"}, PackageCase{0xC203, "PKG_NSF+3"},
                      PackageCase{0x2100, "PKG_NATIVE_OS+0"}, PackageCase{0x28FF, "PKG_NATIVE_OS+2047"}));

TEST(ErrorPackageTableTest, RowsAscendAndEndWithTheInvalidRow) {
  const ErrorPackageTable* table = GetErrorPackageTable();
  ASSERT_EQ(table->Count, 148);
  for (int i = 1; i < table->Count; ++i) EXPECT_LT(table->Rows[i - 1].Base, table->Rows[i].Base) << i;
  // The closing row lies one above 0x3FFF, the highest code that fourteen bits can hold, so even
  // the last real package has a row after it.
  EXPECT_EQ(table->Rows[table->Count - 1].Base, 0x4000);
  EXPECT_STREQ(table->Rows[table->Count - 1].Name, "Invalid");
}

class StatusLineTest : public ::testing::Test {
 protected:
  FakePlatform Fakes;
  TestRunSettings Settings;
};

TEST_F(StatusLineTest, OriginCodePackageAndExplanation) {
  ExecEnvironment environment(0, nullptr, &Settings, Fakes.Get());
  char out[512];
  // 0x4000 marks the origin as RMT, and 0x8000 below still reads LCL. Neither bit shows in the
  // printed code or in the explanation.
  FormatStatusText(0x4103, &environment, out);
  EXPECT_STREQ(out, "API ERROR: RMT (0x0103 - PKG_OS+3), means: Error text of 0x0103");
  FormatStatusText(0x8103, &environment, out);
  EXPECT_STREQ(out, "API ERROR: LCL (0x0103 - PKG_OS+3), means: Error text of 0x0103");
  FormatStatusText(0, &environment, out);
  EXPECT_STREQ(out, "API ERROR: LCL (0x0000 - PKG_MAIN+0), means: ");
}

struct PlatformCase {
  uint32_t Code;
  const char* Expected;
};

class PlatformErrorTest : public StatusLineTest, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(PlatformErrorTest, CodeHasAtLeastFourDigitsAndTheTextStaysAsItIs) {
  // The texts keep their own CR LF, so the closing full stop lands after the line end.
  Fakes.System.Messages[5] = "Access is denied.\r\n";
  Fakes.System.Messages[12002] = "The operation timed out\r\n";
  Fakes.System.Messages[317] = "The system cannot find message text.\r\n";
  ExecEnvironment environment(0, nullptr, &Settings, Fakes.Get());
  char out[512];
  FormatPlatformError(&environment, GetParam().Code, out);
  EXPECT_STREQ(out, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, PlatformErrorTest,
    ::testing::Values(PlatformCase{5, "KVR0022E: Platform API Error: 0x0005 - Access is denied.\r\n."},
                      PlatformCase{12002, "KVR0022E: Platform API Error: 0x2EE2 - The operation timed out\r\n."},
                      // No text for the code: the text of the lookup's own failure.
                      PlatformCase{0x12345, "KVR0022E: Platform API Error: 0x12345 - The system cannot find "
                                            "message text.\r\n."}));

// The fake holds no messages here, neither for 87 (0x0057) nor for a failed lookup, yet the line
// keeps its frame.
TEST_F(StatusLineTest, PlatformErrorWithoutAnyTextHasAnEmptyTextPart) {
  ExecEnvironment environment(0, nullptr, &Settings, Fakes.Get());
  char out[512];
  FormatPlatformError(&environment, 87, out);
  EXPECT_STREQ(out, "KVR0022E: Platform API Error: 0x0057 - .");
}

}  // namespace
