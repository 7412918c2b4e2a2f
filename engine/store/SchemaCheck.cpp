/*
 * Compares the objects listed in a file's sqlite_schema with those SQLite lists after running the
 * engine's own schema text in a memory database. CheckSchema tries the present layout first and
 * the earlier ones only when that fails, so a match with an old layout replaces the differences
 * found. The reference schemas are built once, on first use, and kept for the life of the process.
 * CheckSchemaOfFile wraps the same check in a read-only connection of its own.
 */
#include "engine/store/SchemaCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "engine/EngineErrors.h"
#include "engine/store/StoreSchema.h"
#include "engine/store/StoreStatement.h"
#include "engine/store/StoreStatus.h"

namespace store {

namespace {

struct SchemaObject {
  std::string Type;  // table, index, trigger, view
  std::string Name;
  std::string Table;
  std::string Sql;  // as sqlite_schema keeps it; empty for an automatic index
  bool Optional = false;
};

// Every object of the connection's schema; an SQLite result code.
int ReadObjects(sqlite3* db, std::vector<SchemaObject>* out) {
  Statement list(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY rowid");
  // The caller sees SQLITE_DONE when the whole list was read; any other code means that *out may
  // be partial.
  int rc;
  while ((rc = list.Step()) == SQLITE_ROW) out->push_back({list.Text(0), list.Text(1), list.Text(2), list.Text(3)});
  // A statement that did not prepare (a file that is no database) steps to SQLITE_ERROR.
  return rc == SQLITE_ERROR ? sqlite3_errcode(db) : rc;
}

// Wording and table are left out on purpose: an altered object still pairs with the engine's and
// is reported once as differing, not as one foreign object and one missing.
bool Same(const SchemaObject& a, const SchemaObject& b) { return a.Type == b.Type && a.Name == b.Name; }

// The objects of a layout as the engine makes them, read back from a
// database in memory so that they are worded exactly as SQLite keeps them.
std::vector<SchemaObject> BuildSchema(const char* baseSql, const char* designIndexSql) {
  // The schema is read twice, before and after the design index is added; what appears only in the
  // second reading is optional.
  std::vector<SchemaObject> base;
  std::vector<SchemaObject> all;
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, baseSql, nullptr, nullptr, nullptr) == SQLITE_OK &&
            ReadObjects(db, &base) == SQLITE_DONE &&
            sqlite3_exec(db, designIndexSql, nullptr, nullptr, nullptr) == SQLITE_OK &&
            ReadObjects(db, &all) == SQLITE_DONE;
  // sqlite3_close refuses a connection that still has prepared statements, so they are dropped
  // first. This runs after a failure too.
  ForgetStatements(db);
  sqlite3_close(db);
  // An empty list stands for failure, and both users of these lists test for it.
  if (!ok) return {};
  for (SchemaObject& object : all)
    object.Optional = std::none_of(base.begin(), base.end(), [&](const SchemaObject& b) { return Same(b, object); });
  return all;
}

const std::vector<SchemaObject>& EngineSchema() {
  static const std::vector<SchemaObject> objects = BuildSchema(BaseSchemaSql, DesignIndexSchemaSql);
  return objects;
}

struct Layout {
  int64_t Version;
  std::vector<SchemaObject> Objects;
};

const std::vector<Layout>& EarlierSchemas() {
  static const std::vector<Layout> layouts = [] {
    std::vector<Layout> built;
    for (const EarlierLayout& layout : EarlierLayouts)
      built.push_back({layout.Version, BuildSchema(layout.BaseSchemaSql, layout.DesignIndexSchemaSql)});
    return built;
  }();
  return layouts;
}

NotesStatus ForeignStatus(const std::string& type) {
  if (type == "trigger") return EngineErr::ForeignTrigger;
  if (type == "view") return EngineErr::ForeignView;
  if (type == "index") return EngineErr::ForeignIndex;
  return EngineErr::ForeignTable;
}

// A name from the file as a line shows it: quoted, control bytes as \xNN.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (unsigned char c : text) {
    // The backslash and the quote are escaped as well, so the shown name has one reading: a'b
    // becomes 'a\x27b', and a line feed becomes \x0A and cannot break the line. Bytes from 0x80 up
    // pass unchanged.
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '\'') {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "'";
}

std::string Describe(const SchemaObject& object) {
  std::string text = object.Type + " " + Quoted(object.Name);
  if (object.Type == "index" || object.Type == "trigger") text += " on " + Quoted(object.Table);
  return text;
}

// The differences of the file's objects from a layout's, and the status of the first.
NotesStatus Compare(const std::vector<SchemaObject>& file, const std::vector<SchemaObject>& engine,
                    std::vector<std::string>* differences) {
  NotesStatus first = 0;
  auto note = [&](NotesStatus status, const std::string& line) {
    // The file's objects are gone through before the missing ones, so a file with an unknown
    // trigger and a lacking table returns ForeignTrigger, while differences gets a line for both.
    if (first == 0) first = status;
    differences->push_back("schema: " + line);
  };
  for (const SchemaObject& object : file) {
    auto own = std::find_if(engine.begin(), engine.end(), [&](const SchemaObject& o) { return Same(o, object); });
    if (own == engine.end())
      note(ForeignStatus(object.Type), Describe(object) + " is not one this engine writes");
    else if (own->Table != object.Table || own->Sql != object.Sql)
      note(ForeignStatus(object.Type), Describe(object) + " differs from the one this engine writes");
  }
  auto present = [&](const SchemaObject& o) {
    return std::any_of(file.begin(), file.end(), [&](const SchemaObject& f) { return Same(f, o); });
  };
  // One object of the design index makes the rest of it required. If it had three objects, a file
  // with none of them passes, and a file with one gets two lines for the others.
  bool designIndex = std::any_of(engine.begin(), engine.end(), [&](const SchemaObject& o) {
    return o.Optional && present(o);
  });
  for (const SchemaObject& object : engine)
    if ((!object.Optional || designIndex) && !present(object))
      note(EngineErr::Corrupt, Describe(object) + " is missing");
  return first;
}

}  // namespace

