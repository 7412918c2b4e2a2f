#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/DatabaseServices.h"
#include "runtime/ExecEnvironment.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/FaultInjectingNotesApi.h"
#include "tests/support/SummaryBufferBuilder.h"

namespace {

using Lines = std::vector<std::string>;

constexpr const char* NetPath = "CN=Srv/O=Org!!apps/crm.nsf";

// What the looked-up file summary function serves: "$LASTFIXUP" from the
// reads' own table of times, the last one repeated.
struct SummarySource {
  FakeNotesApi* Notes = nullptr;
  std::vector<TimeDate> Times;
  size_t Reads = 0;
};
// Global because FakeFileSummary is reached through a plain function pointer and has no object to
// keep state in. SetUp replaces it for each test, so no read count carries over.
SummarySource Source;

NotesStatus FakeFileSummary(DbHandle, uint32_t, MemHandle* out) {
  // Times must not be empty, as size() - 1 would wrap around. With three entries, reads 0, 1 and 2
  // take them in turn and read 3 gets the third again.
  const TimeDate& time = Source.Times[Source.Reads < Source.Times.size() ? Source.Reads : Source.Times.size() - 1];
  ++Source.Reads;
  std::vector<unsigned char> summary =
      BuildSummary({{"$TITLE", ItemType::Text, "CRM"},
                    {"$LASTFIXUP", ItemType::Time, std::string(reinterpret_cast<const char*>(&time), sizeof time)}});
  // The block passes to the caller, who has to free it; TearDown fails the test if one is still
  // open.
  Source.Notes->MemAlloc(MemTypeProgram, static_cast<uint32_t>(summary.size()), out);
  std::memcpy(Source.Notes->MemLock(*out), summary.data(), summary.size());
  return 0;
}

// Before and after the fake's current time, whose day word is 0x00250000.
constexpr TimeDate Before = {{100, 0x00240000}};
constexpr TimeDate After = {{100, 0x00260000}};

class RemoteFixupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fakes.Notes.Databases["apps/crm.nsf"];
    Fakes.Notes.Databases[NetPath];
    Fakes.ExportFunction("NSFDbFileSummary", reinterpret_cast<void*>(&FakeFileSummary));
    Source = SummarySource{&Fakes.Notes, {Before}, 0};
    Settings.LogLevel = LogLevel::Verbose;
    Settings.CreateDatabase = 0;
    Environment = std::make_unique<ExecEnvironment>(0, nullptr, &Settings,
                                                    Platform{&Faults, nullptr, &Fakes.System, &Fakes.Lines});
    Fakes.Lines.Forget();
    ASSERT_EQ(Environment->Initialised, 1);
    OpensBefore = Faults.Calls(NotesOp::DbOpen);
  }
  void TearDown() override {
    Environment.reset();
    EXPECT_EQ(Fakes.Notes.OpenBlockCount(), 0u);
    EXPECT_EQ(Fakes.Notes.LoadedLibraries, 0);
  }
  // The n-th open of the run (1 is OpenDatabase's own) answers with status, times in a row (0: for good).
  void OpenAnswers(uint32_t n, NotesStatus status, uint32_t times = 1) {
    Faults.FailCall(NotesOp::DbOpen, OpensBefore + n, status, times);
  }
  // Opens the remote database; the lines written, and the handle closed.
  Lines Open(DbHandle* opened) {
    Fakes.Lines.Forget();
    *opened = OpenDatabase(Environment.get(), "Srv/Org", "apps/crm.nsf");
    if (*opened != 0) Fakes.Notes.DbClose(*opened);
    return Fakes.Lines.Take();
  }
  static Lines Repeat(const std::string& line, size_t times) { return Lines(times, line); }

  FakePlatform Fakes;
  FaultInjectingNotesApi Faults{&Fakes.Notes};
  TestRunSettings Settings;
  std::unique_ptr<ExecEnvironment> Environment;
  uint32_t OpensBefore = 0;
};

const char* const Requested = "KVR0107I: The remote database will be fixed up using the current time.";
const char* const Reply = "KVR0082I: CN=Srv/O=Org>> Command accepted: load Fixup apps/crm.nsf -J -F.";
const char* const Completed = "KVR0085I: Fixup has completed for database 'apps/crm.nsf' on 'CN=Srv/O=Org'.";
const char* const Opened = "KVR0015I: Database/Directory 'CN=Srv/O=Org!!apps/crm.nsf' has been successfully opened.";

// The time taken is the only part that varies. It comes from the fake clock, so each pause adds
// 5000 ms.
std::string RemoteOpen(int milliseconds) {
  return "KVR0074I: Remote open on server 'Srv/Org' R0.0.0 FP:0 HF:0 Build:0 took " + std::to_string(milliseconds) +
         " ms (Latency: 0 = 0 + 0 ms.).";
}

