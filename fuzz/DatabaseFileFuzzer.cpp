// Database files from elsewhere: a database the engine made, changed by
// arbitrary SQL on a plain connection (schema objects planted, altered or
// dropped, rows edited), then opened by the engine. An open that succeeds
// found the engine's schema and nothing else, and a note and an ACL saved
// then read back as they were written: nothing planted ran. An open that
// fails names the schema, a damaged file or an unreadable one.
//
// Input: SQL text.
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineErrors.h"
#include "engine/store/SchemaCheck.h"
#include "engine/store/StoreDatabase.h"
#include "fuzz/FuzzDirectory.h"

namespace {

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

// The bytes of a new database, made once per process.
const std::string& Template() {
  static const std::string* bytes = [] {
    std::string file = FuzzDirectory() + "/template.nsf";
    std::unique_ptr<store::Database> db;
    if (store::Database::Create(file, 400, &db) != 0) {
      std::fprintf(stderr, "database_file: the template could not be made\n");
      std::abort();
    }
    db.reset();
    std::ifstream in(file, std::ios::binary);
    return new std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return *bytes;
}

// VACUUM INTO writes a copy wherever it is told.
bool WritesElsewhere(const std::string& sql) {
  std::string lower;
  for (char c : sql) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower.find("vacuum") != std::string::npos;
}

void RemoveFiles(const std::string& file) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal", "-values"}) unlink((file + suffix).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = FuzzDirectory() + "/handed.nsf";
  RemoveFiles(file);
  std::ofstream(file, std::ios::binary) << Template();
  std::string sql(reinterpret_cast<const char*>(data), size);
  sqlite3* plain = nullptr;
  if (sqlite3_open_v2(file.c_str(), &plain, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK && !WritesElsewhere(sql)) {
    // No other file attached, and a bound on the work.
    sqlite3_limit(plain, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_progress_handler(plain, 100000, [](void*) { return 1; }, nullptr);
    sqlite3_exec(plain, sql.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_close(plain);

  std::unique_ptr<store::Database> db;
  NotesStatus status = store::Database::Open(file, &db);
  if (status != 0) {
    NotesStatus code = StatusCode(status);
    Check(code == EngineErr::ForeignTrigger || code == EngineErr::ForeignView || code == EngineErr::ForeignTable ||
          code == EngineErr::ForeignIndex || code == EngineErr::Corrupt || code == EngineErr::StoreIo);
    return 0;
  }
  std::vector<std::string> differences;
  Check(store::CheckSchema(db->Handle(), &differences) == 0 && differences.empty());
  store::StoredNote note;
  note.Class = 0x0001;
  note.Items.push_back({"Subject", 0x0500, 0x0004, {'h', 'i'}});
  std::vector<store::AclEntry> acl(1);
  acl[0].Name = "CN=Fuzz/O=Test";
  acl[0].Level = 6;
  if (db->WriteNote(&note) == 0 && db->WriteAcl(acl) == 0) {
    store::StoredNote read;
    std::vector<store::AclEntry> readAcl;
    Check(db->ReadNote(note.Id, &read) == 0 && read.Items.size() == 1 && read.Items[0].Value == note.Items[0].Value);
    Check(db->ReadAcl(&readAcl) == 0 && readAcl.size() == 1 && readAcl[0].Name == acl[0].Name);
  }
  return 0;
}
