// The schema of a database file, and the notes a new database starts with.
#pragma once

#include <sqlite3.h>

#include <cstdint>

namespace store {

class Database;

// The schema version this engine writes and reads (meta key "schema").
constexpr int64_t SchemaVersion = 3;

// The tables and indexes every database file has.
extern const char* const BaseSchemaSql;
// The tables, index and triggers of the design collection's index, which
// collection/DesignIndex.h installs and drops as one.
extern const char* const DesignIndexSchemaSql;

// A layout of files made by an earlier version: recognised only so that such
// a file is refused by name, never read as if it were of this layout.
struct EarlierLayout {
  int64_t Version;
  const char* BaseSchemaSql;
  const char* DesignIndexSchemaSql;
};
extern const EarlierLayout EarlierLayouts[1];

// Creates the tables of BaseSchemaSql in an empty file; false on failure.
bool CreateSchema(sqlite3* db);
// Fills a new database: records (replica ID, info, version, build) and the
// icon and design collection notes. Runs inside the creating transaction.
bool SeedDatabase(Database& db, uint16_t build);

}  // namespace store