// The high word is printed first, and the same pair is repeated in parentheses: Before gives
// 00240000:00000064, since 100 is 0x64.
std::string Timestamp(const TimeDate& time) {
  char line[128];
  std::snprintf(line, sizeof line, "KVR0093I: Latest Database Fixup Timestamp: %08X:%08X (%08X:%08X).",
                static_cast<unsigned>(time.Words[1]), static_cast<unsigned>(time.Words[0]),
                static_cast<unsigned>(time.Words[1]), static_cast<unsigned>(time.Words[0]));
  return line;
}

// Joins lists of lines, so that a long run made by Repeat can stand between single lines.
Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Open 2 reports the fixup in progress, one pause follows, open 3 succeeds and open 4 is the final
// one. Having seen the fixup run, the code needs no timestamp as proof that it took place.
TEST_F(RemoteFixupTest, FixupInProgressThenOpenNeedsOnePauseAndNoFixupTime) {
  OpenAnswers(1, Err::NeedsFixup);
  OpenAnswers(2, Err::FixupInProgress);
  DbHandle db = 0;
  EXPECT_EQ(Open(&db), (Lines{Requested, Reply, Completed, Opened, RemoteOpen(5000)}));
  EXPECT_NE(db, 0u);
  EXPECT_EQ(Fakes.System.SleepCount, 1);
  EXPECT_EQ(Source.Reads, 0u);
  EXPECT_EQ(Environment->GetLastStatus(0), 0);
}

// Open 2 succeeds at once, which does not show whether the fixup has run yet, so the timestamp
// decides. Three reads with a pause between them make two pauses, or 10000 ms.
TEST_F(RemoteFixupTest, OpenAtOnceReadsTheFixupTimeUntilItMoves) {
  OpenAnswers(1, Err::NeedsFixup);
  Source.Times = {Before, Before, After};
  DbHandle db = 0;
  EXPECT_EQ(Open(&db), (Lines{Requested, Reply, Timestamp(Before), Timestamp(Before), Timestamp(After), Completed,
                              Opened, RemoteOpen(10000)}));
  EXPECT_NE(db, 0u);
  EXPECT_EQ(Fakes.System.SleepCount, 2);
}

TEST_F(RemoteFixupTest, FixupTimeThatNeverMovesEndsAfter61Pauses) {
  OpenAnswers(1, Err::NeedsFixup);
  // Starts at 1 so that the check for 0 below can only pass on a value that Open stored.
  DbHandle db = 1;
  EXPECT_EQ(Open(&db), Concat({{Requested, Reply},
                               Repeat(Timestamp(Before), 62),
                               {"KVR0087E: Fixup timeout limit has been exceeded."}}));
  EXPECT_EQ(db, 0u);
  EXPECT_EQ(Fakes.System.SleepCount, 61);
  EXPECT_EQ(Environment->GetLastStatus(0), Err::NeedsFixup);
}

// All opens fail here, so no timestamp can be read, yet the limit of 61 pauses is the same.
TEST_F(RemoteFixupTest, DatabaseNeverAvailableEndsAfter61Pauses) {
  OpenAnswers(1, Err::NeedsFixup, 0);
  DbHandle db = 1;
  EXPECT_EQ(Open(&db), (Lines{Requested, Reply, "KVR0087E: Fixup timeout limit has been exceeded."}));
  EXPECT_EQ(db, 0u);
  EXPECT_EQ(Fakes.System.SleepCount, 61);
  EXPECT_EQ(Environment->GetLastStatus(0), Err::NeedsFixup);
}

// The two failures work side by side: open 1 needs a fixup, and open 2 and those after it report
// progress. A running fixup gets a longer limit, 121 pauses or 605 seconds on the fake clock, and
// the last status is still the original NeedsFixup.
TEST_F(RemoteFixupTest, FixupAlwaysInProgressEndsAfter121Pauses) {
  OpenAnswers(1, Err::NeedsFixup);
  OpenAnswers(2, Err::FixupInProgress, 0);
  DbHandle db = 1;
  EXPECT_EQ(Open(&db), (Lines{Requested, Reply, "KVR0083E: Fixup progress timeout limit has been exceeded."}));
  EXPECT_EQ(db, 0u);
  EXPECT_EQ(Fakes.System.SleepCount, 121);
  EXPECT_EQ(Environment->GetLastStatus(0), Err::NeedsFixup);
}

TEST_F(RemoteFixupTest, UnavailableInTheFinalOpenIsAFailure) {
  OpenAnswers(1, Err::NeedsFixup);
  OpenAnswers(2, Err::FixupInProgress);
  // Open 4 is the final open, after the wait has ended, so the completion line is already written
  // when the failure comes.
  OpenAnswers(4, Err::NeedsFixup);
  DbHandle db = 1;
  EXPECT_EQ(Open(&db),
            (Lines{Requested, Reply, Completed, "KVR0088E: Unable to fixup database 'CN=Srv/O=Org!!apps/crm.nsf'.",
                   "API ERROR: LCL (0x03B6 - PKG_NSF2+54), means: Error text of 0x03B6"}));
  EXPECT_EQ(db, 0u);
  EXPECT_EQ(Fakes.System.SleepCount, 1);
  EXPECT_EQ(Environment->GetLastStatus(0), Err::NeedsFixup);
}

