// Whole runs of the program on the embedded engine, each in a data directory of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "tests/support/FakeSystemApi.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDataDir.h"

namespace {

using Lines = std::vector<std::string>;

// These texts are compared whole, so a change to the program's version or build number has to be
// repeated here and in the other program tests.
const char* const Starting = "Quorvane (Tesseld) Version: 2.1.0 Build 59 is starting.";
const char* const Completed = "Quorvane (Tesseld) Version: 2.1.0 Build 59 has completed normally.";
const char* const NotStarted = "QMB0030S: Unable to start program execution.";

// A design of one form, published as files beside the data directory.
class ProgramEngineTest : public ::testing::Test {
 protected:
  // The published design is one set with one element, which is where "1 sets and 1 elements" in
  // the expected lines comes from. Both streams are temporaries that close at the end of their
  // statement, so the files are complete before a test starts a run.
  void SetUp() override {
    System.ProgramFunctions = true;
    std::ofstream(DataDir.Path() + "/form.dxl") << "<form name='Main' alias='MainAlias'>"
                                                   "<item name='Body'><text>hello</text></item></form>\n";
    std::ofstream(DataDir.Path() + "/manifest.txt")
        << "<DESIGNMANIFEST NAME=\"Demo\" VERSION=\"1.0a\">\n<DESIGNSET NAME=\"Core\">\n"
           "<DESIGNELEMENT NAME=\"Main\" TYPE=\"FORM\">\nfile://" << DataDir.Path()
        << "/form.dxl\n</DESIGNELEMENT>\n</DESIGNSET>\n</DESIGNMANIFEST>\n";
  }

  // The path belongs to this test's own directory and can't be written as a literal. The argument
  // of a run and its expected loading line both take it from here, so they agree.
  std::string Manifest() const { return "file://" + DataDir.Path() + "/manifest.txt"; }
  std::string LoadingLine() const {
    return "KVR5506I: Design Manager is loading the manifest (" + Manifest() + ").";
  }

  ProgramRunResult Run(std::vector<std::string> arguments) {
    if (arguments.size() >= 3 && arguments[2] == "manifest") arguments[2] = Manifest();
    return RunProgramInChild(arguments, Platform{&Notes, nullptr, &System, nullptr});
  }
  // The version text of a local open of the database, as the engine reports it.
  std::string VersionText(const char* path) {
    Engine engine;
    engine.RuntimeStart(0, nullptr);
    DbHandle db = 0;
    EXPECT_EQ(engine.DbOpen(path, &db), 0);
    VersionRecord version = {};
    uint16_t build = 0;
    if (engine.DbVersionRecord(db, &version) != 0) version = VersionRecord{};
    if (engine.DbBuildNumber(db, &build) != 0) build = 0;
    engine.DbClose(db);
    engine.RuntimeTerminate();
    auto fixPack = [](uint32_t field) { return field > 128 ? 0u : field; };
    char text[256];
    std::snprintf(text, sizeof text, "R%u.%u.%u FP:%u HF:%u Build:%u", version.Field[0], version.Field[1],
                  version.Field[2], fixPack(version.Field[3]) + fixPack(version.Field[6]), version.Field[4],
                  static_cast<unsigned>(build));
    return text;
  }

