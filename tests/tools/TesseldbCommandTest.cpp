/*
 * Checks the tool's init, server, info, acl and admin commands against an engine that works in the
 * same data directory. What one side writes the other must see: a test may set up a database
 * through Notes and read it with the tool, or set a state with the tool and meet it in DbOpen.
 * Plain output is compared as whole lines and JSON as parsed values. The last test covers the exit
 * codes: 2 for a command line that cannot be used, 1 for a command that fails, 0 for success.
 */
#include <nlohmann/json.hpp>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store/StoreDatabase.h"
#include "tests/support/EngineTestBed.h"

namespace {

// The words of a command line that holds no quotes.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  // Runs of spaces count as one break, so an empty line gives no words at all, which is how the
  // tool gets run without arguments.
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

class TesseldbCommandTest : public EngineTestBed {};

TEST_F(TesseldbCommandTest, InitWritesNotesIniTheUsersIdAndTheAddressBook) {
  // The short name is expanded by position: the first part becomes CN, the last, US, becomes C,
  // and Acme and Sales between them become O and OU.
  ProgramRunResult run = RunTool({"init", "--user", "Jane Doe/Sales/Acme/US", "--server-identity"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Lines, (std::vector<std::string>{"Data directory: " + DataDir,
                                                 "UserName: CN=Jane Doe/OU=Sales/O=Acme/C=US",
                                                 "ServerKeyFileName: server.id", "User ID: user.id",
                                                 "Created names.nsf"}));
  char name[256];
  ASSERT_EQ(Notes->UserName(name, sizeof name), 0);
  EXPECT_STREQ(name, "CN=Jane Doe/OU=Sales/O=Acme/C=US");
  // With no buffer to fill, the call only tells whether the setting is there.
  EXPECT_TRUE(Notes->ReadSetting("ServerKeyFileName", nullptr, 0));
  EXPECT_TRUE(std::filesystem::exists(DataDir + "/user.id"));
  // A second init keeps what is there.
  run = RunTool({"init"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Lines.back(), "Kept names.nsf");
}

TEST_F(TesseldbCommandTest, InfoAndAclDescribeADatabaseOnAServer) {
  ASSERT_EQ(RunTool({"server", "add", "Srv/Org", Root + "/srv", "--build", "300"}).Lines,
            (std::vector<std::string>{"Registered server CN=Srv/O=Org: directory " + Root + "/srv, build 300"}));
  ASSERT_EQ(Notes->DbCreate("CN=Srv/O=Org!!app.nsf", 0xFF01, false, 0x0804, 0, 0), 0);
  DbHandle db = 0;
  ASSERT_EQ(Notes->DbOpen("CN=Srv/O=Org!!app.nsf", &db), 0);
  char info[128] = {};
  // The quotation marks in the title show that plain output prints them as they are and that the
  // JSON still parses.
  Notes->DbInfoModify(info, 0, "Sales \"2027\"");
  ASSERT_EQ(Notes->DbInfoSet(db, info), 0);
  MemHandle acl = 0;
  // One bit for each role, counted from the lowest: 0x05 is binary 101, so the tool lists roles 0
  // and 2.
  const uint8_t roles[10] = {0x05};
  ASSERT_EQ(Notes->AclCreate(&acl), 0);
  ASSERT_EQ(Notes->AclAddEntry(acl, "CN=Jane Doe/O=Acme", 6, roles, 0x0020), 0);
  // No name is passed, and the change shows up in the entry -Default-, with the flags 0x1600.
  ASSERT_EQ(Notes->AclUpdateEntry(acl, nullptr, 0x000A, nullptr, 0, nullptr, 0x1600), 0);
  ASSERT_EQ(Notes->AclStore(db, acl, 0, 1), 0);
  ASSERT_EQ(Notes->MemFree(acl), 0);
  TimeDate replica{};
  // Read while the database is still open, because DbStore is reached through its handle.
  ASSERT_EQ(Notes->DbStore(db)->ReplicaId(&replica), 0);
  ASSERT_EQ(Notes->DbClose(db), 0);
  char replicaText[32];
  // The second word is printed first: words 1 and 2 in memory would give 00000002:00000001.
  snprintf(replicaText, sizeof replicaText, "%08X:%08X", replica.Words[1], replica.Words[0]);

  ProgramRunResult run = RunTool({"info", "app.nsf", "--server", "Srv/Org"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Lines, (std::vector<std::string>{"Database: CN=Srv/O=Org!!app.nsf", "Title: Sales \"2027\"",
                                                 std::string("Replica ID: ") + replicaText,
                                                 "Version: R1.0.0 Build 300", "Notes: 2", "  class 0x0010: 1",
                                                 "  class 0x8020: 1", "Special notes:", "  icon (0x0010): 0x00000004",
                                                 "  design collection (0x0020): 0x00000008",
                                                 "Default view: none"}));
  run = RunTool({"info", "app.nsf", "--server", "Srv/Org", "--json"});
  ASSERT_EQ(run.Lines.size(), 1u);
  // The same facts in another shape: note IDs as numbers, the build apart from the version, and
  // null where the plain output says none.
  EXPECT_EQ(nlohmann::ordered_json::parse(run.Lines[0]),
            (nlohmann::ordered_json{{"path", "CN=Srv/O=Org!!app.nsf"},
                                    {"title", "Sales \"2027\""},
                                    {"replicaId", replicaText},
                                    {"version", "R1.0.0"},
                                    {"build", 300},
                                    {"notesByClass", {{"0x0010", 1}, {"0x8020", 1}}},
                                    {"specialNotes", {{"icon", 4}, {"design collection", 8}}},
                                    {"defaultView", nullptr}}));

  // The full server name finds the same database as the short Srv/Org above.
  run = RunTool({"acl", "app.nsf", "--server", "CN=Srv/O=Org"});
  EXPECT_EQ(run.Lines, (std::vector<std::string>{"1. CN=Jane Doe/O=Acme  level 6 (Manager)  flags 0x0020  roles 0,2",
                                                 "2. -Default-  level 0 (No Access)  flags 0x1600  roles -"}));
  run = RunTool({"acl", "app.nsf", "--server", "CN=Srv/O=Org", "--json"});
  ASSERT_EQ(run.Lines.size(), 1u);
  // The outer braces make an array, because their elements are objects and not pairs that begin
  // with a string. The empty role list has to be spelled out, as bare braces would not make an
  // empty array. Flags are decimal here: 32 is 0x0020 and 5632 is 0x1600.
  EXPECT_EQ(nlohmann::ordered_json::parse(run.Lines[0]),
            (nlohmann::ordered_json{
                {{"name", "CN=Jane Doe/O=Acme"}, {"level", 6}, {"levelName", "Manager"}, {"flags", 32}, {"roles", {0, 2}}},
                {{"name", "-Default-"},
                 {"level", 0},
                 {"levelName", "No Access"},
                 {"flags", 5632},
                 {"roles", nlohmann::ordered_json::array()}}}));
}

TEST_F(TesseldbCommandTest, AdminSetsTheFixupStatesThatRemoteOpensMeet) {
  ASSERT_EQ(RunTool({"server", "add", "CN=Srv/O=Org", Root + "/srv"}).ExitCode, 0);
  ASSERT_EQ(Notes->DbCreate("CN=Srv/O=Org!!app.nsf", 0xFF01, false, 0x0804, 0, 0), 0);
  ProgramRunResult run = RunTool({"admin", "fixup", "app.nsf", "--server", "Srv/Org", "--needs", "on", "--in-progress", "1"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Lines, (std::vector<std::string>{"Needs fixup: on", "Fixup in progress for: 1 opens",
                                                 "Last fixup: never"}));
  DbHandle db = 0;
  // Both states are set, and the need for a fixup is reported first. This refused open does not
  // use up the one counted open, or the next would not meet FixupInProgress.
  EXPECT_EQ(StatusCode(Notes->DbOpen("CN=Srv/O=Org!!app.nsf", &db)), Err::NeedsFixup);
  ASSERT_EQ(RunTool({"admin", "fixup", "app.nsf", "--server", "Srv/Org", "--needs", "off"}).ExitCode, 0);
  // Turning the need off left the count at 1. This open uses it up, so the one after it succeeds;
  // the order of the three opens is what the test rests on.
  EXPECT_EQ(StatusCode(Notes->DbOpen("CN=Srv/O=Org!!app.nsf", &db)), Err::FixupInProgress);
  ASSERT_EQ(Notes->DbOpen("CN=Srv/O=Org!!app.nsf", &db), 0);
  EXPECT_EQ(Notes->DbClose(db), 0);
}

TEST_F(TesseldbCommandTest, UnusableCommandLinesExitWithTwoAndFailuresWithOne) {
  struct Case {
    const char* Arguments;
    // The rows with 2 fail on their wording: a missing or surplus argument, an unknown command or
    // option, a value out of range. The rows with 1 are well formed but name a database or server
    // that cannot be reached.
    int ExitCode;
  } cases[] = {{"", 2},           {"bogus", 2},           {"info", 2},
               {"info a b", 2},   {"info x.nsf --bad", 2}, {"server add OnlyName", 2},
               {"admin", 2},      {"admin fixup x.nsf --needs maybe", 2}, {"server add S D --build 0", 2},
               {"info x.nsf", 1}, {"info ../x.nsf", 1},   {"acl x.nsf --server CN=Nobody/O=Org", 1},
               {"--help", 0}};
  // The arguments are added to the message, since otherwise a failure would not tell which row it
  // came from.
  for (const Case& c : cases) EXPECT_EQ(RunTool(Words(c.Arguments)).ExitCode, c.ExitCode) << c.Arguments;
}

}  // namespace
