#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/DatabaseServices.h"
#include "runtime/ExecEnvironment.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/FaultInjectingNotesApi.h"

namespace {

using Lines = std::vector<std::string>;
using Acl = std::vector<FakeAclEntry>;

class DatabaseCreateTest : public ::testing::Test {
 protected:
  // An environment whose own target is an existing database, so that each
  // test creates what it looks at.
  void Start() {
    Fakes.Notes.Databases["target.nsf"];
    Settings.CreateDatabase = 0;
    std::snprintf(Settings.TargetDbName, sizeof Settings.TargetDbName, "%s", "target.nsf");
    Environment = std::make_unique<ExecEnvironment>(0, nullptr, &Settings,
                                                    Platform{&Faults, nullptr, &Fakes.System, &Fakes.Lines});
    Fakes.Lines.Forget();
    ASSERT_EQ(Environment->Initialised, 1);
  }
  void TearDown() override {
    Environment.reset();
    EXPECT_EQ(Fakes.Notes.OpenBlockCount(), 0u);
  }
  Lines Create(const char* server, const char* path, DbHandle* created) {
    Fakes.Lines.Forget();
    *created = CreateNewDatabase(Environment.get(), server, path);
    if (*created != 0) Fakes.Notes.DbClose(*created);
    return Fakes.Lines.Take();
  }

