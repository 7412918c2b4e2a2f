// Outside text in message lines: VisibleText, the one escaping of the
// programs, and the formatted log entry points that write through it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/VisibleText.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"
#include "tests/support/FakePlatform.h"

namespace {

using Lines = std::vector<std::string>;

struct VisibleCase {
  const char* Name;
  std::string Text;
  std::string Shown;
};

TEST(VisibleTextTest, ControlCharactersAndBytesThatAreNotUtf8AreEscaped) {
  const VisibleCase cases[] = {
      {"plain text stays", "Order|Ord 100% d:\\data\\x.dxl", "Order|Ord 100% d:\\data\\x.dxl"},
      {"line ends and tabs", "a\r\nb\tc\nd", "a\\r\\nb\\tc\\nd"},
      {"other C0 controls and DEL", std::string("\x1B]0;x\x07\x7F\x00z", 9), "\\x1B]0;x\\x07\\x7F\\x00z"},
      {"C1 controls as their two bytes",
       "a\xC2\x9B"
       "31mb\xC2\x85",
       "a\\xC2\\x9B31mb\\xC2\\x85"},
      {"UTF-8 beyond C1 stays", "caf\xC3\xA9 \xC2\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xC2\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"stray and cut bytes", "caf\xE9\xFF \xE2\x82", "caf\\xE9\\xFF \\xE2\\x82"},
      {"overlong forms and surrogates", "\xC0\xAF \xE0\x80\xAF \xED\xA0\x80 \xF4\x90\x80\x80",
       "\\xC0\\xAF \\xE0\\x80\\xAF \\xED\\xA0\\x80 \\xF4\\x90\\x80\\x80"},
  };
  for (const VisibleCase& c : cases) {
    EXPECT_EQ(VisibleText(c.Text), c.Shown) << c.Name;
    EXPECT_EQ(VisibleText(c.Shown), c.Shown) << c.Name << ": escaping twice changes nothing";
  }
}

class EscapedLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Environment = std::make_unique<ExecEnvironment>(0, nullptr, &Settings, Fakes.Get());
    Fakes.Lines.Forget();
    ASSERT_EQ(Environment->Initialised, 1);
  }
  void TearDown() override { Environment.reset(); }

  FakePlatform Fakes;
  TestRunSettings Settings;
  std::unique_ptr<ExecEnvironment> Environment;
};

TEST_F(EscapedLinesTest, AFormattedMessageIsOneLineWhateverItQuotes) {
  Settings.LogLevel = LogLevel::Debug;
  const char* forged = "Order\r\nQMB0034I: The database design has been applied to the database.\x1B[2K";
  Fakes.Lines.Forget();
  LogMessageF(Environment.get(), 0, "KVR5568I: Design Element '%s' completed import process.", forged);
  LogVerboseF(Environment.get(), 0, "KVR5545I: Skipping Design Element '%s', already in the repository.", forged);
  LogTraceF(Environment.get(), 24, "KVR5631T: Design element has title '%s'.", forged);
  const std::string shown = "Order\\r\\nQMB0034I: The database design has been applied to the database.\\x1B[2K";
  EXPECT_EQ(Fakes.Lines.Take(), (Lines{"KVR5568I: Design Element '" + shown + "' completed import process.",
                                       "KVR5545I: Skipping Design Element '" + shown + "', already in the repository.",
                                       "KVR5631T: Design element has title '" + shown + "'. (24)"}));
}

}  // namespace
