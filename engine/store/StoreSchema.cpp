#include "engine/store/StoreSchema.h"

#include <openssl/rand.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/store/StoreDatabase.h"
#include "engine/store/StoreRecords.h"
#include "engine/store/StoreStatement.h"

namespace store {

// notes: one row per note; times as TimeOrdinal numbers.
// items: a note's items in order (ord), value without its type word.
// special: slot (class bit) -> note; emptied when the note goes.
// acl: entries in order. meta: the database's records by key.
// Only the indexes a query uses: every index is a page more that a commit
// writes. Notes are found by ID and UNID; a search by class tests bits,
// which no index serves. An item's row is at its place, the note's ID times
// 2^31 plus its ord: a note's items lie together in the table's own order,
// found by their key alone (a name is looked for within one note), and the
// trigger deletes them with their note by that range. ?1 is the note's ID
// in the statements of engine/store/StoreDatabase.cpp that name a place.
const char* const BaseSchemaSql = R"(
CREATE TABLE meta(key TEXT PRIMARY KEY, value BLOB NOT NULL);
CREATE TABLE notes(
  id INTEGER PRIMARY KEY,
  unid BLOB NOT NULL UNIQUE,
  sequence INTEGER NOT NULL,
  sequence_time INTEGER NOT NULL,
  class INTEGER NOT NULL,
  modified INTEGER NOT NULL);
CREATE TABLE items(
  place INTEGER PRIMARY KEY,
  note INTEGER NOT NULL,
  ord INTEGER NOT NULL CHECK(ord >= 0 AND ord < 2147483648),
  name TEXT NOT NULL,
  type INTEGER NOT NULL,
  flags INTEGER NOT NULL,
  value BLOB NOT NULL,
  CHECK(place = note * 2147483648 + ord));
CREATE TRIGGER items_of_deleted_note AFTER DELETE ON notes
  BEGIN
    DELETE FROM items WHERE place BETWEEN OLD.id * 2147483648 AND OLD.id * 2147483648 + 2147483647;
  END;
CREATE TABLE special(
  slot INTEGER PRIMARY KEY,
  note INTEGER NOT NULL REFERENCES notes(id) ON DELETE CASCADE);
CREATE TABLE acl(
  ord INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  level INTEGER NOT NULL,
  flags INTEGER NOT NULL,
  privileges BLOB NOT NULL,
  is_default INTEGER NOT NULL);
)";

// The design classes are 0x7F9E: every class bit but 0x0001, 0x0020, 0x0040.
// The triggers avoid INSERT OR IGNORE: a writer's own conflict clause (an
// upsert's) would override it. design_state holds, in its row 0, a random
// token that every change of the index rows replaces (a rollback brings back
// an older token, never the one a collection read after the rolled-back
// change), and a row for each note queued to be indexed again: one table,
// so that a commit that queues a note and indexes it touches one page.
const char* const DesignIndexSchemaSql = R"(
CREATE TABLE design_keys(
  key TEXT NOT NULL,
  note INTEGER NOT NULL,
  class INTEGER NOT NULL,
  PRIMARY KEY(key, note)) WITHOUT ROWID;
CREATE INDEX design_keys_by_note ON design_keys(note);
CREATE TABLE design_state(id INTEGER PRIMARY KEY, token INTEGER);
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

// Layout 1 had an index of notes by class and one of items by name, which
// no query used, and recorded the last note ID at every new note.
const char* const Layout1BaseSchemaSql = R"(
CREATE TABLE meta(key TEXT PRIMARY KEY, value BLOB NOT NULL);
CREATE TABLE notes(
  id INTEGER PRIMARY KEY,
  unid BLOB NOT NULL UNIQUE,
  sequence INTEGER NOT NULL,
  sequence_time INTEGER NOT NULL,
  class INTEGER NOT NULL,
  modified INTEGER NOT NULL);
CREATE INDEX notes_by_class ON notes(class);
CREATE TABLE items(
  note INTEGER NOT NULL REFERENCES notes(id) ON DELETE CASCADE,
  ord INTEGER NOT NULL,
  name TEXT NOT NULL,
  type INTEGER NOT NULL,
  flags INTEGER NOT NULL,
  value BLOB NOT NULL,
  PRIMARY KEY(note, ord));
CREATE INDEX items_by_name ON items(name COLLATE NOCASE, note);
CREATE TABLE special(
  slot INTEGER PRIMARY KEY,
  note INTEGER NOT NULL REFERENCES notes(id) ON DELETE CASCADE);
CREATE TABLE acl(
  ord INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  level INTEGER NOT NULL,
  flags INTEGER NOT NULL,
  privileges BLOB NOT NULL,
  is_default INTEGER NOT NULL);
)";

