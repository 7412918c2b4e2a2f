#include "engine/store/LayoutUpgrade.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/EngineErrors.h"
#include "engine/store/SchemaCheck.h"
#include "engine/store/StoreConnection.h"
#include "engine/store/StoreDatabase.h"
#include "engine/store/StoreRecords.h"
#include "engine/store/StoreSchema.h"
#include "engine/store/StoreStatement.h"
#include "engine/store/StoreStatus.h"

namespace store {

namespace {

// Layout 1 to 2, the tables every file has: the indexes of notes by class
// and of items by name go, and the items move into a table keyed by their
// place, in the order of their places. Every object made is worded as
// layout 2 words it (StoreSchema.cpp), so the file passes the exact check;
// the words stay here when a later layout changes StoreSchema.cpp, since
// this step makes layout 2 and the next step goes on from there.
constexpr const char* Layout1To2BaseSql = R"(
DROP INDEX notes_by_class;
DROP INDEX items_by_name;
ALTER TABLE items RENAME TO layout1_items;
CREATE TABLE items(
  place INTEGER PRIMARY KEY,
  note INTEGER NOT NULL,
  ord INTEGER NOT NULL CHECK(ord >= 0 AND ord < 2147483648),
  name TEXT NOT NULL,
  type INTEGER NOT NULL,
  flags INTEGER NOT NULL,
  value BLOB NOT NULL,
  CHECK(place = note * 2147483648 + ord));
INSERT INTO items(place, note, ord, name, type, flags, value)
  SELECT note * 2147483648 + ord, note, ord, name, type, flags, value FROM layout1_items ORDER BY note, ord;
DROP TABLE layout1_items;
CREATE TRIGGER items_of_deleted_note AFTER DELETE ON notes
  BEGIN
    DELETE FROM items WHERE place BETWEEN OLD.id * 2147483648 AND OLD.id * 2147483648 + 2147483647;
  END;
)";

// Layout 1 to 2, the design index when the file has one: its rows stay, its
// token goes to row 0 of design_state and each queued note to a row of its
// own, so that the collection reads the same rows and indexes the same notes
// again. The triggers named the queue's table and are made anew.
constexpr const char* Layout1To2DesignIndexSql = R"(
DROP TRIGGER design_queue_insert;
DROP TRIGGER design_queue_update;
DROP TRIGGER design_queue_delete;
ALTER TABLE design_state RENAME TO layout1_design_state;
CREATE TABLE design_state(id INTEGER PRIMARY KEY, token INTEGER);
INSERT INTO design_state(id, token) SELECT 0, token FROM layout1_design_state;
INSERT INTO design_state(id) SELECT note FROM design_queue ORDER BY note;
DROP TABLE layout1_design_state;
DROP TABLE design_queue;
CREATE TRIGGER design_queue_insert AFTER INSERT ON notes
  WHEN (NEW.class & 0x7F9E) != 0
  BEGIN
    INSERT INTO design_state(id) SELECT NEW.id WHERE NOT EXISTS (SELECT 1 FROM design_state WHERE id = NEW.id);
  END;
CREATE TRIGGER design_queue_update AFTER UPDATE ON notes
  WHEN ((NEW.class | OLD.class) & 0x7F9E) != 0
  BEGIN
    INSERT INTO design_state(id) SELECT NEW.id WHERE NOT EXISTS (SELECT 1 FROM design_state WHERE id = NEW.id);
    INSERT INTO design_state(id) SELECT OLD.id WHERE NOT EXISTS (SELECT 1 FROM design_state WHERE id = OLD.id);
  END;
CREATE TRIGGER design_queue_delete AFTER DELETE ON notes
  WHEN (OLD.class & 0x7F9E) != 0
  BEGIN
    INSERT INTO design_state(id) SELECT OLD.id WHERE NOT EXISTS (SELECT 1 FROM design_state WHERE id = OLD.id);
  END;
)";

// What turns a file of layout From into one of layout From + 1.
struct LayoutStep {
  int64_t From;
  const char* BaseSql;
  const char* DesignIndexSql;
};
// Layout 3 has the tables of layout 2; its files may keep values outside
// (ValueFile.h), which a version that reads layout 2 must refuse: only the
// record of the layout changes.
constexpr LayoutStep LayoutSteps[] = {{1, Layout1To2BaseSql, Layout1To2DesignIndexSql}, {2, "", ""}};
// The layout before the present one has the same schema.
constexpr int64_t LayoutOfSameSchema = 2;

