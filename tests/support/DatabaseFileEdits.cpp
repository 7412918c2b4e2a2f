/*
 * Reads, overwrites and alters files on disk directly, without going through the engine, and
 * supplies the fixture paths and expected schema lines that go with such files.
 */
#include "tests/support/DatabaseFileEdits.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the file is written out before
  // the function returns.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool RunSqlOnFile(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE a missing file makes the open fail instead of leaving a new empty
  // database behind.
  bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  // SQLite usually hands back a handle even when the open fails, so it is closed on both paths;
  // closing null does nothing.
  sqlite3_close(db);
  return ok;
}

std::string LayoutFixturePath(const std::string& name) {
  return std::string(TESSELD_SOURCE_DIR) + "/tests/engine/fixtures/layouts/" + name;
}

std::vector<std::string> Layout1DifferencesWith(const std::string& extra) {
  // The order counts: extra comes after the objects found in the file and before the one it lacks.
  return {"schema: index 'notes_by_class' on 'notes' is not one this engine writes",
          "schema: table 'items' differs from the one this engine writes",
          "schema: index 'sqlite_autoindex_items_1' on 'items' is not one this engine writes",
          "schema: index 'items_by_name' on 'items' is not one this engine writes",
          "schema: table 'design_queue' is not one this engine writes",
          "schema: table 'design_state' differs from the one this engine writes",
          "schema: trigger 'design_queue_insert' on 'notes' differs from the one this engine writes",
          "schema: trigger 'design_queue_update' on 'notes' differs from the one this engine writes",
          "schema: trigger 'design_queue_delete' on 'notes' differs from the one this engine writes",
          extra,
          "schema: trigger 'items_of_deleted_note' on 'notes' is missing"};
}
