/*
 * Checks what a database transaction keeps and undoes, by counting or reading notes in the store
 * after a commit, a rollback or the kill of a writing process. Most counts are compared with one
 * taken before the writes, so notes a new database already holds do not matter. Work that must
 * outlive the engine is counted again after a restart or a fresh open. The tests end with
 * ExpectNothingOpen, so each handle has to be closed first.
 */
#include <vector>

#include "engine/EngineErrors.h"
#include "engine/store/StoreDatabase.h"
#include "tests/support/EngineTestBed.h"

namespace {

class TransactionTest : public EngineTestBed {
 protected:
  // Lists notes of all classes through the store, so it also sees what a transaction still open on
  // this handle has written.
  size_t NoteCount(DbHandle db) {
    std::vector<store::NoteSummary> notes;
    EXPECT_EQ(Notes->DbStore(db)->ListNotes(NoteClass::All, &notes), 0);
    return notes.size();
  }

  // Takes the engine as a parameter because the child process saves with its own, not with the
  // fixture's. The first failing step sets the status returned and the later ones are skipped; the
  // note is closed either way and that result is dropped.
  NotesStatus SaveNote(Engine& engine, DbHandle db) {
    NoteHandle note = 0;
    NotesStatus status = engine.NoteCreate(db, &note);
    if (status == 0) status = engine.ItemSetText(note, "Body", "text", 0xFFFF);
    if (status == 0) status = engine.NoteUpdate(note, 0);
    engine.NoteClose(note);
    return status;
  }

