// One database file: a SQLite file in WAL mode with foreign keys on, used
// in SQLite's defensive mode with untrusted schema. New files are 0600. Every
// write runs in a transaction: the one Begin opened, or one of its own, so
// the file is consistent whatever moment the process dies. A transaction's
// great values past its first OutsideAfterBytes lie in the file's values
// file (ValueFile.h), synced before the transaction that names them commits.
// Shared by every handle that has the file open (see EngineState::Stores).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/store/StoreTypes.h"
#include "engine/store/ValueFile.h"
#include "platform/NotesTypes.h"

struct sqlite3;

namespace store {

class Database {
 public:
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Creates a new file at an absolute path with the schema, a new replica
  // ID, the given build number, the icon note and the design collection
  // note. Err::FileExists when the file is there already.
  static NotesStatus Create(const std::string& file, uint16_t build, std::unique_ptr<Database>* out);
  // How a file is opened. Write: read and write. Run: the same, holding the
  // file's run lock while open, so that no other process's run (or writing
  // command) works on it at the same time; a lock another process holds is
  // waited for up to RunLockWaitMs, then the open fails with EngineErr::InUse.
  // Read: read-only, every read of the handle's life in one snapshot of the
  // file taken at the open (also on a read-only file system).
  enum class Access { Write, Run, Read };
  static constexpr int RunLockWaitMs = 3000;
  // Statement journals in memory up to this size, in a temporary file beyond.
  static constexpr int StatementJournalInMemory = 124 << 10;
  // A value this long or longer is great: kept in the values file once the
  // transaction's great values come to more than OutsideAfterBytes, this
  // one among them. Below that they go into the file's pages, as before:
  // syncing the values file for a few of them would cost a small element's
  // commit more than writing them twice.
  static constexpr size_t OutsideValueBytes = 32 << 10;
  static constexpr size_t OutsideAfterBytes = 1 << 20;
  // Opens an existing file; EngineErr::FileMissing when absent,
  // EngineErr::Corrupt when it is not a database of this engine, the status
  // of store::CheckSchema when its schema is not exactly the engine's (a
  // trigger, view, table or index from elsewhere), and for a failure of the
  // file system its own status (engine/store/StoreStatus.h).
  static NotesStatus Open(const std::string& file, std::unique_ptr<Database>* out, Access access = Access::Write);
  bool ReadOnly() const { return Snapshot_; }

  const std::string& File() const { return File_; }
  // The connection, for families that keep tables of their own in the file.
  sqlite3* Handle() const { return Db_; }

  // ---- transactions: one at a time; Begin while one is open fails. A
  // Commit that fails ends the transaction keeping nothing of it; the one
  // Rollback that may follow it then has nothing left to do and succeeds ----
  NotesStatus Begin();
  NotesStatus Commit();
  NotesStatus Rollback();
  bool InTransaction() const { return InTransaction_; }