// Layout 1 kept the queue of notes to index and the token in two tables.
const char* const Layout1DesignIndexSchemaSql = R"(
CREATE TABLE design_keys(
  key TEXT NOT NULL,
  note INTEGER NOT NULL,
  class INTEGER NOT NULL,
  PRIMARY KEY(key, note)) WITHOUT ROWID;
CREATE INDEX design_keys_by_note ON design_keys(note);
CREATE TABLE design_queue(note INTEGER PRIMARY KEY);
CREATE TABLE design_state(id INTEGER PRIMARY KEY CHECK(id = 1), token INTEGER NOT NULL);
CREATE TRIGGER design_queue_insert AFTER INSERT ON notes
  WHEN (NEW.class & 0x7F9E) != 0
  BEGIN
    INSERT INTO design_queue SELECT NEW.id WHERE NOT EXISTS (SELECT 1 FROM design_queue WHERE note = NEW.id);
  END;
CREATE TRIGGER design_queue_update AFTER UPDATE ON notes
  WHEN ((NEW.class | OLD.class) & 0x7F9E) != 0
  BEGIN
    INSERT INTO design_queue SELECT NEW.id WHERE NOT EXISTS (SELECT 1 FROM design_queue WHERE note = NEW.id);
    INSERT INTO design_queue SELECT OLD.id WHERE NOT EXISTS (SELECT 1 FROM design_queue WHERE note = OLD.id);
  END;
CREATE TRIGGER design_queue_delete AFTER DELETE ON notes
  WHEN (OLD.class & 0x7F9E) != 0
  BEGIN
    INSERT INTO design_queue SELECT OLD.id WHERE NOT EXISTS (SELECT 1 FROM design_queue WHERE note = OLD.id);
  END;
)";

const EarlierLayout EarlierLayouts[1] = {{1, Layout1BaseSchemaSql, Layout1DesignIndexSchemaSql}};

namespace {

std::vector<unsigned char> Bytes(const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  return std::vector<unsigned char>(b, b + n);
}

std::vector<unsigned char> TextBytes(const char* text) { return Bytes(text, strlen(text)); }

// A plain 32 x 32 icon, 4 bits a pixel, with a frame so it is visible.
std::vector<unsigned char> DefaultIconBitmap() {
  std::vector<unsigned char> icon(512, 0x00);
  for (size_t row = 0; row < 32; ++row)
    for (size_t col = 0; col < 16; ++col)
      if (row == 0 || row == 31 || col == 0 || col == 15) icon[row * 16 + col] = 0x77;
  return icon;
}

}  // namespace

bool CreateSchema(sqlite3* db) { return sqlite3_exec(db, BaseSchemaSql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool SeedDatabase(Database& db, uint16_t build) {
  TimeDate replica{};
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&replica), sizeof replica) != 1) return false;
  char info[128] = {};
  VersionRecord version{};
  version.Field[0] = 1;  // release 1.0.0 of this engine's file format
  if (db.SetMeta("schema", EncodeRecord(int64_t{SchemaVersion})) != 0 ||
      db.SetMeta("replica", EncodeRecord(replica)) != 0 || db.SetInfo(info) != 0 ||
      db.SetMeta("version", EncodeRecord(version)) != 0 || db.SetMeta("build", EncodeRecord(uint32_t{build})) != 0)
    return false;

  StoredNote icon;
  icon.Class = NoteClass::Icon;
  icon.Items.push_back({"IconBitmap", ItemType::Raw, ItemFlagSummary, DefaultIconBitmap()});
  // Born incomplete, in the same transaction as the file: its creator's
  // title step removes the mark (platform/NotesTypes.h).
  icon.Items.push_back({CreationIncompleteItem, ItemType::Text, ItemFlagSummary, TextBytes("1")});
  if (db.WriteNote(&icon) != 0 || db.SetSpecialNote(NoteClass::Icon, icon.Id) != 0) return false;

  // The design collection selects every design note, sorted by title.
  StoredNote design;
  design.Class = NoteClass::DefaultBit | NoteClass::Design;
  design.Items.push_back({"$Version", ItemType::Text, ItemFlagSummary, TextBytes("J")});
  design.Items.push_back({"$DesignVersion", ItemType::Text, ItemFlagSummary, TextBytes("4")});
  design.Items.push_back({"$FormulaClass", ItemType::Text, ItemFlagSummary, TextBytes("3724")});
  design.Items.push_back({"$Formula", ItemType::Formula, ItemFlagSummary, TextBytes("SELECT @All")});
  design.Items.push_back({"$Collation", ItemType::Raw, ItemFlagSummary, TextBytes("$TITLE ascending")});
  return db.WriteNote(&design) == 0 && db.SetSpecialNote(NoteClass::Design, design.Id) == 0;
}

}  // namespace store