NotesStatus CheckSchema(sqlite3* db, std::vector<std::string>* differences) {
  differences->clear();
  const std::vector<SchemaObject>& engine = EngineSchema();
  // Without the reference every object of the file would look foreign, so the check stops here.
  if (engine.empty()) return EngineErr::StoreIo;
  std::vector<SchemaObject> file;
  int rc = ReadObjects(db, &file);
  if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB) return EngineErr::Corrupt;
  if (rc != SQLITE_DONE) return StatusOfResult(db, rc);
  NotesStatus status = Compare(file, engine, differences);
  if (status == 0) return 0;
  // A file of an earlier layout, exactly as it was made, is named as such.
  for (const Layout& layout : EarlierSchemas()) {
    std::vector<std::string> earlier;
    // An earlier layout that could not be built has no objects and would match an empty file, so
    // it is passed over. The lines in earlier are thrown away, as only an exact match counts.
    if (layout.Objects.empty() || Compare(file, layout.Objects, &earlier) != 0) continue;
    *differences = {"schema: the file is of layout " + std::to_string(layout.Version) +
                    ", made by an earlier version; this engine reads layout " + std::to_string(SchemaVersion) +
                    " only"};
    return EngineErr::EarlierLayout;
  }
  return status;
}

NotesStatus CheckSchemaOfFile(const std::string& file, std::vector<std::string>* differences) {
  differences->clear();
  struct stat st;
  // Tested beforehand because SQLite's open reports a missing file with the same general failure
  // as other causes.
  if (stat(file.c_str(), &st) != 0) return EngineErr::FileMissing;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails, and it must be closed;
    // closing null does nothing.
    sqlite3_close(db);
    return EngineErr::StoreIo;
  }
  // Both settings come before CheckSchema runs the first query, so the file's schema is already
  // read under them.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  NotesStatus status = CheckSchema(db, differences);
  ForgetStatements(db);
  sqlite3_close(db);
  return status;
}

}  // namespace store