  // ---- notes ----
  // Reads a note with its items in stored order; Err::NoteMissing if absent.
  NotesStatus ReadNote(NoteId id, StoredNote* out);
  // Reads the header and only the items of that name (case ignored), or
  // no items for an empty name.
  NotesStatus ReadNoteItems(NoteId id, const std::string& name, StoredNote* out);
  // Reads a note with its items in stored order, every value longer than
  // inlineBytes left in the store (StoredItem::Deferred). Values are read
  // while they come to at most budgetBytes in all: from the first that
  // would pass it on, every value is left there too, whatever its length,
  // so that however many items a note has, it holds at most that much.
  NotesStatus ReadNoteDeferring(NoteId id, size_t inlineBytes, size_t budgetBytes, StoredNote* out);
  // Hands the value of the item at that place to piece in pieces of at
  // most 1 MiB, in order; EngineErr::StoreIo when it cannot be read.
  NotesStatus ReadValue(NoteId id, int64_t ord, const std::function<void(const unsigned char*, size_t)>& piece);
  // The whole value of the item at that place.
  NotesStatus LoadValue(NoteId id, int64_t ord, std::vector<unsigned char>* out);
  // The number of items a note has.
  NotesStatus ItemCount(NoteId id, size_t* out);
  // Reads the note's summary items, and its other items while their values
  // come to at most budget bytes in all; *omitted counts the items left out.
  NotesStatus ReadNoteSummary(NoteId id, size_t budget, StoredNote* out, size_t* omitted);
  // Writes a note and its items; items read deferred keep their stored
  // values, and every item's place is written back. Id 0: a new note gets the next ID (a
  // multiple of 4) and, if its UNID is zero, a random one; the chosen values
  // are written back into note. EngineErr::DuplicateUnid when another note
  // has its UNID, EngineErr::NoteIdTaken when its ID now names another note.
  NotesStatus WriteNote(StoredNote* note);
  // A note too great to hold whole is written in parts, inside one
  // transaction: WriteNoteHeader as WriteNote but leaving its items alone,
  // then its items at the places (ord) the writer chooses, in any order.
  NotesStatus WriteNoteHeader(StoredNote* note);
  NotesStatus ClearItems(NoteId id);
  NotesStatus WriteItems(NoteId id, int64_t firstOrd, const std::vector<StoredItem>& items);
  // Gives a stored note another UNID; EngineErr::DuplicateUnid when another
  // note has it, Err::NoteMissing when there is no such note.
  NotesStatus SetUnid(NoteId id, const UniversalId& unid);
  // Gives the items of one note to another (whose own items are cleared first).
  NotesStatus MoveItems(NoteId from, NoteId to);
  // ---- the record of signed notes: a note saved with its signature is
  // recorded, and the record goes when its items are written again, moved
  // or deleted, so that a signature that disappears otherwise shows ----
  NotesStatus RecordSigned(NoteId id);
  NotesStatus SignedNotes(std::vector<NoteId>* out);
  // Deletes a note; slots that named it are emptied. Err::NoteMissing if absent.
  NotesStatus DeleteNote(NoteId id);
  // Headers of the notes whose class has a bit of classMask (0x7FFF: all
  // classes; the default bit 0x8000 is ignored), in note ID order.
  NotesStatus ListNotes(uint16_t classMask, std::vector<NoteSummary>* out);
  // The note with that UNID; Err::NoteMissing if none.
  NotesStatus FindByUnid(const UniversalId& unid, NoteId* out);

  // ---- special notes: slots keyed by the class bit (0x0002 About, 0x0008
  // default view, 0x0010 icon, 0x0020 design collection, 0x0100 Using) ----
  // Err::NoteMissing when the slot is empty.
  NotesStatus SpecialNote(uint16_t slot, NoteId* out);
  // Points a slot at an existing note (Err::NoteMissing if it is not there).
  NotesStatus SetSpecialNote(uint16_t slot, NoteId id);
  NotesStatus SpecialNotes(std::map<uint16_t, NoteId>* out);

  // ---- database records ----
  NotesStatus ReplicaId(TimeDate* out);
  NotesStatus Info(char out[128]);
  NotesStatus SetInfo(const char info[128]);
  NotesStatus Version(VersionRecord* out);
  NotesStatus BuildNumber(uint16_t* out);

  // ---- ACL, in entry order ----
  NotesStatus ReadAcl(std::vector<AclEntry>* out);
  // Replaces the whole ACL.
  NotesStatus WriteAcl(const std::vector<AclEntry>& entries);

  // ---- fixup states (a server's repair and test aids) ----
  // A remote open fails with Err::NeedsFixup while this is set.
  NotesStatus NeedsFixup(bool* out);
  NotesStatus SetNeedsFixup(bool value);
  // A remote open fails with Err::FixupInProgress this many more times.
  NotesStatus FixupInProgress(uint32_t* out);
  NotesStatus SetFixupInProgress(uint32_t opens);
  // The time of the last fixup; false in *present when never fixed up.
  NotesStatus LastFixup(TimeDate* out, bool* present);
  NotesStatus SetLastFixup(const TimeDate& time);

  // ---- generic records, for states other families keep (key names are
  // theirs; prefix them with the family) ----
  NotesStatus GetMeta(const std::string& key, std::vector<unsigned char>* out, bool* present);
  NotesStatus SetMeta(const std::string& key, const std::vector<unsigned char>& value);

