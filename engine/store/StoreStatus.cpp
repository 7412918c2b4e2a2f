/*
 * Translates SQLite result codes into engine statuses, and tells failures of the surroundings from
 * the rest. Statement::Fault passes its connection along, so that a bare SQLITE_ERROR can give way
 * to the more exact code the connection still holds.
 */
#include "engine/store/StoreStatus.h"

#include <sqlite3.h>

#include "engine/EngineErrors.h"

namespace store {

NotesStatus StatusOfResult(sqlite3* db, int rc) {
  if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return 0;
  // A statement whose bind failed reports SQLITE_ERROR; the connection knows why.
  if (rc == SQLITE_ERROR && db != nullptr) {
    int last = sqlite3_extended_errcode(db);
    if (last != SQLITE_OK && last != SQLITE_ERROR && last != SQLITE_ROW && last != SQLITE_DONE) rc = last;
  }
  // Tested before the mask below, because the low byte of this extended code is SQLITE_IOERR and
  // the switch would answer StoreIo.
  if (rc == SQLITE_IOERR_NOMEM) return EngineErr::NoMemory;
  // An extended code keeps its primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517
  // & 0xFF is 5, SQLITE_BUSY.
  switch (rc & 0xFF) {
    case SQLITE_FULL: return EngineErr::DiskFull;
    case SQLITE_READONLY: return EngineErr::ReadOnly;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return EngineErr::InUse;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT: return EngineErr::Corrupt;
    case SQLITE_IOERR: return EngineErr::StoreIo;
    case SQLITE_CANTOPEN: return EngineErr::CannotOpen;
    case SQLITE_NOMEM: return EngineErr::NoMemory;
    case SQLITE_PERM:
    case SQLITE_AUTH: return EngineErr::AccessDenied;
    case SQLITE_TOOBIG: return EngineErr::TooBig;
    case SQLITE_CONSTRAINT: return EngineErr::Refused;
    default: return EngineErr::StoreFault;
  }
}

bool IsEnvironmentStatus(NotesStatus status) {
  switch (StatusCode(status)) {
    case EngineErr::DiskFull:
    case EngineErr::ReadOnly:
    case EngineErr::InUse:
    case EngineErr::CannotOpen:
    case EngineErr::StoreIo:
    case EngineErr::NoMemory:
    case EngineErr::AccessDenied: return true;
    default: return false;
  }
}

}  // namespace store
