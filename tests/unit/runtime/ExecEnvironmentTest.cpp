#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/ExecEnvironment.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/FaultInjectingNotesApi.h"

namespace {

using Lines = std::vector<std::string>;

class ExecEnvironmentTest : public ::testing::Test {
 protected:
  FakePlatform Fakes;
  FaultInjectingNotesApi Faults{&Fakes.Notes};
  TestRunSettings Settings;

  Platform WithFaults() { return Platform{&Faults, nullptr, &Fakes.System, &Fakes.Lines}; }
};

TEST_F(ExecEnvironmentTest, LifecycleAtDebugLevelLogsEveryStepInOrder) {
  Settings.LogLevel = LogLevel::Debug;
  {
    ExecEnvironment environment(0, nullptr, &Settings, Fakes.Get());
    EXPECT_EQ(environment.Initialised, 1);
    environment.Shutdown();
  }
  EXPECT_EQ(Fakes.Lines.Take(), (Lines{
                                    "KVR0062T: The Notes/Domino runtime environment has been initialised. (1)",
                                    "KVR0001I: Notes runtime has been initialised.",
                                    "KVR0067T: The runtime user name has been determined as 'Test User/Example'. (1)",
                                    "KVR0035I: Database 'apps/crm.nsf' has been created on ''.",
                                    "KVR0015I: Database/Directory 'apps/crm.nsf' has been successfully opened.",
                                    "KVR0075I: Local open on 'Test User/Example'  R0.0.0 FP:0 HF:0 Build:0 took 0 ms.",
                                    "KVR0015I: Database/Directory 'apps/crm.nsf' has been successfully opened.",
                                    "KVR0075I: Local open on 'Test User/Example'  R0.0.0 FP:0 HF:0 Build:0 took 0 ms.",
                                    "KVR0068T: The repository database has been opened/created. (1)",
                                    "KVR0069T: The runtime logger has been initialised. (1)",
                                    "KVR0017I: The execution environment has been fully initialised.",
                                    "KVR0070T: The KV runtime has been fully initialised. (1)",
                                    "KVR0071T: Commencing shutdown of the runtime environment. (1)",
                                    "KVR0004I: The repository database has been closed.",
                                    "KVR0002I: Notes runtime has been terminated.",
                                    "KVR0071T: Commencing shutdown of the runtime environment. (1)",
                                }));
  EXPECT_EQ(Fakes.Notes.StartCount, 1);
  EXPECT_EQ(Fakes.Notes.TerminateCount, 1);
  EXPECT_EQ(Fakes.Notes.OpenDatabaseCount(), 0u);
  EXPECT_EQ(Fakes.Notes.OpenBlockCount(), 0u);
}

TEST_F(ExecEnvironmentTest, LifecycleAtNormalLevelIsSilent) {
  {
    ExecEnvironment environment(0, nullptr, &Settings, Fakes.Get());
    EXPECT_EQ(environment.Initialised, 1);
    environment.Shutdown();
  }
  EXPECT_EQ(Fakes.Lines.Take(), Lines{});
}

struct UserCase {
  std::string Canonical;
  std::string User, Abbreviated, Common;
};

class UserNameTest : public ExecEnvironmentTest, public ::testing::WithParamInterface<UserCase> {};

TEST_P(UserNameTest, NamesComeFromTheRuntimesUser) {
  Fakes.Notes.User = GetParam().Canonical;
  ExecEnvironment environment(0, nullptr, &Settings, Fakes.Get());
  ASSERT_EQ(environment.Initialised, 1);
  EXPECT_EQ(environment.UserName, GetParam().User);
  EXPECT_EQ(environment.AbbreviatedUserName, GetParam().Abbreviated);
  EXPECT_EQ(environment.CommonUserName, GetParam().Common);
}

INSTANTIATE_TEST_SUITE_P(Users, UserNameTest,
                         ::testing::Values(UserCase{"", "Local User", "Local User", "Local User"},
                                           UserCase{"CN=Jane Doe/OU=Sales/O=Acme", "CN=Jane Doe/OU=Sales/O=Acme",
                                                    "Jane Doe/Sales/Acme", "Jane Doe"},
                                           UserCase{"Admin", "Admin", "Admin", "Admin"}));

TEST_F(ExecEnvironmentTest, UserNameFailureEndsInitialisation) {
  Faults.FailCall(NotesOp::UserName, 1, 0x0107);
  ExecEnvironment environment(0, nullptr, &Settings, WithFaults());
  EXPECT_EQ(environment.Initialised, 0);
  EXPECT_EQ(Fakes.Lines.Take(), (Lines{"KVR0020E: Unable to determine the current user name.",
                                       "API ERROR: LCL (0x0107 - PKG_OS+7), means: Error text of 0x0107"}));
}

TEST_F(ExecEnvironmentTest, AbbreviationFailureEndsInitialisation) {
  Faults.FailCall(NotesOp::AbbreviateName, 1, 0x4201);
  ExecEnvironment environment(0, nullptr, &Settings, WithFaults());
  EXPECT_EQ(environment.Initialised, 0);
  EXPECT_EQ(Fakes.Lines.Take(), (Lines{"KVR0020E: Unable to determine the current user name.",
                                       "API ERROR: RMT (0x0201 - PKG_NSF+1), means: Error text of 0x0201"}));
}

TEST_F(ExecEnvironmentTest, RuntimeThatDoesNotStartEndsInitialisationAtOnce) {
  Faults.FailCall(NotesOp::RuntimeStart, 1, 0x0102);
  {
    ExecEnvironment environment(0, nullptr, &Settings, WithFaults());
    EXPECT_EQ(environment.Initialised, 0);
    EXPECT_EQ(environment.NotesStarted, 0);
  }
  EXPECT_EQ(Fakes.Lines.Take(), (Lines{"KVR0006S: Unable to start the Notes runtime.",
                                       "API ERROR: LCL (0x0102 - PKG_OS+2), means: Error text of 0x0102"}));
  EXPECT_EQ(Faults.Calls(NotesOp::UserName), 0u);
  EXPECT_EQ(Faults.Calls(NotesOp::RuntimeTerminate), 0u);
}

TEST_F(ExecEnvironmentTest, ServerIdentitySendsLinesToTheConsoleWhileTheRuntimeRuns) {
  Fakes.Notes.Settings["ServerKeyFileName"] = "server.id";
  Settings.LogLevel = LogLevel::Verbose;
  {
    ExecEnvironment environment(0, nullptr, &Settings, Fakes.Get());
    EXPECT_EQ(environment.ServerIdentity, 1);
    environment.Shutdown();
  }
  EXPECT_EQ(Fakes.Notes.ConsoleLines,
            (Lines{"KVR0001I: Notes runtime has been initialised.",
                   "KVR0035I: Database 'apps/crm.nsf' has been created on ''.",
                   "KVR0015I: Database/Directory 'apps/crm.nsf' has been successfully opened.",
                   "KVR0075I: Local open on 'Test User/Example'  R0.0.0 FP:0 HF:0 Build:0 took 0 ms.",
                   "KVR0015I: Database/Directory 'apps/crm.nsf' has been successfully opened.",
                   "KVR0075I: Local open on 'Test User/Example'  R0.0.0 FP:0 HF:0 Build:0 took 0 ms.",
                   "KVR0017I: The execution environment has been fully initialised.",
                   "KVR0004I: The repository database has been closed."}));
  EXPECT_EQ(Fakes.Lines.Take(), Lines{"KVR0002I: Notes runtime has been terminated."});
}

TEST_F(ExecEnvironmentTest, FailedCloseKeepsTheHandleAndTheSecondShutdownDropsItQuietly) {
  Settings.LogLevel = LogLevel::Verbose;
  {
    ExecEnvironment environment(0, nullptr, &Settings, WithFaults());
    ASSERT_EQ(environment.Initialised, 1);
    DbHandle target = environment.RepositoryDatabase;
    Faults.FailCall(NotesOp::DbClose, Faults.Calls(NotesOp::DbClose) + 1, 0x0203);
    environment.Shutdown();
    EXPECT_EQ(environment.RepositoryDatabase, target);
  }
  // The close of the initialisation, then the one that failed; none after termination.
  EXPECT_EQ(Faults.Calls(NotesOp::DbClose), 2u);
  Lines lines = Fakes.Lines.Take();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(Lines(lines.end() - 3, lines.end()),
            (Lines{"KVR0005E: Unable to close the repository database.",
                   "API ERROR: LCL (0x0203 - PKG_NSF+3), means: Error text of 0x0203",
                   "KVR0002I: Notes runtime has been terminated."}));
}

TEST_F(ExecEnvironmentTest, ElapsedMillisecondsFollowsTheMonotonicClock) {
  ExecEnvironment environment(0, nullptr, &Settings, Fakes.Get());
  EXPECT_EQ(environment.ElapsedMilliseconds(), 0);
  Fakes.System.Now += 5250;
  EXPECT_EQ(environment.ElapsedMilliseconds(), 5250);
}

TEST_F(ExecEnvironmentTest, FailedAllocationIsReported) {
  ExecEnvironment environment(0, nullptr, &Settings, WithFaults());
  Faults.FailCall(NotesOp::MemAlloc, 1, 0x0106);
  Fakes.Lines.Forget();
  EXPECT_EQ(environment.AllocateBlock(4096, 0), 0u);
  EXPECT_EQ(Fakes.Lines.Take(), (Lines{"KVR0112E: Failed to allocate a 4096 byte memory buffer.",
                                       "API ERROR: LCL (0x0106 - PKG_OS+6), means: Error text of 0x0106"}));
}

TEST_F(ExecEnvironmentTest, FailedResizeFreesTheBlock) {
  ExecEnvironment environment(0, nullptr, &Settings, WithFaults());
  MemHandle block = environment.AllocateBlock(16, 0);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(environment.ResizeBlock(block, 64, 0), block);
  EXPECT_EQ(Fakes.Notes.MemSize(block), 64u);
  Faults.FailCall(NotesOp::MemRealloc, 2, 0x0106);
  Fakes.Lines.Forget();
  EXPECT_EQ(environment.ResizeBlock(block, 1 << 20, 0), 0u);
  EXPECT_EQ(Fakes.Lines.Take(), (Lines{"KVR0113E: Failed to reallocate a 1048576 byte memory buffer.",
                                       "API ERROR: LCL (0x0106 - PKG_OS+6), means: Error text of 0x0106"}));
  EXPECT_EQ(Fakes.Notes.OpenBlockCount(), 0u);
}

TEST_F(ExecEnvironmentTest, PanicReportOnlyReports) {
  ExecEnvironment environment(0, nullptr, &Settings, Fakes.Get());
  Fakes.Lines.Forget();
  environment.ReportPanic("QMB0040I: Trap 1 has been triggered.");
  EXPECT_EQ(Fakes.Lines.Take(), Lines{"KVR0111S: **PANIC** in module 'Tessled - Main' at line 191, Reason: "
                                      "'QMB0040I: Trap 1 has been triggered.' in Thread: 0."});
  EXPECT_EQ(environment.Initialised, 1);
}

TEST_F(ExecEnvironmentTest, UnidTextIsHighWordFirstInEachPart) {
  ExecEnvironment environment(0, nullptr, &Settings, Fakes.Get());
  UniversalId unid = {{2, 1}, {4, 3}};
  char text[33];
  environment.GetUNIDString(&unid, text);
  EXPECT_STREQ(text, "00000001000000020000000300000004");
  unid = {{0xDEADBEEF, 0x85255E01}, {0x0000ABCD, 0x001AD0B5}};
  environment.GetUNIDString(&unid, text);
  EXPECT_STREQ(text, "85255E01DEADBEEF001AD0B50000ABCD");
}

TEST_F(ExecEnvironmentTest, UnidOfNoNoteIsReported) {
  ExecEnvironment environment(0, nullptr, &Settings, Fakes.Get());
  char text[33];
  Fakes.Lines.Forget();
  EXPECT_EQ(environment.GetNoteUNID(0, text), 0);
  environment.GetUNIDString(nullptr, nullptr);
  EXPECT_EQ(Fakes.Lines.Take(),
            (Lines{"KVR0109E: 'ExecEnvironment::GetNoteUNID' failed because source note handle was NULL.",
                   "KVR0110E: 'ExecEnvironment::GetUNIDString' failed because pointer to target string buffer was "
                   "NULL."}));
}

TEST_F(ExecEnvironmentTest, LastStatusIsKept) {
  ExecEnvironment environment(0, nullptr, &Settings, Fakes.Get());
  environment.SetLastStatus(950, 0);
  EXPECT_EQ(environment.GetLastStatus(0), 950);
}

}  // namespace

namespace {

TEST(ExecEnvironmentStartTimeTest, StartTimeIsLoggedAndWrittenToTheConsole) {
  FakePlatform fakes;
  TestRunSettings settings;
  {
    ExecEnvironment environment(0, nullptr, &settings, fakes.Get());
    ASSERT_EQ(environment.Initialised, 1);
    EXPECT_EQ(environment.LogStartTime(0, 0), 1);
  }
  EXPECT_EQ(fakes.Lines.Take(), Lines{"KVR0106I: The runtime was started at: 00250000:00000001."});
  EXPECT_EQ(fakes.Notes.ConsoleLines, Lines{"KVR0106I: The runtime was started at: 00250000:00000001."});
}

}  // namespace
