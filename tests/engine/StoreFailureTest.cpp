// The store where SQLite meets its limits and the file system: notes of any
// size deleted, replaced and rolled back; a failed commit that leaves nothing
// to roll back; every SQLite result named by its cause; a reader's one
// snapshot; the run lock between processes.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "engine/EngineErrors.h"
#include "engine/store/StoreDatabase.h"
#include "engine/store/StoreStatus.h"
#include "tests/support/EngineTestBed.h"

namespace {

class StoreFailureTest : public EngineTestBed {
 protected:
  size_t NoteCount(DbHandle db) {
    std::vector<store::NoteSummary> notes;
    EXPECT_EQ(Notes->DbStore(db)->ListNotes(NoteClass::All, &notes), 0);
    return notes.size();
  }

  // A note with one item of size bytes that do not compress; its note ID.
  NoteId SaveGreatNote(DbHandle db, size_t size, unsigned char seed) {
    std::vector<unsigned char> value(size);
    uint32_t x = 2463534242u + seed;
    for (unsigned char& byte : value) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      byte = static_cast<unsigned char>(x);
    }
    NoteHandle note = 0;
    NoteId id = 0;
    EXPECT_EQ(Notes->NoteCreate(db, &note), 0);
    EXPECT_EQ(Notes->ItemAppend(note, 0, "Data", 0x0001, value.data(), static_cast<uint32_t>(value.size())), 0);
    EXPECT_EQ(Notes->NoteUpdate(note, 0), 0);
    Notes->NoteGetInfo(note, NoteField::Id, &id);
    EXPECT_EQ(Notes->NoteClose(note), 0);
    return id;
  }
};

// The statement journal of such a delete passes what SQLite keeps in memory:
// it moves to a temporary file, and a move of more than 128 KiB at once failed
// as a full disk (notes over about 490 KB could not be deleted).
TEST_F(StoreFailureTest, NotesOfAnySizeAreDeletedReplacedAndRolledBack) {
  DbHandle db = CreateAndOpen("great.nsf");
  for (size_t size : {size_t{520000}, size_t{3} << 20, size_t{15} << 20}) {
    SCOPED_TRACE(size);
    const size_t before = NoteCount(db);
    NoteId id = SaveGreatNote(db, size, 1);
    ASSERT_NE(id, 0u);
    // Replaced and rolled back: the note is there as it was.
    ASSERT_EQ(Notes->TransactionBegin(db), 0);
    EXPECT_EQ(Notes->NoteDelete(db, id, 1), 0);
    EXPECT_NE(SaveGreatNote(db, size, 2), 0u);
    EXPECT_EQ(Notes->TransactionRollback(db), 0);
    store::StoredNote kept;
    ASSERT_EQ(Notes->DbStore(db)->ReadNote(id, &kept), 0);
    ASSERT_EQ(kept.Items.size(), 1u);
    EXPECT_EQ(kept.Items[0].Value.size(), size + 0);
    EXPECT_EQ(NoteCount(db), before + 1);
    // Replaced and committed.
    ASSERT_EQ(Notes->TransactionBegin(db), 0);
    EXPECT_EQ(Notes->NoteDelete(db, id, 1), 0);
    NoteId replacement = SaveGreatNote(db, size, 3);
    EXPECT_EQ(Notes->TransactionCommit(db), 0);
    EXPECT_EQ(StatusCode(Notes->DbStore(db)->ReadNote(id, &kept)), Err::NoteMissing);
    // Deleted on its own.
    EXPECT_EQ(Notes->NoteDelete(db, replacement, 1), 0);
    EXPECT_EQ(NoteCount(db), before);
  }
  std::vector<std::string> problems;
  EXPECT_EQ(Notes->DbStore(db)->IntegrityCheck(&problems), 0);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(Notes->DbClose(db), 0);
  ExpectNothingOpen();
}