  // A child process with an engine of its own saves notes, the last in a
  // transaction left open when leaveTransactionOpen, tells the parent it is
  // done and is killed: as a process that dies mid-write.
  void KillChildAfterWrites(int committed, bool leaveTransactionOpen) {
    KilledChild child = KillChildWhenReady([&](Engine& engine, const std::function<void(char)>& ready) {
      DbHandle db = 0;
      bool ok = engine.DbOpen("crash.nsf", &db) == 0;
      for (int i = 0; ok && i < committed; ++i) ok = SaveNote(engine, db) == 0;
      // Neither of these two saves is committed: with committed at 3 the child writes five notes
      // and only three may survive.
      if (ok && leaveTransactionOpen)
        ok = engine.TransactionBegin(db) == 0 && SaveNote(engine, db) == 0 && SaveNote(engine, db) == 0;
      // The database is still open here, so the kill finds the transaction unfinished. An 'n'
      // makes the parent's check fail when a write did not succeed.
      ready(ok ? 'y' : 'n');
    });
    EXPECT_EQ(child.Signal, 'y');
    EXPECT_TRUE(child.Killed);
  }
};

TEST_F(TransactionTest, RollbackUndoesAndCommitKeeps) {
  DbHandle db = CreateAndOpen("tx.nsf");
  size_t before = NoteCount(db);
  ASSERT_EQ(Notes->TransactionBegin(db), 0);
  EXPECT_EQ(StatusCode(Notes->TransactionBegin(db)), EngineErr::TransactionOpen);
  // The refused second begin must not count: one transaction is open, not two.
  EXPECT_EQ(Notes->OpenTransactionCount(), 1u);
  ASSERT_EQ(SaveNote(*Notes, db), 0);
  // The writer sees its own note before any commit, which shows that the rollback below really has
  // something to undo.
  EXPECT_EQ(NoteCount(db), before + 1);
  ASSERT_EQ(Notes->TransactionRollback(db), 0);
  EXPECT_EQ(NoteCount(db), before);

  ASSERT_EQ(Notes->TransactionBegin(db), 0);
  ASSERT_EQ(SaveNote(*Notes, db), 0);
  ASSERT_EQ(Notes->TransactionCommit(db), 0);
  EXPECT_EQ(StatusCode(Notes->TransactionCommit(db)), EngineErr::NoTransaction);
  EXPECT_EQ(StatusCode(Notes->TransactionRollback(db)), EngineErr::NoTransaction);
  EXPECT_EQ(Notes->DbClose(db), 0);
  // A new engine has to find the committed note in the file, not in anything the old one
  // remembered. The old handle is closed before this and db gets a new one after it.
  RestartEngine();
  ASSERT_EQ(Notes->DbOpen("tx.nsf", &db), 0);
  EXPECT_EQ(NoteCount(db), before + 1);
  EXPECT_EQ(Notes->DbClose(db), 0);
  ExpectNothingOpen();
}

// The stale handle outlives the rollback that undid its note, and the store then gives the same id
// to another note. Saving through the stale handle must fail, or it would overwrite a note it
// never belonged to.
TEST_F(TransactionTest, ANoteSavedInARolledBackTransactionCannotReplaceItsIdsNextOwner) {
  DbHandle db = CreateAndOpen("reuse.nsf");
  ASSERT_EQ(Notes->TransactionBegin(db), 0);
  NoteHandle stale = 0;
  ASSERT_EQ(Notes->NoteCreate(db, &stale), 0);
  ASSERT_EQ(Notes->ItemSetText(stale, "Body", "rolled back", 0xFFFF), 0);
  ASSERT_EQ(Notes->NoteUpdate(stale, 0), 0);
  ASSERT_EQ(Notes->TransactionRollback(db), 0);
  NoteHandle owner = 0;
  ASSERT_EQ(Notes->NoteCreate(db, &owner), 0);
  ASSERT_EQ(Notes->ItemSetText(owner, "Body", "kept", 0xFFFF), 0);
  ASSERT_EQ(Notes->NoteUpdate(owner, 0), 0);
  NoteId staleId = 0, ownerId = 0;
  Notes->NoteGetInfo(stale, NoteField::Id, &staleId);
  Notes->NoteGetInfo(owner, NoteField::Id, &ownerId);
  // The case rests on the id being given out again; with different ids the refusal below would
  // prove nothing.
  ASSERT_EQ(staleId, ownerId);
  EXPECT_EQ(StatusCode(Notes->NoteUpdate(stale, 0)), EngineErr::NoteIdTaken);
  store::StoredNote stored;
  // Read from the store, not through the owner's handle, to show that the refused save changed
  // nothing there.
  ASSERT_EQ(Notes->DbStore(db)->ReadNote(ownerId, &stored), 0);
  ASSERT_EQ(stored.Items.size(), 1u);
  EXPECT_EQ(std::string(stored.Items[0].Value.begin(), stored.Items[0].Value.end()), "kept");
  EXPECT_EQ(Notes->NoteClose(stale), 0);
  EXPECT_EQ(Notes->NoteClose(owner), 0);
  EXPECT_EQ(Notes->DbClose(db), 0);
  ExpectNothingOpen();
}

TEST_F(TransactionTest, HandlesOnOneFileShareItsTransaction) {
  DbHandle first = CreateAndOpen("shared.nsf");
  DbHandle second = 0;
  ASSERT_EQ(Notes->DbOpen("shared.nsf", &second), 0);
  ASSERT_EQ(Notes->TransactionBegin(first), 0);
  EXPECT_EQ(StatusCode(Notes->TransactionBegin(second)), EngineErr::TransactionOpen);
  // The transaction belongs to the file, so the second handle can commit what the first one began.
  ASSERT_EQ(Notes->TransactionCommit(second), 0);
  EXPECT_EQ(Notes->DbClose(first), 0);
  EXPECT_EQ(Notes->DbClose(second), 0);
  ExpectNothingOpen();
}

TEST_F(TransactionTest, AProcessKilledMidTransactionLeavesTheCommittedNotesOnly) {
  DbHandle db = CreateAndOpen("crash.nsf");
  size_t before = NoteCount(db);
  // Closed before the child starts, so that this process holds no handle on the file while the
  // other writes and dies.
  ASSERT_EQ(Notes->DbClose(db), 0);
  KillChildAfterWrites(3, true);
  ASSERT_EQ(Notes->DbOpen("crash.nsf", &db), 0);
  EXPECT_EQ(NoteCount(db), before + 3);
  std::vector<std::string> problems;
  ASSERT_EQ(Notes->DbStore(db)->IntegrityCheck(&problems), 0);
  EXPECT_TRUE(problems.empty());
  // The file takes writes again: the dead writer's lock went with it.
  EXPECT_EQ(SaveNote(*Notes, db), 0);
  EXPECT_EQ(Notes->DbClose(db), 0);
  ExpectNothingOpen();
}

}  // namespace