TEST_F(RemoteFixupTest, UnexpectedCodeWhileWaitingIsAFailure) {
  OpenAnswers(1, Err::NeedsFixup);
  // The 0x4000 bit marks an error from the remote side. It shows as RMT in the message and is
  // removed from the code, so 0x4107 is reported and stored as 0x0107.
  OpenAnswers(2, 0x4107);
  DbHandle db = 1;
  EXPECT_EQ(Open(&db), (Lines{Requested, Reply,
                              "KVR0084E: Unable to re-open remote database database 'CN=Srv/O=Org!!apps/crm.nsf'.",
                              "API ERROR: RMT (0x0107 - PKG_OS+7), means: Error text of 0x0107"}));
  EXPECT_EQ(Environment->GetLastStatus(0), 0x0107);
}

TEST_F(RemoteFixupTest, ConsoleCommandFailureIsReported) {
  OpenAnswers(1, Err::NeedsFixup);
  Faults.FailCall(NotesOp::ConsoleCommand, 1, 0x0A10);
  DbHandle db = 1;
  // At this level the request line and the errors are still written, so neither depends on verbose
  // output.
  Settings.LogLevel = LogLevel::Normal;
  EXPECT_EQ(Open(&db), (Lines{Requested,
                              "KVR0081E: An error was detected issuing the 'load Fixup apps/crm.nsf -J -F' command to "
                              "'CN=Srv/O=Org'.",
                              "API ERROR: LCL (0x0A10 - PKG_NETWORK+16), means: Error text of 0x0A10"}));
  EXPECT_EQ(Environment->GetLastStatus(0), 0x0A10);
}

TEST_F(RemoteFixupTest, MissingSummaryFunctionEndsTheWait) {
  OpenAnswers(1, Err::NeedsFixup);
  // Open 2 succeeds, so the wait needs the timestamp, and the lookup of the summary function then
  // fails. The wait ends at once, and the last status stays NeedsFixup rather than the lookup's
  // 0x0404.
  Fakes.System.Functions.clear();
  DbHandle db = 1;
  EXPECT_EQ(Open(&db), (Lines{Requested, Reply, "KVR0060E: Unable to find 'NSFDbFileSummary' in library 'nnotes.dll'.",
                              "KVR0089E: Unable to get the DB Summary Buffer for the database.",
                              "API ERROR: LCL (0x0404 - PKG_MISC+4), means: Error text of 0x0404",
                              "KVR0086E: Unable to get the latest fixup timestamp."}));
  EXPECT_EQ(Environment->GetLastStatus(0), Err::NeedsFixup);
  EXPECT_EQ(Fakes.Notes.OpenDatabaseCount(), 1u);  // the target database only
}

TEST_F(RemoteFixupTest, LibraryThatCannotBeLoadedIsReported) {
  Faults.FailCall(NotesOp::LibraryLoad, 1, 0x0107);
  Fakes.Lines.Forget();
  MemHandle summary = 0;
  EXPECT_EQ(GetFileSummary(Environment.get(), Environment->RepositoryDatabase, &summary, 0), 0x0107);
  EXPECT_EQ(Fakes.Lines.Take(), Lines{"KVR0059E: Unable to load the Notes API library nnotes.dll."});
}

// A clock that moves by less than the sleep asked for, or not at all.
class ShortSleepSystemApi : public FakeSystemApi {
 public:
  explicit ShortSleepSystemApi(uint32_t step) : Step_(step) {}
  // Ignores the time asked for and moves the clock by the fixed step, so a test can make sleeps
  // fall short.
  void Sleep(uint32_t) override {
    ++SleepCount;
    Now += Step_;
  }

 private:
  uint32_t Step_;
};

TEST(PollPauseTest, SleepsUntilFiveSecondsHavePassedOrAThousandAndOneSleeps) {
  for (auto [step, sleeps] : {std::pair{5000u, 1}, {1000u, 5}, {1200u, 5}, {0u, 1001}}) {
    FakeNotesApi notes;
    notes.Databases["apps/crm.nsf"];
    ShortSleepSystemApi system(step);
    TestRunSettings settings;
    DroppedLines lines;
    ExecEnvironment environment(0, nullptr, &settings, Platform{&notes, nullptr, &system, &lines});
    PollPause(&environment);
    EXPECT_EQ(system.SleepCount, sleeps) << step;
  }
}

}  // namespace