// The connection and the run lock of the file being upgraded, given up as
// Database gives them up: SQLite closes the file before the lock goes, and
// a transaction not committed is rolled back.
struct UpgradeConnection {
  ~UpgradeConnection() {
    if (Db != nullptr) {
      if (!sqlite3_get_autocommit(Db)) sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
      ForgetStatements(Db);
      sqlite3_close(Db);
    }
    if (RunLock >= 0) close(RunLock);
  }
  sqlite3* Db = nullptr;
  int RunLock = -1;
};

NotesStatus Exec(sqlite3* db, const char* sql) {
  return StatusOfResult(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

// The layout the file's schema record names; EngineErr::Corrupt when it has none.
NotesStatus RecordedLayout(sqlite3* db, int64_t* out) {
  Statement get(db, "SELECT value FROM meta WHERE key = 'schema'");
  int rc = get.Step();
  if (rc == SQLITE_DONE) return EngineErr::Corrupt;
  if (rc != SQLITE_ROW) return get.Fault();
  return DecodeRecord(get.Blob(0), out) ? 0 : EngineErr::Corrupt;
}

NotesStatus HasDesignIndex(sqlite3* db, bool* out) {
  Statement probe(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'design_keys'");
  int rc = probe.Step();
  *out = rc == SQLITE_ROW;
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? 0 : probe.Fault();
}

// Runs the steps from the file's layout to the present one, inside the
// open transaction, and records the layout reached.
NotesStatus RunSteps(sqlite3* db, int64_t layout) {
  bool designIndex = false;
  NotesStatus status = HasDesignIndex(db, &designIndex);
  for (; status == 0 && layout < SchemaVersion; ++layout) {
    const LayoutStep* step = nullptr;
    for (const LayoutStep& s : LayoutSteps)
      if (s.From == layout) step = &s;
    if (step == nullptr) return EngineErr::Corrupt;
    status = Exec(db, step->BaseSql);
    if (status == 0 && designIndex) status = Exec(db, step->DesignIndexSql);
  }
  if (status != 0) return status;
  Statement record(db, "UPDATE meta SET value = ? WHERE key = 'schema'");
  RecordBytes version = EncodeRecord(int64_t{SchemaVersion});
  record.Bind(1, version.data(), version.size());
  return record.Step() == SQLITE_DONE ? 0 : record.Fault();
}

}  // namespace

NotesStatus UpgradeLayout(const std::string& file, int64_t* from, std::vector<std::string>* differences) {
  differences->clear();
  struct stat st;
  if (stat(file.c_str(), &st) != 0) return EngineErr::FileMissing;
  if (!S_ISREG(st.st_mode)) return EngineErr::Corrupt;
  UpgradeConnection connection;
  NotesStatus status = TakeRunLock(file, Database::RunLockWaitMs, &connection.RunLock);
  if (status == 0) status = OpenConnection(file, SQLITE_OPEN_READWRITE, &connection.Db);
  if (status != 0) return status;
  sqlite3* db = connection.Db;
  // Checked before anything of the file runs, as an open checks it; then
  // again in the transaction, which another upgrade may have come before.
  // A file of the present schema is of this layout, or of the layout before
  // it, which has the same tables.
  int64_t layout = 0;
  for (int pass = 0; pass < 2; ++pass) {
    status = CheckSchema(db, differences);
    const bool presentSchema = status == 0;
    if (!presentSchema && StatusCode(status) != EngineErr::EarlierLayout) return status;
    if (!presentSchema) differences->clear();
    status = RecordedLayout(db, &layout);
    if (status != 0) return status;
    if (presentSchema && layout == SchemaVersion) {
      *from = layout;
      return 0;
    }
    if (layout >= SchemaVersion || (presentSchema ? layout != LayoutOfSameSchema : layout >= LayoutOfSameSchema))
      return EngineErr::Corrupt;
    if (pass == 1) break;
    connection.Db = nullptr;  // a connection that cannot be configured is closed
    status = ConfigureConnection(db, false);
    if (status != 0) return status;
    connection.Db = db;
    status = Exec(db, "BEGIN IMMEDIATE");
    if (status != 0) return status;
  }
  if (status == 0) status = RunSteps(db, layout);
  if (status != 0) return status;
  // The steps' wording must give exactly the present schema; a file that
  // would be refused at its next open is not committed.
  std::vector<std::string> after;
  if (CheckSchema(db, &after) != 0) return EngineErr::StoreFault;
  status = Exec(db, "COMMIT");
  if (status != 0) return status;
  *from = layout;
  // The commit is in the log; moving it into the file now leaves no log
  // behind. Should the checkpoint fail, the next open reads the log.
  Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  return 0;
}

}  // namespace store