  // Gives back the space of the values that went (the record of their
  // extents, kept by the transactions that dropped them) unless a reader
  // of the file may still read them; a database opened for a run does so
  // at its open and its close. Failures leave the record for next time.
  void ReclaimValues();

  // Checks the file: SQLite's integrity and foreign key checks, the schema
  // version, that every slot names a note, and every value kept outside
  // against its checksum. One line per problem in *problems.
  NotesStatus IntegrityCheck(std::vector<std::string>* problems);

 private:
  friend class WriteScope;
  Database(sqlite3* db, std::string file) : Db_(db), File_(std::move(file)), Values_(File_) {}
  NotesStatus Exec(const char* sql);
  // Starts the read transaction that holds a reader's snapshot.
  NotesStatus BeginSnapshot();
  // Writes the note's items, leaving deferred ones in their rows, and sets
  // every item's place.
  NotesStatus WriteItemsKeepingDeferred(NoteId id, std::vector<StoredItem>* items);
  // Writes a note's items at places 0 on, none of them deferred: rows that
  // hold the same item already are left alone, others changed in place, the
  // rest deleted; the signed record goes.
  NotesStatus RewriteItems(NoteId id, const std::vector<StoredItem>& items);
  NotesStatus ForgetSigned(NoteId id);
  NotesStatus InsertItem(NoteId id, int64_t ord, const StoredItem& item);
  // The header, and the items that the statement (note ID bound first) selects.
  NotesStatus ReadNoteWith(NoteId id, const char* itemsSql, const std::string* name, StoredNote* out);
  // The value a row holds (its stored flags and bytes): the bytes, or the
  // value they name in the values file.
  NotesStatus RowValue(int64_t storedFlags, std::vector<unsigned char> bytes, std::vector<unsigned char>* out);
  // The extent a row of a value kept outside holds; EngineErr::Corrupt when
  // it names no bytes that a committed row may name.
  NotesStatus OutsideExtent(const std::vector<unsigned char>& bytes, ValueExtent* out);
  // The end of the values file that the rows of this transaction may name.
  NotesStatus ValuesEnd(uint64_t* out);
  // The flags an item's row holds, and for a value put in the values file
  // (see OutsideValueBytes), the extent the row holds in its place.
  NotesStatus RowForm(const StoredItem& item, int64_t* flags, std::vector<unsigned char>* extent);
  // Appends a value to the values file (the first in a transaction cuts
  // off what no committed row names); *row the bytes its row holds.
  NotesStatus PutOutside(const std::vector<unsigned char>& value, std::vector<unsigned char>* row);
  // Records the extents of the values kept outside by the note's items at
  // places first to last, which the caller is dropping.
  NotesStatus ForgetOutside(NoteId id, int64_t first, int64_t last);
  NotesStatus RecordDropped(const std::vector<ValueExtent>& extents);
  // Whether the row at that place holds value, compared where it lies.
  NotesStatus OutsideHolds(const std::vector<unsigned char>& row, const std::vector<unsigned char>& value,
                           bool* same);

  sqlite3* Db_;
  std::string File_;
  bool InTransaction_ = false;
  bool CommitFailed_ = false;  // the last transaction ended in a failed Commit, not yet followed by Rollback
  bool Snapshot_ = false;  // a reader's read transaction is open
  int RunLock_ = -1;       // the descriptor holding the run lock, or -1
  int ReaderLock_ = -1;    // a reader's: the descriptor holding its reader lock, or -1
  ValueFile Values_;
  bool Appending_ = false;        // the transaction has appended to the values file
  uint64_t GreatBytes_ = 0;       // of the transaction's great values so far
  uint64_t CommittedEnd_ = 0;     // the end committed rows may name, while Appending_
};

// A write's transaction: joins the one Begin opened, or runs its own that
// commits on Commit() and rolls back when the scope ends without it.
class WriteScope {
 public:
  explicit WriteScope(Database& db);
  ~WriteScope();
  WriteScope(const WriteScope&) = delete;
  WriteScope& operator=(const WriteScope&) = delete;
  NotesStatus Status() const { return Status_; }
  NotesStatus Commit();

 private:
  Database& Db_;
  bool Own_ = false;
  bool Done_ = false;
  NotesStatus Status_ = 0;
};

}  // namespace store
