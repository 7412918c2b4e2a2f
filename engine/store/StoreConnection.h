// How the store reaches a database file: a connection in SQLite's defensive
// mode, the settings a file is used with, and the file's run lock, which
// keeps the runs and writing commands of other processes off it.
#pragma once

#include <string>

#include "platform/NotesTypes.h"

struct sqlite3;

namespace store {

// A connection in SQLite's defensive mode with untrusted schema, busy
// writers of other processes waited for; nothing of the file is read yet.
// The status of the failure when it cannot be opened.
NotesStatus OpenConnection(const std::string& file, int flags, sqlite3** out);
// The settings every file is used with (WAL, foreign keys, synchronous
// commits); a reading connection leaves the file's own as they are.
// Closes the connection on failure.
NotesStatus ConfigureConnection(sqlite3* db, bool reading);
// Takes the file's run lock, waiting up to waitMs for another process that
// holds it; *out the descriptor that holds it, to be closed only once SQLite
// has closed the file, or -1 when the file goes without (below).
// EngineErr::InUse when another process holds it past the wait.
NotesStatus TakeRunLock(const std::string& file, int waitMs, int* out);
// A reader's lock, shared, on another byte of the same reach: held while a
// reader's snapshot lives, so that the space of values that went after the
// snapshot was taken is not given back under it. The descriptor that holds
// it, or -1 when the file system has no such locks.
int TakeReaderLock(const std::string& file);
// Whether some reader holds the file's reader lock; true when it cannot be told.
bool ReadersPresent(const std::string& file);

}  // namespace store
