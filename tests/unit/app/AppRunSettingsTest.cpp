#include "app/AppRunSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/KeptLines.h"

namespace {

using Lines = std::vector<std::string>;

// Compared line by line with the program's output, so a change to the usage text has to be made
// here too, to the letter.
const Lines Usage = {
    "Usage:",
    "Tesseld TargetServer TargetDbName ManifestURL [-V|T|D][-U]",
    "  TargetServer - Name of the server on which to create the database | 'Local'.",
    "  TargetDbName - Name database to create (relative to the notes data directory).",
    "  ManifestURL - URL of the Design Manifest for this database.",
    "  [-V]|[-T]|[-D] - Optional switch - Set logging level to Verbose, Trace or Debug.",
    "  [-U] - Optional switch Update the design of an existing database.",
    "  [-S] - Optional switch Sign the ndesign elements.",
    "  [-Z:nnn] - Optional switch set traps in the mainline code.",
};

Lines Join(Lines first, const Lines& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The order of the fields matters, because outcomes are filled by position: {0, 1, 20, 0, 0, 1, 0,
// 0} in the UsageAlone row means Proceed 0, Valid 1, LogLevel 20, CreateDatabase 1 and the rest 0.
struct Outcome {
  int32_t Proceed, Valid, LogLevel, TraceFilter, TrapMask, CreateDatabase, UpdateDesign, SignElements;
};

struct SettingsCase {
  // Becomes the end of the test's name, so it must be unique in the table and a valid part of an
  // identifier.
  const char* Name;
  std::vector<std::string> Arguments;
  Lines Printed;
  Outcome Expected;
};

// A creating run at log level 20; in the rows below -V makes that 30, -T 40 and -D 50.
constexpr Outcome Default = {1, 1, 20, 0, 0, 1, 0, 0};

// Works on its own copy, so the base outcome stays as it is. The change is a plain function
// pointer, so the lambdas passed in cannot capture anything.
Outcome With(Outcome outcome, void (*change)(Outcome&)) {
  change(outcome);
  return outcome;
}

// The first switch is argument 4, which is why the overlong second switch is reported as argument
// 5.
std::vector<std::string> Positional(std::vector<std::string> switches) {
  std::vector<std::string> arguments = {"Local", "apps/crm.nsf", "http://host/manifest.txt"};
  arguments.insert(arguments.end(), switches.begin(), switches.end());
  return arguments;
}

class AppRunSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(AppRunSettingsTest, CommandLineGivesTheseSettingsAndLines) {
  std::vector<std::string> copies = {"tesseld"};
  copies.insert(copies.end(), GetParam().Arguments.begin(), GetParam().Arguments.end());
  std::vector<char*> argv;
  for (std::string& text : copies) argv.push_back(text.data());
  argv.push_back(nullptr);

  KeptLines lines;
  AppRunSettings settings(static_cast<int>(copies.size()), argv.data(), lines);
  EXPECT_EQ(lines.Take(), GetParam().Printed);
  const Outcome& expected = GetParam().Expected;
  EXPECT_EQ(settings.Proceed, expected.Proceed);
  EXPECT_EQ(settings.Valid, expected.Valid);
  if (!expected.Valid) return;
  EXPECT_EQ(settings.LogLevel, expected.LogLevel);
  EXPECT_EQ(settings.TraceFilter, expected.TraceFilter);
  EXPECT_EQ(settings.TrapMask, expected.TrapMask);
  EXPECT_EQ(settings.CreateDatabase, expected.CreateDatabase);
  EXPECT_EQ(settings.UpdateDesign, expected.UpdateDesign);
  EXPECT_EQ(settings.SignElements, expected.SignElements);
  EXPECT_EQ(settings.ReuseExistingDatabase, 0);
}

const Outcome Invalid = {1, 0, 0, 0, 0, 0, 0, 0};

// An argument of 255 characters passes and one of 256 is refused: "-Z:" with 253 digits makes 256,
// and its row expects no logging level line although -V came earlier. Trap numbers are read up to
// the first character that does not fit, so " -2x" gives -2 and "abc" gives 0. Of several level
// switches the last one wins, and only its line is printed.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, AppRunSettingsTest,
    ::testing::Values(
        SettingsCase{"NoArguments", {}, Join({"QMB0050E: Control database name is missing."}, Usage), Invalid},
        SettingsCase{"UsageAlone", {"-?"}, Usage, {0, 1, 20, 0, 0, 1, 0, 0}},
        SettingsCase{"UsageWithMore", {"-?x"}, Join({"QMB0050E: Control database name is missing."}, Usage),
                     Invalid},
        SettingsCase{"SlashQuestion", {"/?"}, Join({"QMB0050E: Control database name is missing."}, Usage),
                     Invalid},
        SettingsCase{"TwoArguments", {"Local", "a.nsf"},
                     Join({"QMB0050E: Control database name is missing."}, Usage), Invalid},
        SettingsCase{"SwitchBeforePositional", {"-V", "Local", "a.nsf", "http://h/m"},
                     Join({"QMB0050E: Control database name is missing."}, Usage), Invalid},
        SettingsCase{"ThreePositional", Positional({}), {}, Default},
        SettingsCase{"Verbose", Positional({"-V"}), {"QMB0053I: Logging level is set to Verbose."},
                     With(Default, [](Outcome& o) { o.LogLevel = 30; })},
        SettingsCase{"UpdateAtNormal", Positional({"-U"}), {}, With(Default, [](Outcome& o) {
                       // At the normal level the switch prints nothing; the QMB0054I line is
                       // expected in the next row, where the level is Verbose.
                       o.CreateDatabase = 0;
                       o.UpdateDesign = 1;
                     })},
        SettingsCase{"UpdateAndVerbose", Positional({"-u", "-Verbose"}),
                     {"QMB0053I: Logging level is set to Verbose.",
                      "QMB0054I: This run will attempt to update the design of an existing database."},
                     With(Default, [](Outcome& o) {
                       // The level line comes first although -u is typed first, so the output does
                       // not follow the order of the arguments.
                       o.LogLevel = 30;
                       o.CreateDatabase = 0;
                       o.UpdateDesign = 1;
                     })},
        SettingsCase{"Trace", Positional({"-T"}), {"QMB0053I: Logging level is set to Trace."},
                     With(Default, [](Outcome& o) { o.LogLevel = 40; })},
        SettingsCase{"TraceFilter", Positional({"-T:7"}), {"QMB0053I: Logging level is set to Trace."},
                     With(Default, [](Outcome& o) {
                       // The number after the colon becomes the filter; "-Tx" in the next row
                       // still sets the level but leaves the filter at 0.
                       o.LogLevel = 40;
                       o.TraceFilter = 7;
                     })},
        SettingsCase{"TraceWithoutColon", Positional({"-Tx"}), {"QMB0053I: Logging level is set to Trace."},
                     With(Default, [](Outcome& o) { o.LogLevel = 40; })},
        SettingsCase{"DebugThenVerbose", Positional({"-D", "-V"}), {"QMB0053I: Logging level is set to Verbose."},
                     With(Default, [](Outcome& o) { o.LogLevel = 30; })},
        SettingsCase{"VerboseThenDebug", Positional({"-v", "-d"}), {"QMB0053I: Logging level is set to Debug."},
                     With(Default, [](Outcome& o) { o.LogLevel = 50; })},
        SettingsCase{"TrapWithoutColon", Positional({"-Z"}), {"QMB0052E: Inavlid switch '-Z' has been ignored."},
                     Default},
        SettingsCase{"TrapOne", Positional({"-Z:1"}), {}, With(Default, [](Outcome& o) { o.TrapMask = 1; })},
        SettingsCase{"TrapThree", Positional({"-z:3"}), {}, With(Default, [](Outcome& o) { o.TrapMask = 3; })},
        SettingsCase{"TrapNotANumber", Positional({"-Z:abc"}), {}, Default},
        SettingsCase{"TrapSignedWithBlanks", Positional({"-Z: -2x"}), {},
                     With(Default, [](Outcome& o) { o.TrapMask = -2; })},
        SettingsCase{"Sign", Positional({"-S"}), {}, With(Default, [](Outcome& o) { o.SignElements = 1; })},
        SettingsCase{"UnknownSwitch", Positional({"-q"}), {"QMB0052E: Inavlid switch '-q' has been ignored."},
                     Default},
        SettingsCase{"BareDash", Positional({"-"}), {"QMB0052E: Inavlid switch '-' has been ignored."}, Default},
        SettingsCase{"StrayParameter", Positional({"extra"}), {"QMB0051E: Inavlid parameter 'extra' has been ignored."},
                     Default},
        SettingsCase{"RuntimeArgument", Positional({"=x"}), {}, Default},
        SettingsCase{"UsageStopsTheSwitches", Positional({"-V", "-?", "-D"}),
                     Join(Usage, {"QMB0053I: Logging level is set to Verbose."}),
                     With(Default, [](Outcome& o) {
                       // The -V before -? counts and the -D after it does not, so the level is 30
                       // and not 50. The usage precedes the level line, which is therefore printed
                       // only once the switches have been read.
                       o.Proceed = 0;
                       o.LogLevel = 30;
                     })},
        SettingsCase{"EmptyDatabaseName", {"Local", "", "http://h/m"}, {"QMB0042E: The target database name is empty."},
                     Invalid},
        SettingsCase{"EmptyServerIsLocal", {"", "a.nsf", "http://h/m"}, {}, Default},
        SettingsCase{"OverlongArgument", {"Local", std::string(256, 'a'), "http://h/m"},
                     {"QMB0041E: Argument 2 is longer than 255 characters."}, Invalid},
        SettingsCase{"OverlongSwitch", Positional({"-V", "-Z:" + std::string(253, '1')}),
                     {"QMB0041E: Argument 5 is longer than 255 characters."}, Invalid},
        SettingsCase{"LongestArgument", {"Local", std::string(255, 'a'), "http://h/m"}, {}, Default}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.Name); });

TEST(AppRunSettingsFieldsTest, PositionalArgumentsAreKeptAsTyped) {
  std::string server = "CN=Srv/O=Org", database = "apps\\crm.nsf", url = "http://host/m%20.txt";
  char* argv[] = {const_cast<char*>("tesseld"), server.data(), database.data(), url.data(), nullptr};
  DroppedLines lines;
  AppRunSettings settings(4, argv, lines);
  EXPECT_STREQ(settings.TargetServer, "CN=Srv/O=Org");
  EXPECT_STREQ(settings.TargetDbName, "apps\\crm.nsf");
  EXPECT_STREQ(settings.ManifestURL, "http://host/m%20.txt");
}

}  // namespace
