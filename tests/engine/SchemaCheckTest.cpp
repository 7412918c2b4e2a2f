// The engine's own schema passes its check with or without the design
// index; half a design index does not; and the connection the engine works
// on cannot be talked into rewriting the schema behind the check's back.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "engine/EngineErrors.h"
#include "engine/collection/DesignIndex.h"
#include "engine/store/SchemaCheck.h"
#include "engine/store/StoreDatabase.h"
#include "tests/support/EngineTestBed.h"

namespace {

class SchemaCheckTest : public EngineTestBed {
 protected:
  void SetUp() override {
    EngineTestBed::SetUp();
    // The fatal assertion ends SetUp, and GoogleTest then skips the test body but still runs
    // TearDown, so Db can be 0 there.
    Db = CreateAndOpen("app.nsf");
    ASSERT_NE(Db, 0u);
  }
  void TearDown() override {
    if (Db != 0) Notes->DbClose(Db);
    EngineTestBed::TearDown();
  }
  // Checks the file by path while Db still holds it open. A status other than the expected one is
  // a non-fatal failure, so the lines found are returned and can still be compared.
  std::vector<std::string> Differences(NotesStatus expected) {
    std::vector<std::string> lines;
    EXPECT_EQ(StatusCode(store::CheckSchemaOfFile(DataDir + "/app.nsf", &lines)), expected);
    return lines;
  }
  DbHandle Db = 0;
};

TEST_F(SchemaCheckTest, TheEnginesOwnSchemaPassesWithAndWithoutTheDesignIndex) {
  store::Database& store = *Notes->DbStore(Db);
  EXPECT_TRUE(Differences(0).empty());
  ASSERT_EQ(collection::CreateDesignIndex(store), 0);
  EXPECT_TRUE(Differences(0).empty());
  ASSERT_EQ(collection::DropDesignIndex(store), 0);
  EXPECT_TRUE(Differences(0).empty());
}

TEST_F(SchemaCheckTest, HalfADesignIndexIsADamagedFile) {
  ASSERT_EQ(collection::CreateDesignIndex(*Notes->DbStore(Db)), 0);
  // Dropping one trigger through the store's own connection leaves the rest of the design index in
  // place, and the check then reports exactly that one missing trigger.
  ASSERT_EQ(sqlite3_exec(Notes->DbStore(Db)->Handle(), "DROP TRIGGER design_queue_delete", nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(Differences(EngineErr::Corrupt),
            (std::vector<std::string>{"schema: trigger 'design_queue_delete' on 'notes' is missing"}));
  Notes->DbClose(Db);
  // Clearing the handle keeps TearDown from closing it a second time, after the engine that issued
  // it has been restarted.
  Db = 0;
  RestartEngine();
  DbHandle db = 0;
  EXPECT_EQ(StatusCode(Notes->DbOpen("app.nsf", &db)), EngineErr::Corrupt);
}

TEST_F(SchemaCheckTest, TheEnginesConnectionCannotRewriteTheSchema) {
  sqlite3* db = Notes->DbStore(Db)->Handle();
  const char* attempts[] = {
      "PRAGMA writable_schema=ON; UPDATE sqlite_schema SET sql = 'CREATE TABLE acl(x)' WHERE name = 'acl'",
      "PRAGMA writable_schema=ON; INSERT INTO sqlite_schema VALUES('trigger', 'evil', 'notes', 0, "
      "'CREATE TRIGGER evil AFTER INSERT ON notes BEGIN DELETE FROM acl; END')",
  };
  for (const char* sql : attempts) {
    SCOPED_TRACE(sql);
    EXPECT_NE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  }
  sqlite3_stmt* trusted = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA trusted_schema", -1, &trusted, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(trusted), SQLITE_ROW);
  // With trusted_schema at 0, SQLite lets triggers and views call only those application-defined
  // functions that are marked innocuous.
  EXPECT_EQ(sqlite3_column_int(trusted, 0), 0);
  sqlite3_finalize(trusted);
  EXPECT_TRUE(Differences(0).empty());
}

}  // namespace
