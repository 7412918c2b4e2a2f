// The status that names the cause of a SQLite result: a full disk, a
// read-only file or file system, a file another process holds, a damaged
// file, an input or output error, memory; every other failure is the
// store's fault. Each status has its text in engine/EngineErrors.cpp.
#pragma once

#include "platform/NotesTypes.h"

struct sqlite3;

namespace store {

// The status of a result code (primary or extended) of a call on db (which
// may be nullptr); 0 for SQLITE_OK, SQLITE_ROW and SQLITE_DONE.
NotesStatus StatusOfResult(sqlite3* db, int rc);

// Whether a status is one of the environment's (full, read-only, in use,
// cannot be opened, input or output, memory) rather than of the file's content.
bool IsEnvironmentStatus(NotesStatus status);

}  // namespace store
