// Whether a database file's schema is the one this engine writes: every
// object of BaseSchemaSql, those of DesignIndexSchemaSql all or none, each
// worded as the engine words it, and nothing else. A trigger, view, table
// or index from elsewhere would run, or be read, as if it were the engine's.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/NotesTypes.h"

namespace store {

// The differences of a connection's schema, one line each, and the status
// that names the first: EngineErr::ForeignTrigger, ForeignView, ForeignTable
// or ForeignIndex for an object that is not the engine's or is worded
// otherwise, EngineErr::Corrupt for an object of the engine's that is
// missing; 0 when there is none. A file whose schema is exactly that of an
// earlier layout (store::EarlierLayouts) gets one line naming it and
// EngineErr::EarlierLayout. EngineErr::StoreIo when it cannot be read.
NotesStatus CheckSchema(sqlite3* db, std::vector<std::string>* differences);

// CheckSchema of a file, opened read-only for the check alone;
// EngineErr::FileMissing when there is no file.
NotesStatus CheckSchemaOfFile(const std::string& file, std::vector<std::string>* differences);

}  // namespace store
