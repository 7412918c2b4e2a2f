/*
 * Builds access lists in memory through the engine's calls, stores them in a new database and
 * reads the entries back through the store layer, so the checks see the stored form. A list goes
 * through create, add or update, store and free; its handle stays the caller's after the store.
 * Both tests end by checking that nothing is left open.
 */
#include <vector>

#include "engine/store/StoreDatabase.h"
#include "tests/support/EngineTestBed.h"

namespace {

class AclTest : public EngineTestBed {
 protected:
  const uint8_t None[10] = {};
};

TEST_F(AclTest, EntriesAreStoredInTheOrderTheyWereMade) {
  DbHandle db = CreateAndOpen("acl.nsf");
  MemHandle acl = 0;
  ASSERT_EQ(Notes->AclCreate(&acl), 0);
  EXPECT_EQ(Notes->OpenBlockCount(), 1u);
  ASSERT_EQ(Notes->AclAddEntry(acl, "CN=Jane Doe/O=Acme", 6, None, 0x0020), 0);
  // A null name means the default entry. No add made one, and the next test stores a list without
  // any, so this update creates it, which is why -Default- comes second below.
  ASSERT_EQ(Notes->AclUpdateEntry(acl, nullptr, 0x000A, nullptr, 0, None, 0x1600), 0);
  ASSERT_EQ(Notes->AclAddEntry(acl, "Anonymous", 0, None, 0x1620), 0);
  ASSERT_EQ(Notes->AclAddEntry(acl, "LocalDomainServers", 6, None, 0x0042), 0);
  ASSERT_EQ(Notes->AclAddEntry(acl, "LocalDomainAdmins", 6, None, 0x0060), 0);
  ASSERT_EQ(Notes->AclStore(db, acl, 0, 1), 0);
  EXPECT_EQ(Notes->MemFree(acl), 0);
  EXPECT_EQ(Notes->DbClose(db), 0);
  // After the restart the entries must come from the file, not from what the first engine held in
  // memory.
  RestartEngine();

  ASSERT_EQ(Notes->DbOpen("acl.nsf", &db), 0);
  std::vector<store::AclEntry> entries;
  ASSERT_EQ(Notes->DbStore(db)->ReadAcl(&entries), 0);
  struct Expected {
    const char* Name;
    uint16_t Level;
    uint16_t Flags;
    bool IsDefault;
  } expected[] = {{"CN=Jane Doe/O=Acme", 6, 0x0020, false},
                  {"-Default-", 0, 0x1600, true},
                  {"Anonymous", 0, 0x1620, false},
                  {"LocalDomainServers", 6, 0x0042, false},
                  {"LocalDomainAdmins", 6, 0x0060, false}};
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].Name, expected[i].Name);
    EXPECT_EQ(entries[i].Level, expected[i].Level);
    EXPECT_EQ(entries[i].Flags, expected[i].Flags);
    EXPECT_EQ(entries[i].IsDefault, expected[i].IsDefault);
  }
  EXPECT_EQ(Notes->DbClose(db), 0);
  ExpectNothingOpen();
}

TEST_F(AclTest, ANameThatExistsInAnyCaseIsRefusedAndCanBeUpdated) {
  MemHandle acl = 0;
  ASSERT_EQ(Notes->AclCreate(&acl), 0);
  ASSERT_EQ(Notes->AclAddEntry(acl, "CN=Jane Doe/O=Acme", 3, None, 0), 0);
  EXPECT_EQ(StatusCode(Notes->AclAddEntry(acl, "cn=jane doe/o=ACME", 6, None, 0)), Err::AclEntryExists);
  // The lookup ignores case, and the null new name keeps the stored spelling. The refused add also
  // asked for level 6, so it is the flags 0x0020 that tie the result to this update.
  ASSERT_EQ(Notes->AclUpdateEntry(acl, "cn=jane doe/o=acme", 0x000A, nullptr, 6, None, 0x0020), 0);
  EXPECT_EQ(StatusCode(Notes->AclUpdateEntry(acl, "Nobody", 0x000A, nullptr, 6, None, 0)), Err::NotFound);
  DbHandle db = CreateAndOpen("update.nsf");
  ASSERT_EQ(Notes->AclStore(db, acl, 0, 1), 0);
  std::vector<store::AclEntry> entries;
  ASSERT_EQ(Notes->DbStore(db)->ReadAcl(&entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Name, "CN=Jane Doe/O=Acme");
  EXPECT_EQ(entries[0].Level, 6);
  EXPECT_EQ(entries[0].Flags, 0x0020);
  EXPECT_EQ(Notes->MemFree(acl), 0);
  EXPECT_EQ(Notes->DbClose(db), 0);
  ExpectNothingOpen();
}

}  // namespace
