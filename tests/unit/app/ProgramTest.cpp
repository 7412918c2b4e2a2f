#include "app/Program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/FakePlatform.h"
#include "tests/support/FaultInjectingNotesApi.h"
#include "tests/support/ProgramRun.h"

namespace {

using Lines = std::vector<std::string>;

const char* const Starting = "Quorvane (Tesseld) Version: 2.1.0 Build 59 is starting.";
const char* const Completed = "Quorvane (Tesseld) Version: 2.1.0 Build 59 has completed normally.";
const char* const NotStarted = "QMB0030S: Unable to start program execution.";

// Compared to the letter, spacing included, so an edit of the program's usage text has to be made
// here too.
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

Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  // Parts are appended in the order given, and an empty part adds nothing.
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Name becomes part of the test's name, so it has to be unique within the suite and made of
// letters, digits or underscores.
struct RunCase {
  const char* Name;
  std::vector<std::string> Arguments;
  int ExitCode;
  Lines Expected;
};

class ProgramCommandLineTest : public ::testing::TestWithParam<RunCase> {
 protected:
  FakePlatform Fakes;
};

TEST_P(ProgramCommandLineTest, RunEndsWithTheseLinesAndExitCode) {
  ProgramRunResult result = RunProgramInChild(GetParam().Arguments, Fakes.Get());
  EXPECT_EQ(result.Lines, GetParam().Expected);
  EXPECT_EQ(result.ExitCode, GetParam().ExitCode);
}

// An argument that is exactly "-?" gives the usage text and exit code 0, even after three valid
// arguments. "-?x" isn't such a request and ends like a run without arguments, with 16. An empty
// database name is refused without the usage text. The overlong URL has 9 + 250 = 259 characters,
// over the limit of 255, and is reported as argument 3, counted from 1.
INSTANTIATE_TEST_SUITE_P(
    Runs, ProgramCommandLineTest,
    ::testing::Values(
        RunCase{"UsageAlone", {"-?"}, 0, Concat({{Starting}, Usage})},
        RunCase{"NoArguments",
                {},
                16,
                Concat({{Starting, "QMB0050E: Control database name is missing."}, Usage, {NotStarted}})},
        RunCase{"UsageWithMore",
                {"-?x"},
                16,
                Concat({{Starting, "QMB0050E: Control database name is missing."}, Usage, {NotStarted}})},
        RunCase{"UsageAfterPositional",
                {"Local", "a.nsf", "http://h/m", "-?"},
                0,
                Concat({{Starting}, Usage})},
        RunCase{"EmptyDatabaseName",
                {"Local", "", "http://h/m"},
                16,
                {Starting, "QMB0042E: The target database name is empty.", NotStarted}},
        RunCase{"OverlongArgument",
                {"Local", "a.nsf", "http://h/" + std::string(250, 'm')},
                16,
                {Starting, "QMB0041E: Argument 3 is longer than 255 characters.", NotStarted}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.Name); });

class ProgramRuntimeTest : public ::testing::Test {
 protected:
  ProgramRunResult Run() {
    return RunProgramInChild({"Local", "a.nsf", "http://h/m"}, Platform{&Faults, nullptr, &Fakes.System, nullptr});
  }

  FakePlatform Fakes;
  // Holds the address of Fakes.Notes, so it has to be declared after Fakes: members are built in
  // order of declaration and destroyed in reverse.
  FaultInjectingNotesApi Faults{&Fakes.Notes};
};

TEST_F(ProgramRuntimeTest, UserNameThatCannotBeReadEndsWithExitCode16) {
  // Fails the first user name call. In the expected status line the low byte of the code is the
  // offset in the package, so 0x0107 becomes PKG_OS+7.
  Faults.FailCall(NotesOp::UserName, 1, 0x0107);
  ProgramRunResult result = Run();
  EXPECT_EQ(result.Lines, (Lines{Starting, "KVR0020E: Unable to determine the current user name.",
                                 "API ERROR: LCL (0x0107 - PKG_OS+7), means: Error text of 0x0107", NotStarted}));
  EXPECT_EQ(result.ExitCode, 16);
}

TEST_F(ProgramRuntimeTest, RuntimeThatDoesNotStartEndsWithExitCode16) {
  Faults.FailCall(NotesOp::RuntimeStart, 1, 0x0102);
  ProgramRunResult result = Run();
  EXPECT_EQ(result.Lines, (Lines{Starting, "KVR0006S: Unable to start the Notes runtime.",
                                 "API ERROR: LCL (0x0102 - PKG_OS+2), means: Error text of 0x0102", NotStarted}));
  EXPECT_EQ(result.ExitCode, 16);
}

// A manifest source of no known kind fails the design phase without any HTTP:
// every line of the run but the first two and the runtime's termination goes
// to the server console.
TEST_F(ProgramRuntimeTest, ServerIdentityLeavesTheBannersOnStandardOutput) {
  // Has to be set before the run. With the other lines gone to the console, the exit code is the
  // one sign of the failure that this test can see.
  Fakes.Notes.Settings["ServerKeyFileName"] = "server.id";
  ProgramRunResult result = RunProgramInChild({"Local", "a.nsf", "nowhere", "-V"}, Fakes.Get());
  EXPECT_EQ(result.Lines, (Lines{Starting, "QMB0053I: Logging level is set to Verbose.",
                                 "KVR0002I: Notes runtime has been terminated."}));
  EXPECT_EQ(result.ExitCode, 16);
}

}  // namespace
