#include "engine/store/StoreConnection.h"

#include <fcntl.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/EngineErrors.h"
#include "engine/store/StoreDatabase.h"
#include "engine/store/StoreStatement.h"
#include "engine/store/StoreStatus.h"

namespace store {

namespace {
constexpr int HeapTopKeptBytes = 1 << 20;
}  // namespace

// A connection in SQLite's defensive mode with untrusted schema: no SQL can
// corrupt the file on purpose, and no trigger or view may call a function
// that has effects beyond its result. Nothing is read or written yet.
NotesStatus OpenConnection(const std::string& file, int flags, sqlite3** out) {
  // Statement and savepoint journals stay in memory up to 124 KiB and are
  // then written to a temporary file, so that a note of any size can be
  // deleted, replaced and rolled back within the memory bound. The threshold
  // is also the size of the one write that moves the journal to its file:
  // the unix VFS writes at most 128 KiB - 1 bytes a call and took a larger
  // one (512 KiB here before) for a full disk, so every delete of a note
  // over about 490 KB failed. Only possible before SQLite's first use.
  static const bool configured =
      sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, Database::StatementJournalInMemory) == SQLITE_OK;
  (void)configured;
  // That journal is one block of the threshold's size, below the C
  // library's mmap threshold and so taken from the top of the heap, and it
  // is freed at the end of every statement that journals a page (a note's
  // save, twice an element). The library gave the heap's top back to the
  // system above 128 KiB and grew it again at the next statement: a fifth
  // of a small element's import went in those calls and their page faults.
  // The top keeps up to 1 MiB instead.
  static const bool topKept = mallopt(M_TRIM_THRESHOLD, HeapTopKeptBytes) == 1;
  (void)topKept;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  NotesStatus status = rc != SQLITE_OK ? StatusOfResult(db, rc) : 0;
  if (status == 0 && (sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) != SQLITE_OK ||
                      sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) != SQLITE_OK))
    status = EngineErr::StoreFault;
  if (status != 0) {
    sqlite3_close(db);
    return status;
  }
  // Other processes' writers are waited for from the first read on, the
  // schema check's included, instead of an immediate "busy".
  sqlite3_busy_timeout(db, 10000);
  sqlite3_extended_result_codes(db, 1);
  *out = db;
  return 0;
}

// The settings every file is used with: WAL, foreign keys and synchronous
// commits that survive the process dying. Closes the connection on failure.
NotesStatus ConfigureConnection(sqlite3* db, bool reading) {
  // A page cache of 16 MiB (the default is 2 MiB) holds the notes and items
  // of a design of 100,000 notes, so that a search no longer reads the file.
  // Temporary files are files (never memory without a bound). A reading
  // connection leaves the file's settings as they are.
  // A commit is in the log when COMMIT returns, so it outlives the process
  // at once (synchronous=NORMAL syncs the log at each checkpoint). The log
  // is moved into the file every 32 MiB (8,192 pages), not every 4 MiB: a
  // checkpoint syncs twice and writes each page the commits since the last
  // one touched, and the pages most commits touch are the same ones.
  const char* setup = reading ? "PRAGMA cache_size=-16384; PRAGMA temp_store=FILE;"
                              : "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL; "
                                "PRAGMA wal_autocheckpoint=8192; PRAGMA cache_size=-16384; PRAGMA temp_store=FILE;";
  int rc = sqlite3_exec(db, setup, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    NotesStatus status = StatusOfResult(db, rc);
    ForgetStatements(db);
    sqlite3_close(db);
    return status;
  }
  return 0;
}

namespace {
constexpr off_t RunLockByte = static_cast<off_t>(1) << 40;
constexpr off_t ReaderLockByte = RunLockByte + 1;

struct flock LockOf(short type, off_t byte) {
  struct flock lock;
  memset(&lock, 0, sizeof lock);
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  return lock;
}
}  // namespace

// The run lock: an open-file-description lock on one byte of the file far
// beyond any page SQLite uses (its own locks are POSIX locks near 1 GiB), so
// that the two never meet. Held from before SQLite opens the file until after
// it has closed it. -1 and InUse when another process holds it past the wait.
// A file that cannot be written goes without (SQLite refuses its writes), and
// so does a file on a file system that has no such locks.
NotesStatus TakeRunLock(const std::string& file, int waitMs, int* out) {
  *out = -1;
  int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    // A file that cannot be written cannot be updated either: SQLite says so.
    return errno == EROFS || errno == EACCES || errno == EPERM ? 0 : EngineErr::CannotOpen;
  }
  struct flock lock = LockOf(F_WRLCK, RunLockByte);
  for (int waited = 0;; waited += 50) {
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) {
      *out = fd;
      return 0;
    }
    if ((errno != EAGAIN && errno != EACCES) || waited >= waitMs) break;
    usleep(50 * 1000);
  }
  int error = errno;
  close(fd);
  return error == EAGAIN || error == EACCES ? EngineErr::InUse : 0;
}

int TakeReaderLock(const std::string& file) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct flock lock = LockOf(F_RDLCK, ReaderLockByte);
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return fd;
  close(fd);
  return -1;
}

bool ReadersPresent(const std::string& file) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  struct flock lock = LockOf(F_WRLCK, ReaderLockByte);
  const bool told = fcntl(fd, F_OFD_GETLK, &lock) == 0;
  close(fd);
  return !told || lock.l_type != F_UNLCK;
}

}  // namespace store
