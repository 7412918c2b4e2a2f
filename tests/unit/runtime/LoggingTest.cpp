#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"
#include "tests/support/FakePlatform.h"

namespace {

using Lines = std::vector<std::string>;

class LoggingTest : public ::testing::Test {
 protected:
  // The environment is built at level 20 so that its own start writes nothing.
  void SetUp() override {
    Environment = std::make_unique<ExecEnvironment>(0, nullptr, &Settings, Fakes.Get());
    Fakes.Lines.Forget();
    ASSERT_EQ(Environment->Initialised, 1);
  }
  void TearDown() override { Environment.reset(); }
  ExecEnvironment* Env() { return Environment.get(); }

  FakePlatform Fakes;
  TestRunSettings Settings;
  std::unique_ptr<ExecEnvironment> Environment;
};

TEST_F(LoggingTest, PercentSignsAreBlankedInTheCallersBuffer) {
  char text[512] = "KVR7001I: Loading http://host/a%20b%zz.";
  Fakes.Lines.Forget();
  EXPECT_EQ(Env()->LogMessage(text), 1);
  EXPECT_STREQ(text, "KVR7001I: Loading http://host/a 20b zz.");
  EXPECT_EQ(Fakes.Lines.Take(), Lines{"KVR7001I: Loading http://host/a 20b zz."});
}

TEST_F(LoggingTest, OverlongTextIsCutAfter512Characters) {
  std::string text(600, 'x');
  Fakes.Lines.Forget();
  Env()->LogMessage(text.data());
  EXPECT_EQ(std::strlen(text.c_str()), 512u);
  EXPECT_EQ(Fakes.Lines.Take(), Lines{std::string(512, 'x')});
}

// One level and filter pair with the lines expected from the fixed series of calls in the test
// below.
struct LevelCase {
  int32_t Level;
  int32_t Filter;
  Lines Expected;
};

class LoggingLevelTest : public LoggingTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LoggingLevelTest, WritesWhatTheLevelAndFilterLetThrough) {
  Settings.LogLevel = GetParam().Level;
  Settings.TraceFilter = GetParam().Filter;
  Fakes.Lines.Forget();
  char message[] = "KVR0001I: message.";
  char verbose[] = "KVR0002I: verbose.";
  Env()->LogMessage(message);
  LogVerbose(Env(), verbose);
  LogTrace(Env(), "KVR0003T: runtime trace.", 1);
  LogTrace(Env(), "KVR7004T: resource trace.", 20);
  LogVerboseF(Env(), 0, "KVR0005I: verbose %i.", 5);
  LogTraceF(Env(), 24, "KVR5506T: design %s.", "trace");
  EXPECT_EQ(Fakes.Lines.Take(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LoggingLevelTest,
    ::testing::Values(
        LevelCase{20, 0, {"KVR0001I: message."}},
        LevelCase{30, 0, {"KVR0001I: message.", "KVR0002I: verbose.", "KVR0005I: verbose 5."}},
        LevelCase{40,
                  0,
                  {"KVR0001I: message.", "KVR0002I: verbose.", "KVR0003T: runtime trace. (1)",
                   "KVR7004T: resource trace. (20)", "KVR0005I: verbose 5.", "KVR5506T: design trace. (24)"}},
        LevelCase{50,
                  0,
                  {"KVR0001I: message.", "KVR0002I: verbose.", "KVR0003T: runtime trace. (1)",
                   "KVR7004T: resource trace. (20)", "KVR0005I: verbose 5.", "KVR5506T: design trace. (24)"}},
        LevelCase{
            40,
            20,
            {"KVR0001I: message.", "KVR0002I: verbose.", "KVR7004T: resource trace. (20)", "KVR0005I: verbose 5."}},
        // Only exactly Trace and Debug trace: a level between them does not.
        LevelCase{45, 0, {"KVR0001I: message.", "KVR0002I: verbose.", "KVR0005I: verbose 5."}}));

TEST_F(LoggingTest, FormattedMessageIsScrubbedToo) {
  Fakes.Lines.Forget();
  LogMessageF(Env(), 0, "KVR7010E: Unable to load '%s'.", "http://h/%41");
  EXPECT_EQ(Fakes.Lines.Take(), Lines{"KVR7010E: Unable to load 'http://h/ 41'."});
}

std::string Frame(const char* edge, int32_t length, const void* data) {
  char line[512];
  std::snprintf(line, sizeof line,
                "+---- %s of Dump: Summary Buffer -------------- %i (0x%.4x) bytes @%p --------------", edge, length,
                static_cast<unsigned>(length), data);
  std::string text = line;
  // Short frame lines are filled with dashes to 75 characters; longer ones are left as they are.
  if (text.size() < 75) text.append(75 - text.size(), '-');
  return text;
}

TEST_F(LoggingTest, EmptyDumpIsHeaderAndFooter) {
  unsigned char data[1] = {0};
  Fakes.Lines.Forget();
  LogHexDump(Env(), data, 0, 0);
  EXPECT_EQ(Fakes.Lines.Take(), (Lines{Frame("Start", 0, data), Frame("End", 0, data)}));
}

TEST_F(LoggingTest, DumpRowsShowHexAndPrintableCharacters) {
  unsigned char data[20];
  for (int i = 0; i < 16; ++i) data[i] = static_cast<unsigned char>(i);
  std::memcpy(data + 16, " A~\x7f", 4);
  Fakes.Lines.Forget();
  LogHexDump(Env(), data, 20, 0);
  EXPECT_EQ(
      Fakes.Lines.Take(),
      (Lines{Frame("Start", 20, data), "0000: 00 01 02 03 04 05 06 07   08 09 0A 0B 0C 0D 0E 0F  :........ ........",
             "0010: 20 41 7E 7F 00 00 00 00   00 00 00 00 00 00 00 00  :.A~..... ........", Frame("End", 20, data)}));
}

}  // namespace
