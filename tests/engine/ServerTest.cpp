/*
 * Exercises server names of the form "server!!path" against a server that is just a second
 * directory, registered under the data directory's settings. The fixture registers it and creates
 * apps/x.nsf there before each test, so the tests start from an existing remote database. They
 * follow a name to its directory, then through refusals, the fixup states and the console. Tests
 * that call ExpectNothingOpen last have to close each database and free each reply or summary
 * first.
 */
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/EngineErrors.h"
#include "engine/store/ServerRegistry.h"
#include "engine/store/StoreDatabase.h"
#include "tests/support/EngineTestBed.h"

namespace {

class ServerTest : public EngineTestBed {
 protected:
  void SetUp() override {
    EngineTestBed::SetUp();
    ServerDir = Root + "/server";
    std::filesystem::create_directories(ServerDir);
    // 250 is the build number that DbBuildNumber and ServerLatency are later expected to report
    // for this server.
    ASSERT_TRUE(store::RegisterServer(DataDir, {"CN=Srv/O=Org", ServerDir, 250}));
    ASSERT_EQ(Notes->DbCreate("CN=Srv/O=Org!!apps/x.nsf", 0xFF01, false, 0x0804, 0, 0), 0);
  }

  std::vector<std::string> Lines(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Consumes the handle: the text is copied into a string while the memory is locked, then the
  // memory is unlocked and freed. A caller must not use the handle afterwards.
  std::string Reply(MemHandle reply) {
    std::string text = static_cast<const char*>(Notes->MemLock(reply));
    Notes->MemUnlock(reply);
    EXPECT_EQ(Notes->MemFree(reply), 0);
    return text;
  }

  // Opens as administrator because a plain DbOpen is refused once these states are set. The states
  // live in the database, so they outlast the close and meet the next open.
  void SetStates(bool needsFixup, uint32_t inProgress) {
    DbHandle db = 0;
    ASSERT_EQ(Notes->DbOpenAsAdministrator("CN=Srv/O=Org!!apps/x.nsf", &db), 0);
    ASSERT_EQ(Notes->DbStore(db)->SetNeedsFixup(needsFixup), 0);
    ASSERT_EQ(Notes->DbStore(db)->SetFixupInProgress(inProgress), 0);
    ASSERT_EQ(Notes->DbClose(db), 0);
  }

  std::string ServerDir;
};

TEST_F(ServerTest, ARemoteDatabaseLivesInTheServersDirectory) {
  EXPECT_TRUE(std::filesystem::exists(ServerDir + "/apps/x.nsf"));
  EXPECT_FALSE(std::filesystem::exists(DataDir + "/apps/x.nsf"));
  DbHandle db = 0;
  // The server answers to its name in any form.
  ASSERT_EQ(Notes->DbOpen("Srv/Org!!apps/x.nsf", &db), 0);
  char path[256];
  ASSERT_EQ(Notes->DbPath(db, path, sizeof path), 0);
  // The path comes back with the canonical server name, although the database was opened as
  // Srv/Org.
  EXPECT_STREQ(path, "CN=Srv/O=Org!!apps/x.nsf");
  uint16_t build = 0;
  ASSERT_EQ(Notes->DbBuildNumber(db, &build), 0);
  EXPECT_EQ(build, 250);
  EXPECT_EQ(Notes->DbClose(db), 0);

  ServerLatencyInfo latency{};
  ASSERT_EQ(Notes->ServerLatency("CN=Srv/O=Org", 0, &latency), 0);
  EXPECT_EQ(latency.Build, 250);
  EXPECT_LT(latency.ClientToServerMs + latency.ServerToClientMs, 1000u);
  ExpectNothingOpen();
}

TEST_F(ServerTest, AnUnregisteredServerCannotBeReached) {
  DbHandle db = 0;
  EXPECT_EQ(StatusCode(Notes->DbOpen("CN=Other/O=Org!!apps/x.nsf", &db)), EngineErr::ServerUnreachable);
  EXPECT_EQ(StatusCode(Notes->DbCreate("CN=Other/O=Org!!y.nsf", 0xFF01, false, 0x0804, 0, 0)),
            EngineErr::ServerUnreachable);
  ServerLatencyInfo latency{};
  EXPECT_EQ(StatusCode(Notes->ServerLatency("CN=Other/O=Org", 0, &latency)), EngineErr::ServerUnreachable);
  MemHandle reply = 0;
  EXPECT_EQ(StatusCode(Notes->ConsoleCommand("CN=Other/O=Org", "load Fixup x.nsf -J -F", &reply)),
            EngineErr::ServerUnreachable);
  // Here the server is registered, so the refusal comes from the path climbing out of its
  // directory, not from the name.
  EXPECT_EQ(StatusCode(Notes->DbOpen("CN=Srv/O=Org!!../escape.nsf", &db)), EngineErr::PathRefused);
  ExpectNothingOpen();
}

TEST_F(ServerTest, AFixupMakesTheDatabaseAvailableAgain) {
  // With a count of 2, opens report NeedsFixup until the fixup runs, then two opens report
  // FixupInProgress and the third succeeds.
  SetStates(true, 2);
  DbHandle db = 0;
  NotesStatus status = Notes->DbOpen("CN=Srv/O=Org!!apps/x.nsf", &db);
  EXPECT_EQ(StatusCode(status), Err::NeedsFixup);
  // The full status is kept in a variable because the remote bit has to be tested on it, apart
  // from the code compared above.
  EXPECT_NE(status & StatusRemoteBit, 0);
  EXPECT_EQ(StatusCode(Notes->DbOpen("CN=Srv/O=Org!!apps/x.nsf", &db)), Err::NeedsFixup);

  TimeDate before{};
  // Taken before the command, so that a $LASTFIXUP written by this fixup must compare as later.
  Notes->CurrentTime(&before);
  MemHandle reply = 0;
  ASSERT_EQ(Notes->ConsoleCommand("CN=Srv/O=Org", "load Fixup apps/x.nsf -J -F", &reply), 0);
  EXPECT_EQ(Reply(reply), "Fixup: database apps/x.nsf has been fixed up");

  EXPECT_EQ(StatusCode(Notes->DbOpen("CN=Srv/O=Org!!apps/x.nsf", &db)), Err::FixupInProgress);
  EXPECT_EQ(StatusCode(Notes->DbOpen("CN=Srv/O=Org!!apps/x.nsf", &db)), Err::FixupInProgress);
  ASSERT_EQ(Notes->DbOpen("CN=Srv/O=Org!!apps/x.nsf", &db), 0);

  MemHandle summary = 0;
  ASSERT_EQ(Notes->DbFileSummary(db, 0, &summary), 0);
  uint16_t type = 0, length = 0;
  const void* value = nullptr;
  ASSERT_TRUE(Notes->SummaryLocate(Notes->MemLock(summary), "$LASTFIXUP", &type, &value, &length));
  EXPECT_EQ(type, ItemType::Time);
  ASSERT_EQ(length, sizeof(TimeDate));
  TimeDate fixed{};
  // The value points into the locked summary, so it is copied out before the unlock and the free.
  memcpy(&fixed, value, sizeof fixed);
  EXPECT_GT(Notes->TimeCompare(&fixed, &before), 0);
  Notes->MemUnlock(summary);
  EXPECT_EQ(Notes->MemFree(summary), 0);
  EXPECT_EQ(Notes->DbClose(db), 0);

  // The log holds the command behind "> " and then its reply; the refused opens add no lines.
  EXPECT_EQ(Lines(ServerDir + "/console.log"),
            (std::vector<std::string>{"> load Fixup apps/x.nsf -J -F", "Fixup: database apps/x.nsf has been fixed up"}));
  ExpectNothingOpen();
}

TEST_F(ServerTest, OtherConsoleCommandsAnswerAnErrorText) {
  const char* commands[] = {"show tasks", "load Fixup", "load Compact apps/x.nsf"};
  for (const char* command : commands) {
    MemHandle reply = 0;
    // An unknown command still returns status 0, and the error is only in the reply text. "load
    // Fixup" without a database counts as unknown too.
    ASSERT_EQ(Notes->ConsoleCommand("CN=Srv/O=Org", command, &reply), 0) << command;
    EXPECT_EQ(Reply(reply), std::string("Unknown command: ") + command);
  }
  MemHandle reply = 0;
  ASSERT_EQ(Notes->ConsoleCommand("CN=Srv/O=Org", "load Fixup gone.nsf -J -F", &reply), 0);
  EXPECT_EQ(Reply(reply), "Fixup: unable to fix up database gone.nsf: The database file does not exist");
  ExpectNothingOpen();
}

TEST_F(ServerTest, TheRuntimesOwnServerNameLeadsToTheLocalDataDirectory) {
  WriteIni("UserName=CN=Self/O=Org\nServerKeyFileName=server.id\n");
  ASSERT_EQ(Notes->DbCreate("CN=Self/O=Org!!own.nsf", 0xFF01, false, 0x0804, 0, 0), 0);
  EXPECT_TRUE(std::filesystem::exists(DataDir + "/own.nsf"));
  DbHandle db = 0;
  ASSERT_EQ(Notes->DbOpen("Self/Org!!own.nsf", &db), 0);
  char path[256];
  ASSERT_EQ(Notes->DbPath(db, path, sizeof path), 0);
  EXPECT_STREQ(path, "CN=Self/O=Org!!own.nsf");
  EXPECT_EQ(Notes->DbClose(db), 0);
  // Without the ServerKeyFileName line the runtime no longer answers to its own name, so the open
  // fails although own.nsf is still in the data directory.
  WriteIni("UserName=CN=Self/O=Org\n");
  EXPECT_EQ(StatusCode(Notes->DbOpen("CN=Self/O=Org!!own.nsf", &db)), EngineErr::ServerUnreachable);
  ExpectNothingOpen();
}

TEST_F(ServerTest, ConsoleLinesNeedAServerIdentity) {
  EXPECT_EQ(StatusCode(Notes->ConsoleLine("KVR0001I: started", 0)), EngineErr::NoServerIdentity);
  WriteIni("UserName=CN=Srv/O=Org\nServerKeyFileName=server.id\n");
  ASSERT_EQ(Notes->ConsoleLine("KVR0001I: started", 0), 0);
  ASSERT_EQ(Notes->ConsoleLine("KVR0002I: ended", 0), 0);
  // Lines are appended in call order without the "> " of a command, and they go to the data
  // directory's log, not to ServerDir.
  EXPECT_EQ(Lines(DataDir + "/console.log"), (std::vector<std::string>{"KVR0001I: started", "KVR0002I: ended"}));
}

}  // namespace