// A commit that fails keeps nothing; the rollback that follows it has nothing
// left to do and succeeds (it reported "No transaction is open" before).
TEST_F(StoreFailureTest, AFailedCommitLeavesNothingToRollBack) {
  DbHandle db = CreateAndOpen("commit.nsf");
  const size_t before = NoteCount(db);
  ASSERT_EQ(Notes->TransactionBegin(db), 0);
  SaveGreatNote(db, 100, 1);
  // A special note slot naming a note that does not exist, checked only at the commit.
  sqlite3* raw = Notes->DbStore(db)->Handle();
  ASSERT_EQ(sqlite3_exec(raw, "PRAGMA defer_foreign_keys=ON", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "INSERT INTO special(slot, note) VALUES(16384, 999999)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(StatusCode(Notes->TransactionCommit(db)), EngineErr::Refused);
  EXPECT_EQ(Notes->OpenTransactionCount(), 0u);
  EXPECT_EQ(Notes->TransactionRollback(db), 0);
  EXPECT_EQ(StatusCode(Notes->TransactionRollback(db)), EngineErr::NoTransaction);
  EXPECT_EQ(NoteCount(db), before);
  // The database goes on as before.
  ASSERT_EQ(Notes->TransactionBegin(db), 0);
  SaveGreatNote(db, 100, 2);
  EXPECT_EQ(Notes->TransactionCommit(db), 0);
  EXPECT_EQ(NoteCount(db), before + 1);
  EXPECT_EQ(Notes->DbClose(db), 0);
  ExpectNothingOpen();
}

TEST(StoreStatusTest, EverySqliteResultIsNamedByItsCause) {
  const struct {
    int Result;
    NotesStatus Status;
  } cases[] = {
      {SQLITE_OK, 0},
      {SQLITE_DONE, 0},
      {SQLITE_FULL, EngineErr::DiskFull},
      {SQLITE_IOERR_WRITE, EngineErr::StoreIo},
      {SQLITE_IOERR_NOMEM, EngineErr::NoMemory},
      {SQLITE_READONLY, EngineErr::ReadOnly},
      {SQLITE_READONLY_DBMOVED, EngineErr::ReadOnly},
      {SQLITE_BUSY, EngineErr::InUse},
      {SQLITE_BUSY_SNAPSHOT, EngineErr::InUse},
      {SQLITE_LOCKED, EngineErr::InUse},
      {SQLITE_CORRUPT, EngineErr::Corrupt},
      {SQLITE_NOTADB, EngineErr::Corrupt},
      {SQLITE_IOERR, EngineErr::StoreIo},
      {SQLITE_IOERR_SHORT_READ, EngineErr::StoreIo},
      {SQLITE_CANTOPEN, EngineErr::CannotOpen},
      {SQLITE_NOMEM, EngineErr::NoMemory},
      {SQLITE_PERM, EngineErr::AccessDenied},
      {SQLITE_TOOBIG, EngineErr::TooBig},
      {SQLITE_CONSTRAINT_FOREIGNKEY, EngineErr::Refused},
      {SQLITE_INTERNAL, EngineErr::StoreFault},
      {SQLITE_MISUSE, EngineErr::StoreFault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Result);
    EXPECT_EQ(store::StatusOfResult(nullptr, c.Result), c.Status);
    if (c.Status != 0) {
      EXPECT_NE(EngineErrorText(c.Status), nullptr);
    }
  }
  // Every code of the range this work added has its text.
  for (NotesStatus code = EngineErr::DiskFull; code <= EngineErr::StoreFault; ++code)
    EXPECT_NE(EngineErrorText(code), nullptr) << code;
}

// A reader sees the database as it was when it opened, to its close.
TEST_F(StoreFailureTest, AReaderKeepsOneSnapshotUntilItCloses) {
  DbHandle writer = CreateAndOpen("snap.nsf");
  const size_t before = NoteCount(writer);
  DbHandle reader = 0;
  ASSERT_EQ(Notes->DbOpenForReading("snap.nsf", &reader), 0);
  EXPECT_EQ(NoteCount(reader), before);
  NoteId id = SaveGreatNote(writer, 10, 1);
  EXPECT_EQ(NoteCount(writer), before + 1);
  EXPECT_EQ(NoteCount(reader), before);
  store::StoredNote unseen;
  EXPECT_EQ(StatusCode(Notes->DbStore(reader)->ReadNote(id, &unseen)), Err::NoteMissing);
  // A reader writes nothing.
  EXPECT_EQ(StatusCode(Notes->TransactionBegin(reader)), EngineErr::ReadOnly);
  EXPECT_EQ(Notes->DbClose(reader), 0);
  ASSERT_EQ(Notes->DbOpenForReading("snap.nsf", &reader), 0);
  EXPECT_EQ(NoteCount(reader), before + 1);
  EXPECT_EQ(Notes->DbClose(reader), 0);
  EXPECT_EQ(Notes->DbClose(writer), 0);
  ExpectNothingOpen();
}

// One process at a time works on a database; readers are not held up.
TEST_F(StoreFailureTest, ASecondProcessWaitsForTheRunLockThenFindsTheDatabaseInUse) {
  DbHandle db = CreateAndOpen("lock.nsf");
  ASSERT_EQ(Notes->DbClose(db), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    Engine engine;
    DbHandle held = 0;
    char byte = engine.RuntimeStart(0, nullptr) == 0 && engine.DbOpen("lock.nsf", &held) == 0 ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1) _exit(3);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  EXPECT_EQ(byte, 'y');
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(StatusCode(Notes->DbOpen("lock.nsf", &db)), EngineErr::InUse);
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(waited, store::Database::RunLockWaitMs / 1000.0 * 0.9);
  EXPECT_LT(waited, store::Database::RunLockWaitMs / 1000.0 + 5);
  DbHandle reader = 0;
  EXPECT_EQ(Notes->DbOpenForReading("lock.nsf", &reader), 0);
  EXPECT_EQ(Notes->DbClose(reader), 0);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_EQ(Notes->DbOpen("lock.nsf", &db), 0);
  EXPECT_EQ(Notes->DbClose(db), 0);
  ExpectNothingOpen();
}

}  // namespace