  FakePlatform Fakes;
  FaultInjectingNotesApi Faults{&Fakes.Notes};
  TestRunSettings Settings;
  std::unique_ptr<ExecEnvironment> Environment;
};

const Acl LocalAcl = {{"CN=Test User/O=Example", 6, 0x0020},
                      {"", 0, 0x1600},
                      {"Anonymous", 0, 0x1620},
                      {"LocalDomainServers", 6, 0x0042},
                      {"LocalDomainAdmins", 6, 0x0060}};

TEST_F(DatabaseCreateTest, LocalDatabaseGetsFiveEntries) {
  for (const char* server : {"", "local", "Lo Cal"}) {
    Fakes.Notes.Databases.erase("apps/new.nsf");
    Start();
    DbHandle db = 0;
    EXPECT_EQ(Create(server, "apps/new.nsf", &db), Lines{}) << server;
    EXPECT_NE(db, 0u);
    EXPECT_EQ(Fakes.Notes.Databases["apps/new.nsf"].Acl, LocalAcl) << server;
  }
  EXPECT_EQ(Fakes.Notes.OpenDatabaseCount(), 1u);
}

TEST_F(DatabaseCreateTest, DatabaseOnAnotherServerGetsTheServerAsFourthEntry) {
  Start();
  DbHandle db = 0;
  Settings.LogLevel = LogLevel::Verbose;
  EXPECT_EQ(Create("Srv/Org", "apps/new.nsf", &db),
            (Lines{"KVR0035I: Database 'apps/new.nsf' has been created on 'Srv/Org'.",
                   "KVR0015I: Database/Directory 'CN=Srv/O=Org!!apps/new.nsf' has been successfully opened.",
                   "KVR0074I: Remote open on server 'Srv/Org' R0.0.0 FP:0 HF:0 Build:0 took 0 ms (Latency: 0 = 0 + 0 "
                   "ms.).",
                   "KVR0015I: Database/Directory 'CN=Srv/O=Org!!apps/new.nsf' has been successfully opened.",
                   "KVR0074I: Remote open on server 'Srv/Org' R0.0.0 FP:0 HF:0 Build:0 took 0 ms (Latency: 0 = 0 + 0 "
                   "ms.)."}));
  EXPECT_EQ(Fakes.Notes.Databases["CN=Srv/O=Org!!apps/new.nsf"].Acl, (Acl{{"CN=Test User/O=Example", 6, 0x0020},
                                                                          {"", 0, 0x1600},
                                                                          {"Anonymous", 0, 0x1620},
                                                                          {"CN=Srv/O=Org", 6, 0x8002},
                                                                          {"LocalDomainServers", 6, 0x0042},
                                                                          {"LocalDomainAdmins", 6, 0x0060}}));
}

TEST_F(DatabaseCreateTest, ServerOfTheRunsOwnIdentityIsNotEnteredTwice) {
  Fakes.Notes.User = "CN=Srv/O=Org";
  Fakes.Notes.Settings["ServerKeyFileName"] = "server.id";
  // On its own server the network path and the local path name one file;
  // the opens are local, so the fake holds the file under its local name.
  Fakes.Notes.Databases["apps/new.nsf"];
  Start();
  DbHandle db = 0;
  Create("srv/org", "apps/new.nsf", &db);
  EXPECT_NE(db, 0u);
  EXPECT_EQ(Faults.Calls(NotesOp::DbCreate), 1u);
  EXPECT_EQ(Fakes.Notes.Databases["apps/new.nsf"].Acl, (Acl{{"CN=Srv/O=Org", 6, 0x8002},
                                                            {"", 0, 0x1600},
                                                            {"Anonymous", 0, 0x1620},
                                                            {"LocalDomainServers", 6, 0x0042},
                                                            {"LocalDomainAdmins", 6, 0x0060}}));
}

TEST_F(DatabaseCreateTest, ExistingDatabaseIsRefusedUnlessReuseIsAllowed) {
  Fakes.Notes.Databases["apps/old.nsf"].Acl = {{"Someone", 6, 0}};
  Start();
  DbHandle db = 1;
  EXPECT_EQ(Create("", "apps/old.nsf", &db),
            Lines{"KVR0033E: Unable to create the requested database, it already exists."});
  EXPECT_EQ(db, 0u);
  Settings.ReuseExistingDatabase = 1;
  EXPECT_EQ(Create("Local", "apps/old.nsf", &db),
            Lines{"KVR0050W: Database 'apps/old.nsf' on 'Local' already exists, using that database."});
  EXPECT_NE(db, 0u);
  EXPECT_EQ(Fakes.Notes.Databases["apps/old.nsf"].Acl, (Acl{{"Someone", 6, 0}}));
}

// A database whose creating run did not complete carries the mark; the
// same command completes it, from its default ACL on.
TEST_F(DatabaseCreateTest, DatabaseLeftIncompleteByItsCreatingRunIsCompleted) {
  Fakes.Notes.Databases["apps/half.nsf"].Acl = {{"Someone", 6, 0}};
  Fakes.Notes.Databases["apps/half.nsf"].CreationIncomplete = true;
  Start();
  DbHandle db = 0;
  EXPECT_EQ(Create("Local", "apps/half.nsf", &db),
            Lines{"KVR0151W: Database 'apps/half.nsf' on 'Local' was left incomplete by the run that created it; this "
                  "run completes it."});
  EXPECT_NE(db, 0u);
  EXPECT_EQ(Fakes.Notes.Databases["apps/half.nsf"].Acl.size(), 5u);
  EXPECT_EQ(Fakes.Notes.Databases["apps/half.nsf"].Acl[0].Name, Fakes.Notes.User);
}

struct CreateFailureCase {
  const char* Name;
  NotesOp Op;
  uint32_t Call;  // of the operation, counted from the creation's start
  Lines Expected;
  bool Created;
};

class DatabaseCreateFailureTest : public DatabaseCreateTest, public ::testing::WithParamInterface<CreateFailureCase> {};

TEST_P(DatabaseCreateFailureTest, FailureGivesTheseLines) {
  Start();
  Faults.FailCall(GetParam().Op, Faults.Calls(GetParam().Op) + GetParam().Call, 0x0210);
  DbHandle db = 0;
  EXPECT_EQ(Create("", "apps/new.nsf", &db), GetParam().Expected);
  EXPECT_EQ(db != 0, GetParam().Created);
  // The target database alone stays open: no path leaves the new one behind.
  EXPECT_EQ(Fakes.Notes.OpenDatabaseCount(), 1u);
}

const char* const Status = "API ERROR: LCL (0x0210 - PKG_NSF+16), means: Error text of 0x0210";

INSTANTIATE_TEST_SUITE_P(
    Failures, DatabaseCreateFailureTest,
    ::testing::Values(
        CreateFailureCase{
            "Create", NotesOp::DbCreate, 1, {"KVR0034E: Unable to create the requested database.", Status}, false},
        CreateFailureCase{
            "FirstOpen", NotesOp::DbOpen, 1, {"KVR0014E: Unable to open database 'apps/new.nsf'.", Status}, false},
        CreateFailureCase{"AclCreate",
                          NotesOp::AclCreate,
                          1,
                          {"KVR0037E: Unable to create a new ACL note.", Status,
                           "KVR0036E: Unable to set the default ACL in the new database."},
                          false},
        CreateFailureCase{"User",
                          NotesOp::AclAddEntry,
                          1,
                          {"KVR0038E: Unable to add the current user to the ACL as Manager.", Status,
                           "KVR0036E: Unable to set the default ACL in the new database."},
                          false},
        CreateFailureCase{"DefaultEntry",
                          NotesOp::AclUpdateEntry,
                          1,
                          {"KVR0039W: Unable to set the default ACL entry to No Access.", Status},
                          true},
        CreateFailureCase{"Anonymous",
                          NotesOp::AclAddEntry,
                          2,
                          {"KVR0040W: Unable to add the anonymous ACL entry with No Access.", Status},
                          true},
        CreateFailureCase{"LocalDomainServers",
                          NotesOp::AclAddEntry,
                          3,
                          {"KVR0042W: Unable to add the LocalDomainServers ACL entry with Manager Access.", Status},
                          true},
        CreateFailureCase{"LocalDomainAdmins",
                          NotesOp::AclAddEntry,
                          4,
                          {"KVR0043W: Unable to add the LocalDomainAdmins ACL entry with Manager Access.", Status},
                          true},
        CreateFailureCase{"Store",
                          NotesOp::AclStore,
                          1,
                          {"KVR0044E: Unable to write the updated ACL to the new database.", Status,
                           "KVR0036E: Unable to set the default ACL in the new database."},
                          false}),
    [](const ::testing::TestParamInfo<CreateFailureCase>& info) { return std::string(info.param.Name); });

TEST_F(DatabaseCreateTest, ExistingUserEntryIsUpdated) {
  Start();
  Settings.LogLevel = LogLevel::Trace;
  Faults.FailCall(NotesOp::AclAddEntry, Faults.Calls(NotesOp::AclAddEntry) + 1, Err::AclEntryExists);
  DbHandle db = 0;
  Lines lines = Create("", "apps/new.nsf", &db);
  auto update =
      std::find(lines.begin(), lines.end(), "KVR0051T: Updating entry 'CN=Test User/O=Example' in pattern ACL. (1)");
  ASSERT_NE(update, lines.end());
  // The fake's empty ACL has no entry to update.
  ASSERT_NE(update + 1, lines.end());
  EXPECT_EQ(update[1], "KVR0038E: Unable to add the current user to the ACL as Manager.");
  EXPECT_EQ(Faults.Calls(NotesOp::AclUpdateEntry), 1u);
}

TEST_F(DatabaseCreateTest, ServerNameThatCannotBeCanonicalisedCreatesNothing) {
  Start();
  Faults.FailCall(NotesOp::CanonicalizeName, 1, 0x0A01);
  DbHandle db = 1;
  EXPECT_EQ(Create("Srv/Org", "apps/new.nsf", &db),
            (Lines{"KVR0012S: Unable to canonicalize server name 'Srv/Org'.",
                   "API ERROR: LCL (0x0A01 - PKG_NETWORK+1), means: Error text of 0x0A01"}));
  EXPECT_EQ(Faults.Calls(NotesOp::DbCreate), 0u);
}

class TargetDatabaseTest : public ::testing::Test {
 protected:
  FakePlatform Fakes;
  TestRunSettings Settings;
};

TEST_F(TargetDatabaseTest, UpdateRunOnAMissingTargetFails) {
  Settings.CreateDatabase = 0;
  {
    ExecEnvironment environment(0, nullptr, &Settings, Fakes.Get());
    EXPECT_EQ(environment.Initialised, 0);
    EXPECT_EQ(environment.RepositoryDatabase, 0u);
  }
  EXPECT_EQ(Fakes.Lines.Take(), (Lines{"KVR0014E: Unable to open database 'apps/crm.nsf'.",
                                       "API ERROR: LCL (0x0103 - PKG_OS+3), means: Error text of 0x0103",
                                       "KVR0003S: Unable to open the repository database."}));
}

TEST_F(TargetDatabaseTest, SecondCreationOfTheTargetFails) {
  Fakes.Notes.Databases["apps/crm.nsf"];
  {
    ExecEnvironment environment(0, nullptr, &Settings, Fakes.Get());
    EXPECT_EQ(environment.Initialised, 0);
  }
  EXPECT_EQ(Fakes.Lines.Take(), (Lines{"KVR0033E: Unable to create the requested database, it already exists.",
                                       "KVR0003S: Unable to open the repository database."}));
}

}  // namespace