  // Members are built in this order and destroyed in reverse, so the directory is there before the
  // engine and outlasts it.
  TempDataDir DataDir;
  Engine Notes;
  FakeSystemApi System;
};

// The warning KVR5611W appears because the new database has no 'Main' yet. The update run further
// down finds the form and expects the same lines without it. No logging switch is given, so no
// QMB0053I line follows the banner.
TEST_F(ProgramEngineTest, RunAtNormalLevelBuildsTheDesign) {
  ProgramRunResult result = Run({"Local", "apps/crm.nsf", "manifest"});
  EXPECT_EQ(result.Lines,
            (Lines{Starting, "KVR5556I: Current Domino build number is 400.", LoadingLine(),
                   "KVR5517I: The Design Manifest has been loaded with 1 sets and 1 elements.",
                   "QMB0033I: Loading database design elements from the Internet, please wait.....",
                   "KVR5611W: Design element 'Main' was not found using design collection search of 1 docs.",
                   "KVR5568I: Design Element 'Main' completed import process.",
                   "QMB0034I: The database design has been applied to the database.",
                   "KVR5544I: Design Manager completed, 1 Design Sets were applied, 1 Design Elements were added "
                   "and 0 were skipped.",
                   "QMB0039I: The database 'apps/crm.nsf' has been built on 'Local'.", Completed}));
  EXPECT_EQ(result.ExitCode, 0);
}

// The runtime's own lines (KVR0001 to KVR0249) of a run, in order: the
// design phase in between logs in its own ranges.
Lines RuntimeLines(const Lines& lines) {
  Lines runtime;
  // A search limited to position 0 finds the prefix only at the start of a line, so "KVR0" inside
  // a message doesn't count. KVR0035I is kept, while KVR5556I and QMB0039I are dropped.
  for (const auto& line : lines)
    if (line.rfind("KVR0", 0) == 0) runtime.push_back(line);
  return runtime;
}

TEST_F(ProgramEngineTest, RunAtTraceLevelLogsTheLifecycleInOrder) {
  // The empty server name is why the creation line below ends in "on ''".
  ProgramRunResult result = Run({"", "apps/crm.nsf", "manifest", "-T:1"});
  // Built after the run, because reading the version opens the database that the run has just
  // created. The line is expected twice, as the run reports two opens.
  std::string open = "KVR0075I: Local open on 'Test User/Example'  " + VersionText("apps/crm.nsf") + " took 0 ms.";
  // Stops the test here if there are too few lines, so that the indexes and back() below stay in
  // range.
  ASSERT_GE(result.Lines.size(), 3u);
  EXPECT_EQ(result.Lines[0], Starting);
  EXPECT_EQ(result.Lines[1], "QMB0053I: Logging level is set to Trace.");
  EXPECT_EQ(result.Lines.back(), Completed);
  // Order matters here: the repository closes before the runtime terminates, and the shutdown line
  // KVR0071T is expected both before the close and after the termination. Leaving out the other
  // lines keeps this test independent of what the design phase logs.
  EXPECT_EQ(RuntimeLines(result.Lines),
            (Lines{"KVR0062T: The Notes/Domino runtime environment has been initialised. (1)",
                   "KVR0001I: Notes runtime has been initialised.",
                   "KVR0067T: The runtime user name has been determined as 'Test User/Example'. (1)",
                   "KVR0035I: Database 'apps/crm.nsf' has been created on ''.",
                   "KVR0015I: Database/Directory 'apps/crm.nsf' has been successfully opened.",
                   open,
                   "KVR0015I: Database/Directory 'apps/crm.nsf' has been successfully opened.",
                   open,
                   "KVR0068T: The repository database has been opened/created. (1)",
                   "KVR0069T: The runtime logger has been initialised. (1)",
                   "KVR0017I: The execution environment has been fully initialised.",
                   "KVR0070T: The KV runtime has been fully initialised. (1)",
                   "KVR0071T: Commencing shutdown of the runtime environment. (1)",
                   "KVR0004I: The repository database has been closed.",
                   "KVR0002I: Notes runtime has been terminated.",
                   "KVR0071T: Commencing shutdown of the runtime environment. (1)"}));
  EXPECT_EQ(result.ExitCode, 0);
}

TEST_F(ProgramEngineTest, SecondRunAgainstTheSameTargetIsRefused) {
  // The first run has to succeed, or the second could be refused for some other reason than the
  // existing database.
  ASSERT_EQ(Run({"Local", "apps/crm.nsf", "manifest"}).ExitCode, 0);
  ProgramRunResult result = Run({"Local", "apps/crm.nsf", "manifest"});
  // This refusal carries no API ERROR line, unlike the failures checked by ExpectFailedRun, so
  // four lines are expected and not five.
  EXPECT_EQ(result.Lines, (Lines{Starting, "KVR0033E: Unable to create the requested database, it already exists.",
                                 "KVR0003S: Unable to open the repository database.", NotStarted}));
  EXPECT_EQ(result.ExitCode, 16);
}

TEST_F(ProgramEngineTest, UpdateRunAfterACreatingRunOpensTheTarget) {
  ASSERT_EQ(Run({"Local", "apps/crm.nsf", "manifest"}).ExitCode, 0);
  // The arguments are those of the refused second run above plus -U, so the switch alone turns the
  // existing database from an error into the target.
  ProgramRunResult result = Run({"Local", "apps/crm.nsf", "manifest", "-U"});
  // The form is replaced, and the title is left as the first run set it.
  EXPECT_EQ(result.Lines,
            (Lines{Starting, "KVR5556I: Current Domino build number is 400.", LoadingLine(),
                   "KVR5517I: The Design Manifest has been loaded with 1 sets and 1 elements.",
                   "QMB0033I: Loading database design elements from the Internet, please wait.....",
                   "KVR5568I: Design Element 'Main' completed import process.",
                   "QMB0034I: The database design has been applied to the database.",
                   "KVR5544I: Design Manager completed, 1 Design Sets were applied, 1 Design Elements were added "
                   "and 0 were skipped.",
                   "QMB0039I: The database 'apps/crm.nsf' has been built on 'Local'.", Completed}));
  EXPECT_EQ(result.ExitCode, 0);
}

// The lines of a failed run whose status line is checked by its start only:
// the explanation is the engine's own.
void ExpectFailedRun(const ProgramRunResult& result, const std::string& failure, const std::string& statusStart) {
  // An ASSERT leaves only this function, not the test that called it. It protects the fixed
  // indexes 0 to 4 below.
  ASSERT_EQ(result.Lines.size(), 5u);
  EXPECT_EQ(result.Lines[0], Starting);
  EXPECT_EQ(result.Lines[1], failure);
  // Only the start is compared, because the status code and its explanation may differ; the whole
  // line is printed on a mismatch.
  EXPECT_EQ(result.Lines[2].rfind(statusStart, 0), 0u) << result.Lines[2];
  EXPECT_EQ(result.Lines[3], "KVR0003S: Unable to open the repository database.");
  EXPECT_EQ(result.Lines[4], NotStarted);
  EXPECT_EQ(result.ExitCode, 16);
}

// With -U a missing database is a failure to open (KVR0014E); it isn't created instead.
TEST_F(ProgramEngineTest, UpdateRunOnAMissingTargetEndsWithExitCode16) {
  ExpectFailedRun(Run({"Local", "apps/none.nsf", "manifest", "-U"}),
                  "KVR0014E: Unable to open database 'apps/none.nsf'.", "API ERROR: LCL (0x");
}

TEST_F(ProgramEngineTest, TargetOutsideTheDataDirectoryIsRefused) {
  // One path climbs out with "..", the other is absolute. Neither run has -U, so both are refused
  // at the creation step with KVR0034E.
  for (const char* path : {"../outside.nsf", "/tmp/absolute.nsf"}) {
    // A failed check for the first path doesn't end the loop, so the second path is still tried.
    ExpectFailedRun(Run({"Local", path, "manifest"}),
                    "KVR0034E: Unable to create the requested database.", "API ERROR: LCL (0x");
  }
}

}  // namespace
