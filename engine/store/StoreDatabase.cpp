#include "engine/store/StoreDatabase.h"

#include <openssl/rand.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/EngineErrors.h"
#include "engine/store/SchemaCheck.h"
#include "engine/store/Crc32c.h"
#include "engine/store/PrivateFiles.h"
#include "engine/store/StoreConnection.h"
#include "engine/store/StoreSchema.h"
#include "engine/store/StoreRecords.h"
#include "engine/store/StoreStatement.h"
#include "engine/store/StoreStatus.h"
#include "engine/store/TimeDates.h"

namespace store {

namespace {
// The bit of an item row's flags (above the item's own 16) that says its
// value lies in the values file and the row holds its extent. In SQL: a
// row's flags are 65536 or more.
constexpr int64_t StoredOutside = int64_t{1} << 16;
constexpr const char* ValuesEndKey = "values_end";
constexpr const char* ValuesDroppedKey = "values_dropped";
// The layout whose files may keep values outside; files of the layout before
// it have the same tables and are read as they are.
constexpr int64_t LayoutWithoutOutside = 2;
}  // namespace

bool IsZeroUnid(const UniversalId& unid) {
  return unid.File[0] == 0 && unid.File[1] == 0 && unid.Note[0] == 0 && unid.Note[1] == 0;
}

namespace {

bool OnReadOnlyFileSystem(const std::string& file) {
  struct statvfs fs;
  return statvfs(file.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
}

// The URI of a file that nothing can change (it lies on a read-only file
// system): SQLite then reads it without its shared-memory index, which
// cannot be made there.
std::string ImmutableUri(const std::string& file) {
  std::string uri = "file:";
  for (unsigned char c : file) {
    if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7F) {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + "?immutable=1";
}

// A schema check's refusal: the same whichever way the file is opened.
bool IsRefusedSchema(NotesStatus status) {
  status = StatusCode(status);
  return status == EngineErr::ForeignTrigger || status == EngineErr::ForeignView ||
         status == EngineErr::ForeignTable || status == EngineErr::ForeignIndex ||
         status == EngineErr::EarlierLayout;
}

// A connection to an existing file, configured for use. Before anything else
// runs on the file its schema is checked: a trigger, view or table that came
// with it is refused, not run.
NotesStatus Connect(const std::string& file, int flags, bool reading, sqlite3** out) {
  sqlite3* db = nullptr;
  NotesStatus status = OpenConnection(file, flags, &db);
  if (status != 0) return status;
  std::vector<std::string> differences;
  status = CheckSchema(db, &differences);
  if (status != 0) {
    ForgetStatements(db);
    sqlite3_close(db);
    return status;
  }
  status = ConfigureConnection(db, reading);
  if (status == 0) *out = db;
  return status;
}

// The status of a failed call on a database file in directory, by its
// error number; otherwise when it names no cause of its own.
NotesStatus StatusOfFileError(int error, const std::string& directory, NotesStatus otherwise) {
  if (error == EROFS || OnReadOnlyFileSystem(directory)) return EngineErr::ReadOnly;
  if (error == ENOSPC || error == EDQUOT) return EngineErr::DiskFull;
  if (error == EACCES || error == EPERM) return EngineErr::AccessDenied;
  return otherwise;
}

std::vector<unsigned char> Bytes(const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  return std::vector<unsigned char>(b, b + n);
}

// The slot a saved note of this class takes: a class with the default bit
// always takes its slot; the single notes of a database take theirs when empty.
bool SlotOfClass(uint16_t noteClass, uint16_t* slot, bool* always) {
  if ((noteClass & NoteClass::DefaultBit) != 0) {
    *slot = noteClass & NoteClass::All;
    *always = true;
    return *slot != 0;
  }
  *always = false;
  *slot = noteClass;
  return noteClass == NoteClass::Info || noteClass == NoteClass::Icon || noteClass == NoteClass::Design ||
         noteClass == NoteClass::Help;
}

}  // namespace

Database::~Database() {
  if (InTransaction_ || Snapshot_) sqlite3_exec(Db_, "ROLLBACK", nullptr, nullptr, nullptr);
  InTransaction_ = false;
  if (RunLock_ >= 0) ReclaimValues();
  ForgetStatements(Db_);
  sqlite3_close(Db_);
  // Only once SQLite has closed the file: closing a descriptor of a file
  // drops every POSIX lock the process holds on it, SQLite's too.
  if (RunLock_ >= 0) close(RunLock_);
  if (ReaderLock_ >= 0) close(ReaderLock_);
}

NotesStatus Database::Exec(const char* sql) {
  return StatusOfResult(Db_, sqlite3_exec(Db_, sql, nullptr, nullptr, nullptr));
}

namespace {

void RemoveDatabaseFiles(const std::string& file) {
  unlink(file.c_str());
  unlink((file + "-wal").c_str());
  unlink((file + "-shm").c_str());
}

}  // namespace

NotesStatus Database::Create(const std::string& file, uint16_t build, std::unique_ptr<Database>* out) {
  struct stat st;
  if (lstat(file.c_str(), &st) == 0) return Err::FileExists;
  // The database is made whole under a name of its own beside the file and
  // then linked into place, so that a process killed while creating leaves
  // no file that cannot be opened, and link() keeps two creators apart.
  size_t slash = file.find_last_of('/');
  std::string making = file.substr(0, slash + 1) + "." + file.substr(slash + 1) + ".creating-" +
                       std::to_string(getpid());
  RemoveDatabaseFiles(making);
  // Made here, private to its owner, for SQLite to fill: its log and shared
  // memory files take the mode of the database file.
  int fd = open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return StatusOfFileError(errno, file.substr(0, slash + 1), EngineErr::CannotOpen);
  bool made = fchmod(fd, 0600) == 0;
  made = close(fd) == 0 && made;
  sqlite3* raw = nullptr;
  NotesStatus status = made ? OpenConnection(making, SQLITE_OPEN_READWRITE, &raw) : EngineErr::CannotOpen;
  if (status == 0) status = ConfigureConnection(raw, false);
  if (status != 0) {
    RemoveDatabaseFiles(making);
    return StatusCode(status) == EngineErr::CannotOpen && OnReadOnlyFileSystem(file.substr(0, slash + 1))
               ? EngineErr::ReadOnly
               : status;
  }
  {
    std::unique_ptr<Database> db(new Database(raw, making));
    status = db->Begin();
    if (status == 0 && !CreateSchema(raw)) status = StatusOfResult(raw, sqlite3_errcode(raw));
    if (status == 0 && !SeedDatabase(*db, build)) {
      status = StatusOfResult(raw, sqlite3_errcode(raw));
      if (status == 0) status = EngineErr::StoreFault;
    }
    if (status == 0) status = db->Commit();
    // Closing the last connection moves the log into the file and removes it.
    if (status == 0) status = db->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  if (status == 0 && link(making.c_str(), file.c_str()) != 0) {
    status = errno == EEXIST ? Err::FileExists : StatusOfFileError(errno, file.substr(0, slash + 1), EngineErr::StoreIo);
  }
  RemoveDatabaseFiles(making);
  if (status != 0) return status;
  SyncDirectoryOf(file);
  return Open(file, out);
}

NotesStatus Database::Open(const std::string& file, std::unique_ptr<Database>* out, Access access) {
  struct stat st;
  if (stat(file.c_str(), &st) != 0) return EngineErr::FileMissing;
  if (!S_ISREG(st.st_mode)) return EngineErr::Corrupt;
  const bool reading = access == Access::Read;
  int runLock = -1;
  if (access == Access::Run) {
    NotesStatus locked = TakeRunLock(file, RunLockWaitMs, &runLock);
    if (locked != 0) return locked;
  }
  // Taken before the snapshot is: what the snapshot may read is held from then on.
  int readerLock = reading ? TakeReaderLock(file) : -1;
  sqlite3* raw = nullptr;
  NotesStatus status = Connect(file, reading ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, reading, &raw);
  std::unique_ptr<Database> db;
  if (status == 0) {
    db.reset(new Database(raw, file));
    db->RunLock_ = runLock;
    runLock = -1;
    db->ReaderLock_ = readerLock;
    readerLock = -1;
    // A reader keeps one snapshot of the file from its open to its close.
    if (reading) status = db->BeginSnapshot();
  }
  struct stat log;
  const bool logHoldsPages = stat((file + "-wal").c_str(), &log) == 0 && log.st_size > 0;
  if (status != 0 && reading && !logHoldsPages && OnReadOnlyFileSystem(file) && !IsRefusedSchema(status)) {
    // Nothing can change a file on a read-only file system, and the index
    // of its log cannot be made there: read it as the immutable file it is
    // (not when its log holds pages, which an immutable read would miss).
    db.reset();
    status = Connect(ImmutableUri(file), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, true, &raw);
    if (status == 0) {
      db.reset(new Database(raw, file));
      db->ReaderLock_ = readerLock;
      readerLock = -1;
      status = db->BeginSnapshot();
    }
  }
  if (status != 0) {
    if (runLock >= 0) close(runLock);
    if (readerLock >= 0) close(readerLock);
    if (status == EngineErr::StoreFault) status = EngineErr::Corrupt;
    if (!reading && status == EngineErr::CannotOpen && OnReadOnlyFileSystem(file)) status = EngineErr::ReadOnly;
    return status;
  }
  std::vector<unsigned char> schema;
  bool present = false;
  status = db->GetMeta("schema", &schema, &present);
  // Anything but the environment's own failures means the file is no
  // database of this engine (a foreign file has no meta table).
  if (status != 0) return IsEnvironmentStatus(status) ? status : EngineErr::Corrupt;
  int64_t version = 0;
  if (!present || !DecodeRecord(schema, &version) || (version != SchemaVersion && version != LayoutWithoutOutside))
    return EngineErr::Corrupt;
  if (db->RunLock_ >= 0) db->ReclaimValues();
  *out = std::move(db);
  return 0;
}

NotesStatus Database::BeginSnapshot() {
  NotesStatus status = Exec("BEGIN DEFERRED");
  if (status != 0) return status;
  Snapshot_ = true;
  // The snapshot is fixed by the transaction's first read.
  Statement first(Db_, "SELECT count(*) FROM sqlite_schema");
  return first.Step() == SQLITE_ROW ? 0 : first.Fault();
}

NotesStatus Database::Begin() {
  if (Snapshot_) return EngineErr::ReadOnly;
  if (InTransaction_) return EngineErr::TransactionOpen;
  CommitFailed_ = false;
  NotesStatus status = Exec("BEGIN IMMEDIATE");
  if (status != 0) return status;
  InTransaction_ = true;
  GreatBytes_ = 0;
  return 0;
}

NotesStatus Database::Commit() {
  if (!InTransaction_) return EngineErr::NoTransaction;
  NotesStatus status = 0;
  if (Appending_) {
    // The values the rows name are on the disk before the rows can be.
    Appending_ = false;
    if (Values_.End() != CommittedEnd_)
      status = SetMeta(ValuesEndKey, EncodeRecord(static_cast<int64_t>(Values_.End())));
    if (status == 0) status = Values_.Sync();
    if (status != 0) {
      Exec("ROLLBACK");
      InTransaction_ = false;
      CommitFailed_ = true;
      return status;
    }
  }
  status = Exec("COMMIT");
  if (status != 0) {
    // Nothing of the transaction is kept (SQLite may have rolled it back
    // itself); a Rollback that follows has done its work and succeeds.
    if (!sqlite3_get_autocommit(Db_)) Exec("ROLLBACK");
    InTransaction_ = false;
    CommitFailed_ = true;
    return status;
  }
  InTransaction_ = false;
  return 0;
}

NotesStatus Database::Rollback() {
  Appending_ = false;
  if (!InTransaction_) {
    if (!CommitFailed_) return EngineErr::NoTransaction;
    CommitFailed_ = false;
    return 0;
  }
  InTransaction_ = false;
  return Exec("ROLLBACK");
}

WriteScope::WriteScope(Database& db) : Db_(db) {
  if (!db.InTransaction_) {
    Status_ = db.Begin();
    Own_ = Status_ == 0;
  }
}

WriteScope::~WriteScope() {
  if (Own_ && !Done_) Db_.Rollback();
}

NotesStatus WriteScope::Commit() {
  Done_ = true;
  return Own_ ? Db_.Commit() : Status_;
}

NotesStatus Database::ReadNote(NoteId id, StoredNote* out) {
  return ReadNoteWith(id,
                      "SELECT name, type, flags, value FROM items "
                      "WHERE place BETWEEN ?1 * 2147483648 AND ?1 * 2147483648 + 2147483647 ORDER BY place",
                      nullptr, out);
}

NotesStatus Database::ReadNoteItems(NoteId id, const std::string& name, StoredNote* out) {
  return ReadNoteWith(id,
                      "SELECT name, type, flags, value FROM items "
                      "WHERE place BETWEEN ?1 * 2147483648 AND ?1 * 2147483648 + 2147483647 "
                      "AND name = ? COLLATE NOCASE ORDER BY place",
                      &name, out);
}

NotesStatus Database::ReadNoteSummary(NoteId id, size_t budget, StoredNote* out, size_t* omitted) {
  StoredNote result;
  NotesStatus status = ReadNoteItems(id, std::string(), &result);
  if (status != 0) return status;
  // Small values come with their rows; length() of a blob and a value not
  // selected are had without reading the blob.
  constexpr int64_t InlineBytes = 4096;
  Statement items(Db_,
                  "SELECT name, type, flags, ord, length(value), "
                  "CASE WHEN (flags & 4) != 0 OR length(value) <= ?2 OR flags >= 65536 THEN value END "
                  "FROM items WHERE place BETWEEN ?1 * 2147483648 AND ?1 * 2147483648 + 2147483647 ORDER BY place");
  items.Bind(1, static_cast<int64_t>(id)).Bind(2, InlineBytes);
  size_t spent = 0;
  size_t left = 0;
  int rc;
  while ((rc = items.Step()) == SQLITE_ROW) {
    const auto flags = static_cast<uint16_t>(items.Int(2));
    const bool outside = (items.Int(2) & StoredOutside) != 0;
    ValueExtent extent;
    if (outside && (status = OutsideExtent(items.Blob(5), &extent)) != 0) return status;
    const auto length = outside ? static_cast<size_t>(extent.Length) : static_cast<size_t>(items.Int(4));
    StoredItem item{items.Text(0), static_cast<uint16_t>(items.Int(1)), flags, {}};
    if ((flags & ItemFlagSummary) == 0) {
      if (spent + length > budget) {
        ++left;
        continue;
      }
      spent += length;
    }
    if (outside) {
      if ((status = Values_.Load(extent, &item.Value)) != 0) return status;
    } else if (!items.IsNull(5) || length == 0) {
      item.Value = items.Blob(5);
    } else {
      Statement value(Db_, "SELECT value FROM items WHERE place = ?1 * 2147483648 + ?2");
      value.Bind(1, static_cast<int64_t>(id)).Bind(2, items.Int(3));
      if (value.Step() != SQLITE_ROW) return value.Fault();
      item.Value = value.Blob(0);
    }
    result.Items.push_back(std::move(item));
  }
  if (rc != SQLITE_DONE) return items.Fault();
  *out = std::move(result);
  *omitted = left;
  return 0;
}

NotesStatus Database::ReadNoteDeferring(NoteId id, size_t inlineBytes, size_t budgetBytes, StoredNote* out) {
  StoredNote result;
  NotesStatus status = ReadNoteItems(id, std::string(), &result);
  if (status != 0) return status;
  // length() of a blob, and a value not selected, are had without reading it.
  const auto item = [](Statement& row) {
    StoredItem read{row.Text(0), static_cast<uint16_t>(row.Int(1)), static_cast<uint16_t>(row.Int(2)), {}};
    read.Ord = row.Int(3);
    read.Length = static_cast<size_t>(row.Int(4));
    return read;
  };
  // A value kept outside: its row holds its extent, which gives its length.
  const auto outside = [this](Statement& row, StoredItem* read, ValueExtent* extent) -> NotesStatus {
    NotesStatus found = OutsideExtent(row.Blob(5), extent);
    read->Length = static_cast<size_t>(extent->Length);
    return found;
  };
  int64_t rest = -1;  // the ord of the first value past the budget
  {
    Statement items(Db_,
                    "SELECT name, type, flags, ord, length(value), "
                    "CASE WHEN length(value) <= ?2 OR flags >= 65536 THEN value END "
                    "FROM items WHERE place BETWEEN ?1 * 2147483648 AND ?1 * 2147483648 + 2147483647 ORDER BY place");
    items.Bind(1, static_cast<int64_t>(id)).Bind(2, static_cast<int64_t>(inlineBytes));
    size_t spent = 0;
    int rc;
    while ((rc = items.Step()) == SQLITE_ROW) {
      StoredItem read = item(items);
      const bool isOutside = (items.Int(2) & StoredOutside) != 0;
      ValueExtent extent;
      if (isOutside && (status = outside(items, &read, &extent)) != 0) return status;
      read.Deferred = read.Length > inlineBytes;
      if (!read.Deferred && spent + read.Length > budgetBytes) {
        rest = read.Ord;
        break;
      }
      if (!read.Deferred) {
        if (isOutside) {
          if ((status = Values_.Load(extent, &read.Value)) != 0) return status;
        } else {
          read.Value = items.Blob(5);
        }
        spent += read.Length;
      }
      result.Items.push_back(std::move(read));
    }
    if (rest < 0 && rc != SQLITE_DONE) return items.Fault();
  }
  if (rest >= 0) {
    Statement items(Db_,
                    "SELECT name, type, flags, ord, length(value), CASE WHEN flags >= 65536 THEN value END "
                    "FROM items WHERE place BETWEEN ?1 * 2147483648 + ?2 AND ?1 * 2147483648 + 2147483647 "
                    "ORDER BY place");
    items.Bind(1, static_cast<int64_t>(id)).Bind(2, rest);
    int rc;
    while ((rc = items.Step()) == SQLITE_ROW) {
      StoredItem read = item(items);
      ValueExtent extent;
      if ((items.Int(2) & StoredOutside) != 0 && (status = outside(items, &read, &extent)) != 0) return status;
      read.Deferred = true;
      result.Items.push_back(std::move(read));
    }
    if (rc != SQLITE_DONE) return items.Fault();
  }
  *out = std::move(result);
  return 0;
}

NotesStatus Database::ReadValue(NoteId id, int64_t ord,
                                const std::function<void(const unsigned char*, size_t)>& piece) {
  Statement row(Db_,
                "SELECT place, flags, CASE WHEN flags >= 65536 THEN value END FROM items "
                "WHERE place = ?1 * 2147483648 + ?2");
  row.Bind(1, static_cast<int64_t>(id)).Bind(2, ord);
  int rc = row.Step();
  if (rc == SQLITE_DONE) return Err::NoteMissing;
  if (rc != SQLITE_ROW) return row.Fault();
  if ((row.Int(1) & StoredOutside) != 0) {
    ValueExtent extent;
    NotesStatus found = OutsideExtent(row.Blob(2), &extent);
    return found != 0 ? found : Values_.Read(extent, piece);
  }
  sqlite3_blob* blob = nullptr;
  rc = sqlite3_blob_open(Db_, "main", "items", "value", row.Int(0), 0, &blob);
  if (rc != SQLITE_OK) {
    NotesStatus failed = StatusOfResult(Db_, rc);
    sqlite3_blob_close(blob);
    return failed;
  }
  constexpr int PieceBytes = 1 << 20;
  const int length = sqlite3_blob_bytes(blob);
  // No larger than the value: a note of many deferred values is read one by one.
  std::vector<unsigned char> buffer(static_cast<size_t>(std::min(length, PieceBytes)));
  NotesStatus status = 0;
  for (int at = 0; at < length && status == 0; at += PieceBytes) {
    const int n = length - at < PieceBytes ? length - at : PieceBytes;
    rc = sqlite3_blob_read(blob, buffer.data(), n, at);
    if (rc != SQLITE_OK)
      status = StatusOfResult(Db_, rc);
    else
      piece(buffer.data(), static_cast<size_t>(n));
  }
  sqlite3_blob_close(blob);
  return status;
}

NotesStatus Database::LoadValue(NoteId id, int64_t ord, std::vector<unsigned char>* out) {
  Statement value(Db_, "SELECT flags, value FROM items WHERE place = ?1 * 2147483648 + ?2");
  value.Bind(1, static_cast<int64_t>(id)).Bind(2, ord);
  int rc = value.Step();
  if (rc == SQLITE_DONE) return Err::NoteMissing;
  if (rc != SQLITE_ROW) return value.Fault();
  return RowValue(value.Int(0), value.Blob(1), out);
}

NotesStatus Database::ItemCount(NoteId id, size_t* out) {
  Statement count(Db_,
                  "SELECT count(*) FROM items WHERE place BETWEEN ?1 * 2147483648 AND ?1 * 2147483648 + 2147483647");
  count.Bind(1, static_cast<int64_t>(id));
  if (count.Step() != SQLITE_ROW) return count.Fault();
  *out = static_cast<size_t>(count.Int(0));
  return 0;
}

NotesStatus Database::ReadNoteWith(NoteId id, const char* itemsSql, const std::string* name, StoredNote* out) {
  Statement note(Db_, "SELECT unid, sequence, sequence_time, class, modified FROM notes WHERE id = ?");
  note.Bind(1, static_cast<int64_t>(id));
  int rc = note.Step();
  if (rc == SQLITE_DONE) return Err::NoteMissing;
  if (rc != SQLITE_ROW) return note.Fault();
  StoredNote result;
  result.Id = id;
  std::vector<unsigned char> unid = note.Blob(0);
  if (!DecodeRecord(unid, &result.Unid)) return EngineErr::Corrupt;
  result.Sequence = static_cast<uint32_t>(note.Int(1));
  result.SequenceTime = TimeFromOrdinal(note.Int(2));
  result.Class = static_cast<uint16_t>(note.Int(3));
  result.Modified = TimeFromOrdinal(note.Int(4));
  if (name == nullptr || !name->empty()) {
    Statement items(Db_, itemsSql);
    items.Bind(1, static_cast<int64_t>(id));
    if (name != nullptr) items.Bind(2, *name);
    while ((rc = items.Step()) == SQLITE_ROW) {
      StoredItem item{items.Text(0), static_cast<uint16_t>(items.Int(1)), static_cast<uint16_t>(items.Int(2)), {}};
      NotesStatus value = RowValue(items.Int(2), items.Blob(3), &item.Value);
      if (value != 0) return value;
      result.Items.push_back(std::move(item));
    }
    if (rc != SQLITE_DONE) return items.Fault();
  }
  *out = std::move(result);
  return 0;
}

NotesStatus Database::WriteNote(StoredNote* note) {
  WriteScope scope(*this);
  if (scope.Status() != 0) return scope.Status();
  // Written in place, not from a copy of a note of any size; what the write
  // chose (the ID, the universal ID, the items' places) is put back when it
  // does not commit.
  const NoteId id = note->Id;
  const UniversalId unid = note->Unid;
  std::vector<int64_t> places;
  places.reserve(note->Items.size());
  for (const StoredItem& item : note->Items) places.push_back(item.Ord);
  NotesStatus status = WriteNoteHeader(note);
  if (status == 0) status = WriteItemsKeepingDeferred(note->Id, &note->Items);
  if (status == 0) status = scope.Commit();
  if (status != 0) {
    note->Id = id;
    note->Unid = unid;
    for (size_t i = 0; i < places.size(); ++i) note->Items[i].Ord = places[i];
  }
  return status;
}

NotesStatus Database::WriteNoteHeader(StoredNote* note) {
  WriteScope scope(*this);
  if (scope.Status() != 0) return scope.Status();
  StoredNote& written = *note;
  const NoteId asked = written.Id;
  if (written.Id == 0) {
    // IDs are never handed out twice, not even after the newest note is
    // deleted: the highest ID of a deleted note is kept beside the notes
    // (DeleteNote), so that a new note touches no record of its own.
    Statement next(Db_,
                   "SELECT max(coalesce((SELECT max(id) FROM notes), 0), "
                   "coalesce((SELECT value FROM meta WHERE key = 'last_note_id'), 0)) + 4");
    if (next.Step() != SQLITE_ROW) return next.Fault();
    NoteId id = static_cast<NoteId>(next.Int(0));
    if (id >= 0xFFFF0000u) return EngineErr::NoteIdsUsedUp;
    if (IsZeroUnid(written.Unid) &&
        RAND_bytes(reinterpret_cast<unsigned char*>(&written.Unid), sizeof(UniversalId)) != 1)
      return EngineErr::StoreFault;
    written.Id = id;
  }
  NoteId holder = 0;
  NotesStatus found = FindByUnid(written.Unid, &holder);
  if (found == 0 && holder != written.Id) return EngineErr::DuplicateUnid;
  if (found != 0 && StatusCode(found) != Err::NoteMissing) return found;
  if (found != 0 && asked != 0) {
    // The note's row is gone (deleted, or its creation rolled back): its ID
    // may have gone to another note since, which this save must not replace.
    Statement taken(Db_, "SELECT 1 FROM notes WHERE id = ?");
    taken.Bind(1, static_cast<int64_t>(written.Id));
    int rc = taken.Step();
    if (rc == SQLITE_ROW) return EngineErr::NoteIdTaken;
    if (rc != SQLITE_DONE) return taken.Fault();
  }

  Statement upsert(Db_,
                   "INSERT INTO notes(id, unid, sequence, sequence_time, class, modified) VALUES(?,?,?,?,?,?) "
                   "ON CONFLICT(id) DO UPDATE SET unid = excluded.unid, sequence = excluded.sequence, "
                   "sequence_time = excluded.sequence_time, class = excluded.class, modified = excluded.modified");
  RecordBytes unid = EncodeRecord(written.Unid);
  upsert.Bind(1, static_cast<int64_t>(written.Id))
      .Bind(2, unid.data(), unid.size())
      .Bind(3, static_cast<int64_t>(written.Sequence))
      .Bind(4, TimeOrdinal(written.SequenceTime))
      .Bind(5, static_cast<int64_t>(written.Class))
      .Bind(6, TimeOrdinal(written.Modified));
  if (upsert.Step() != SQLITE_DONE) return upsert.Fault();
  uint16_t slot = 0;
  bool always = false;
  if (SlotOfClass(written.Class, &slot, &always)) {
    NoteId current = 0;
    NotesStatus s = SpecialNote(slot, &current);
    if (always || StatusCode(s) == Err::NoteMissing) {
      NotesStatus set = SetSpecialNote(slot, written.Id);
      if (set != 0) return set;
    } else if (s != 0) {
      return s;
    }
  }
  return scope.Commit();
}

namespace {
std::string SignedKey(NoteId id) {
  char key[32];
  snprintf(key, sizeof key, "signed:%08X", id);
  return key;
}
}  // namespace

NotesStatus Database::ForgetSigned(NoteId id) {
  Statement forget(Db_, "DELETE FROM meta WHERE key = ?");
  forget.Bind(1, SignedKey(id));
  return forget.Step() == SQLITE_DONE ? 0 : forget.Fault();
}

NotesStatus Database::RecordSigned(NoteId id) { return SetMeta(SignedKey(id), {}); }

NotesStatus Database::SignedNotes(std::vector<NoteId>* out) {
  out->clear();
  Statement list(Db_, "SELECT key FROM meta WHERE key >= 'signed:' AND key < 'signed;' ORDER BY key");
  int rc;
  while ((rc = list.Step()) == SQLITE_ROW) {
    std::string key = list.Text(0);
    unsigned id = 0;
    if (sscanf(key.c_str(), "signed:%8X", &id) == 1) out->push_back(id);
  }
  return rc == SQLITE_DONE ? 0 : list.Fault();
}

NotesStatus Database::ClearItems(NoteId id) {
  if (NotesStatus forgotten = ForgetOutside(id, 0, 2147483647); forgotten != 0) return forgotten;
  Statement clear(Db_, "DELETE FROM items WHERE place BETWEEN ?1 * 2147483648 AND ?1 * 2147483648 + 2147483647");
  clear.Bind(1, static_cast<int64_t>(id));
  if (clear.Step() != SQLITE_DONE) return clear.Fault();
  return ForgetSigned(id);
}

NotesStatus Database::WriteItemsKeepingDeferred(NoteId id, std::vector<StoredItem>* items) {
  bool deferred = false;
  for (const StoredItem& item : *items) deferred = deferred || item.Deferred;
  if (!deferred) {
    NotesStatus status = RewriteItems(id, *items);
    for (size_t i = 0; status == 0 && i < items->size(); ++i) (*items)[i].Ord = static_cast<int64_t>(i);
    return status;
  }
  // The deferred values stay in their rows; every other row of the note is
  // written again. Items read from the store come in the order of their
  // places and new ones after them, so places keep the order.
  std::vector<int64_t> kept;
  int64_t next = 0;
  for (const StoredItem& item : *items) {
    if (item.Deferred) kept.push_back(item.Ord);
    if (item.Ord >= next) next = item.Ord + 1;
  }
  // Sorted, so that a note of thousands of deferred values is matched in
  // n log n, not n squared.
  std::sort(kept.begin(), kept.end());
  Statement places(Db_,
                   "SELECT ord, flags, CASE WHEN flags >= 65536 THEN value END FROM items "
                   "WHERE place BETWEEN ?1 * 2147483648 AND ?1 * 2147483648 + 2147483647");
  places.Bind(1, static_cast<int64_t>(id));
  std::vector<int64_t> stale;
  std::vector<ValueExtent> dropped;
  size_t found = 0;
  int rc;
  while ((rc = places.Step()) == SQLITE_ROW) {
    if (std::binary_search(kept.begin(), kept.end(), places.Int(0))) {
      ++found;
      continue;
    }
    stale.push_back(places.Int(0));
    ValueExtent extent;
    if ((places.Int(1) & StoredOutside) != 0 && OutsideExtent(places.Blob(2), &extent) == 0) dropped.push_back(extent);
  }
  if (rc != SQLITE_DONE) return places.Fault();
  // The note's rows went meanwhile (deleted, or another write): the values
  // left in them are gone, and the note cannot be saved whole.
  if (found != kept.size()) return Err::NoteMissing;
  if (NotesStatus recorded = RecordDropped(dropped); recorded != 0) return recorded;
  for (int64_t ord : stale) {
    Statement drop(Db_, "DELETE FROM items WHERE place = ?1 * 2147483648 + ?2");
    drop.Bind(1, static_cast<int64_t>(id)).Bind(2, ord);
    if (drop.Step() != SQLITE_DONE) return drop.Fault();
  }
  for (StoredItem& item : *items) {
    if (item.Deferred) continue;
    if (item.Ord < 0) item.Ord = next++;
    NotesStatus status = InsertItem(id, item.Ord, item);
    if (status != 0) return status;
  }
  return ForgetSigned(id);
}

NotesStatus Database::RewriteItems(NoteId id, const std::vector<StoredItem>& items) {
  // A note saved again (after its import, to record it or sign it) keeps
  // most of its items: rewriting every row moved them all and rebalanced
  // the pages they lie on, three leaves and more a save. Values up to this
  // size are compared where they lie; greater ones are written again.
  constexpr int64_t CompareBytes = 64 << 10;
  enum class Row : uint8_t { None, Same, Other };
  std::vector<Row> rows(items.size(), Row::None);
  std::vector<int64_t> stale;
  std::vector<ValueExtent> dropped;
  {
    Statement existing(Db_,
                       "SELECT ord, name, type, flags, length(value), "
                       "CASE WHEN length(value) <= ?2 OR flags >= 65536 THEN value END "
                       "FROM items WHERE place BETWEEN ?1 * 2147483648 AND ?1 * 2147483648 + 2147483647");
    existing.Bind(1, static_cast<int64_t>(id)).Bind(2, CompareBytes);
    int rc;
    while ((rc = existing.Step()) == SQLITE_ROW) {
      const int64_t ord = existing.Int(0);
      const bool outside = (existing.Int(3) & StoredOutside) != 0;
      ValueExtent extent;
      const bool named = outside && OutsideExtent(existing.Blob(5), &extent) == 0;
      if (ord < 0 || ord >= static_cast<int64_t>(items.size())) {
        stale.push_back(ord);
        if (named) dropped.push_back(extent);
        continue;
      }
      const StoredItem& item = items[static_cast<size_t>(ord)];
      bool same = existing.Text(1) == item.Name && existing.Int(2) == item.Type &&
                  (existing.Int(3) & ~StoredOutside) == item.Flags;
      if (same && outside) {
        NotesStatus compared = named ? OutsideHolds(existing.Blob(5), item.Value, &same) : 0;
        if (compared != 0) return compared;
        same = same && named;
      } else if (same) {
        same = existing.Int(4) == static_cast<int64_t>(item.Value.size()) && !existing.IsNull(5) &&
               existing.Holds(5, item.Value);
      }
      if (!same && named) dropped.push_back(extent);
      rows[static_cast<size_t>(ord)] = same ? Row::Same : Row::Other;
    }
    if (rc != SQLITE_DONE) return existing.Fault();
  }
  if (NotesStatus recorded = RecordDropped(dropped); recorded != 0) return recorded;
  for (int64_t ord : stale) {
    Statement drop(Db_, "DELETE FROM items WHERE place = ?1 * 2147483648 + ?2");
    drop.Bind(1, static_cast<int64_t>(id)).Bind(2, ord);
    if (drop.Step() != SQLITE_DONE) return drop.Fault();
  }
  for (size_t i = 0; i < items.size(); ++i) {
    const StoredItem& item = items[i];
    const auto ord = static_cast<int64_t>(i);
    if (rows[i] == Row::Same) continue;
    if (rows[i] == Row::Other) {
      int64_t flags = 0;
      std::vector<unsigned char> extent;
      if (NotesStatus put = RowForm(item, &flags, &extent); put != 0) return put;
      const std::vector<unsigned char>& row = (flags & StoredOutside) != 0 ? extent : item.Value;
      Statement change(Db_,
                       "UPDATE items SET name = ?3, type = ?4, flags = ?5, value = ?6 "
                       "WHERE place = ?1 * 2147483648 + ?2");
      change.Bind(1, static_cast<int64_t>(id))
          .Bind(2, ord)
          .Bind(3, item.Name)
          .Bind(4, static_cast<int64_t>(item.Type))
          .Bind(5, flags)
          .BindUnchanged(6, row.data(), row.size());
      if (change.Step() != SQLITE_DONE) return change.Fault();
      continue;
    }
    NotesStatus status = InsertItem(id, ord, item);
    if (status != 0) return status;
  }
  return ForgetSigned(id);
}

NotesStatus Database::RowForm(const StoredItem& item, int64_t* flags, std::vector<unsigned char>* extent) {
  *flags = item.Flags;
  if (item.Value.size() < OutsideValueBytes) return 0;
  GreatBytes_ += item.Value.size();
  if (GreatBytes_ <= OutsideAfterBytes) return 0;
  NotesStatus put = PutOutside(item.Value, extent);
  if (put == 0) *flags |= StoredOutside;
  return put;
}

NotesStatus Database::InsertItem(NoteId id, int64_t ord, const StoredItem& item) {
  int64_t flags = 0;
  std::vector<unsigned char> extent;
  if (NotesStatus put = RowForm(item, &flags, &extent); put != 0) return put;
  const std::vector<unsigned char>& row = (flags & StoredOutside) != 0 ? extent : item.Value;
  Statement insert(Db_, "INSERT INTO items(place, note, ord, name, type, flags, value) "
                        "VALUES(?1 * 2147483648 + ?2, ?1, ?2, ?3, ?4, ?5, ?6)");
  insert.Bind(1, static_cast<int64_t>(id))
      .Bind(2, ord)
      .Bind(3, item.Name)
      .Bind(4, static_cast<int64_t>(item.Type))
      .Bind(5, flags)
      .BindUnchanged(6, row.data(), row.size());
  return insert.Step() == SQLITE_DONE ? 0 : insert.Fault();
}

NotesStatus Database::WriteItems(NoteId id, int64_t firstOrd, const std::vector<StoredItem>& items) {
  WriteScope scope(*this);
  if (scope.Status() != 0) return scope.Status();
  int64_t ord = firstOrd;
  for (const StoredItem& item : items) {
    NotesStatus status = InsertItem(id, ord++, item);
    if (status != 0) return status;
  }
  return scope.Commit();
}

NotesStatus Database::SetUnid(NoteId id, const UniversalId& unid) {
  WriteScope scope(*this);
  if (scope.Status() != 0) return scope.Status();
  NoteId holder = 0;
  NotesStatus found = FindByUnid(unid, &holder);
  if (found == 0) return holder == id ? scope.Commit() : EngineErr::DuplicateUnid;
  if (StatusCode(found) != Err::NoteMissing) return found;
  Statement change(Db_, "UPDATE notes SET unid = ? WHERE id = ?");
  RecordBytes stored = EncodeRecord(unid);
  change.Bind(1, stored.data(), stored.size()).Bind(2, static_cast<int64_t>(id));
  if (change.Step() != SQLITE_DONE) return change.Fault();
  if (sqlite3_changes(Db_) == 0) return Err::NoteMissing;
  return scope.Commit();
}

NotesStatus Database::MoveItems(NoteId from, NoteId to) {
  WriteScope scope(*this);
  if (scope.Status() != 0) return scope.Status();
  NotesStatus status = ClearItems(to);
  if (status == 0) status = ForgetSigned(from);
  if (status != 0) return status;
  Statement move(Db_,
                 "UPDATE items SET place = ?2 * 2147483648 + ord, note = ?2 "
                 "WHERE place BETWEEN ?1 * 2147483648 AND ?1 * 2147483648 + 2147483647");
  move.Bind(1, static_cast<int64_t>(from)).Bind(2, static_cast<int64_t>(to));
  if (move.Step() != SQLITE_DONE) return move.Fault();
  return scope.Commit();
}

NotesStatus Database::DeleteNote(NoteId id) {
  WriteScope scope(*this);
  if (scope.Status() != 0) return scope.Status();
  // The trigger drops the note's items; the values they keep outside go with them.
  if (NotesStatus forgotten = ForgetOutside(id, 0, 2147483647); forgotten != 0) return forgotten;
  Statement del(Db_, "DELETE FROM notes WHERE id = ?");
  del.Bind(1, static_cast<int64_t>(id));
  if (del.Step() != SQLITE_DONE) return del.Fault();
  if (sqlite3_changes(Db_) == 0) return Err::NoteMissing;
  // The ID stays given (WriteNoteHeader): kept when it is the highest yet.
  Statement keep(Db_,
                 "INSERT INTO meta(key, value) VALUES('last_note_id', ?) "
                 "ON CONFLICT(key) DO UPDATE SET value = max(value, excluded.value)");
  keep.Bind(1, static_cast<int64_t>(id));
  if (keep.Step() != SQLITE_DONE) return keep.Fault();
  NotesStatus status = ForgetSigned(id);
  if (status != 0) return status;
  return scope.Commit();
}

NotesStatus Database::ListNotes(uint16_t classMask, std::vector<NoteSummary>* out) {
  out->clear();
  Statement list(Db_, "SELECT id, unid, class, modified FROM notes WHERE (class & ?) != 0 ORDER BY id");
  list.Bind(1, static_cast<int64_t>(classMask & NoteClass::All));
  int rc;
  while ((rc = list.Step()) == SQLITE_ROW) {
    NoteSummary s;
    s.Id = static_cast<NoteId>(list.Int(0));
    std::vector<unsigned char> unid = list.Blob(1);
    DecodeRecord(unid, &s.Unid);
    s.Class = static_cast<uint16_t>(list.Int(2));
    s.Modified = TimeFromOrdinal(list.Int(3));
    out->push_back(s);
  }
  return rc == SQLITE_DONE ? 0 : list.Fault();
}

NotesStatus Database::FindByUnid(const UniversalId& unid, NoteId* out) {
  Statement find(Db_, "SELECT id FROM notes WHERE unid = ?");
  RecordBytes stored = EncodeRecord(unid);
  find.Bind(1, stored.data(), stored.size());
  int rc = find.Step();
  if (rc == SQLITE_DONE) return Err::NoteMissing;
  if (rc != SQLITE_ROW) return find.Fault();
  *out = static_cast<NoteId>(find.Int(0));
  return 0;
}

NotesStatus Database::SpecialNote(uint16_t slot, NoteId* out) {
  Statement find(Db_, "SELECT note FROM special WHERE slot = ?");
  find.Bind(1, static_cast<int64_t>(slot));
  int rc = find.Step();
  if (rc == SQLITE_DONE) return Err::NoteMissing;
  if (rc != SQLITE_ROW) return find.Fault();
  *out = static_cast<NoteId>(find.Int(0));
  return 0;
}

NotesStatus Database::SetSpecialNote(uint16_t slot, NoteId id) {
  WriteScope scope(*this);
  if (scope.Status() != 0) return scope.Status();
  Statement exists(Db_, "SELECT 1 FROM notes WHERE id = ?");
  exists.Bind(1, static_cast<int64_t>(id));
  int rc = exists.Step();
  if (rc == SQLITE_DONE) return Err::NoteMissing;
  if (rc != SQLITE_ROW) return exists.Fault();
  Statement set(Db_, "INSERT OR REPLACE INTO special(slot, note) VALUES(?, ?)");
  set.Bind(1, static_cast<int64_t>(slot)).Bind(2, static_cast<int64_t>(id));
  if (set.Step() != SQLITE_DONE) return set.Fault();
  return scope.Commit();
}

NotesStatus Database::SpecialNotes(std::map<uint16_t, NoteId>* out) {
  out->clear();
  Statement list(Db_, "SELECT slot, note FROM special ORDER BY slot");
  int rc;
  while ((rc = list.Step()) == SQLITE_ROW)
    (*out)[static_cast<uint16_t>(list.Int(0))] = static_cast<NoteId>(list.Int(1));
  return rc == SQLITE_DONE ? 0 : list.Fault();
}

NotesStatus Database::GetMeta(const std::string& key, std::vector<unsigned char>* out, bool* present) {
  Statement get(Db_, "SELECT value FROM meta WHERE key = ?");
  get.Bind(1, key);
  int rc = get.Step();
  *present = rc == SQLITE_ROW;
  if (rc == SQLITE_ROW) *out = get.Blob(0);
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? 0 : get.Fault();
}

NotesStatus Database::SetMeta(const std::string& key, const std::vector<unsigned char>& value) {
  WriteScope scope(*this);
  if (scope.Status() != 0) return scope.Status();
  Statement set(Db_, "INSERT INTO meta(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  set.Bind(1, key).Bind(2, value.data(), value.size());
  if (set.Step() != SQLITE_DONE) return set.Fault();
  return scope.Commit();
}

namespace {
// Reads a fixed record (StoreRecords.h); Corrupt when it is missing or of another size.
template <class T>
NotesStatus ReadRecord(Database& db, const char* key, T* out) {
  RecordBytes bytes;
  bool present = false;
  NotesStatus s = db.GetMeta(key, &bytes, &present);
  if (s != 0) return s;
  if (!present || !DecodeRecord(bytes, out)) return EngineErr::Corrupt;
  return 0;
}
}  // namespace

NotesStatus Database::ReplicaId(TimeDate* out) { return ReadRecord(*this, "replica", out); }

NotesStatus Database::Info(char out[128]) {
  RecordBytes bytes;
  bool present = false;
  NotesStatus s = GetMeta("info", &bytes, &present);
  if (s != 0) return s;
  if (!present || bytes.size() != 128) return EngineErr::Corrupt;
  memcpy(out, bytes.data(), 128);
  return 0;
}

NotesStatus Database::SetInfo(const char info[128]) { return SetMeta("info", Bytes(info, 128)); }

NotesStatus Database::Version(VersionRecord* out) { return ReadRecord(*this, "version", out); }

NotesStatus Database::BuildNumber(uint16_t* out) {
  uint32_t build = 0;
  NotesStatus s = ReadRecord(*this, "build", &build);
  if (s == 0) *out = static_cast<uint16_t>(build);
  return s;
}

NotesStatus Database::ReadAcl(std::vector<AclEntry>* out) {
  out->clear();
  Statement list(Db_, "SELECT name, level, flags, privileges, is_default FROM acl ORDER BY ord");
  int rc;
  while ((rc = list.Step()) == SQLITE_ROW) {
    AclEntry e;
    e.Name = list.Text(0);
    e.Level = static_cast<uint16_t>(list.Int(1));
    e.Flags = static_cast<uint16_t>(list.Int(2));
    std::vector<unsigned char> p = list.Blob(3);
    memcpy(e.Privileges.data(), p.data(), p.size() < 10 ? p.size() : 10);
    e.IsDefault = list.Int(4) != 0;
    out->push_back(e);
  }
  return rc == SQLITE_DONE ? 0 : list.Fault();
}

NotesStatus Database::WriteAcl(const std::vector<AclEntry>& entries) {
  WriteScope scope(*this);
  if (scope.Status() != 0) return scope.Status();
  if (NotesStatus cleared = Exec("DELETE FROM acl"); cleared != 0) return cleared;
  int64_t ord = 0;
  for (const AclEntry& e : entries) {
    Statement insert(Db_, "INSERT INTO acl(ord, name, level, flags, privileges, is_default) VALUES(?,?,?,?,?,?)");
    insert.Bind(1, ord++)
        .Bind(2, e.Name)
        .Bind(3, static_cast<int64_t>(e.Level))
        .Bind(4, static_cast<int64_t>(e.Flags))
        .Bind(5, e.Privileges.data(), e.Privileges.size())
        .Bind(6, static_cast<int64_t>(e.IsDefault ? 1 : 0));
    if (insert.Step() != SQLITE_DONE) return insert.Fault();
  }
  return scope.Commit();
}

namespace {
NotesStatus ReadCounter(Database& db, const char* key, uint32_t* out) {
  std::vector<unsigned char> bytes;
  bool present = false;
  NotesStatus s = db.GetMeta(key, &bytes, &present);
  if (s != 0) return s;
  *out = 0;
  if (present) DecodeRecord(bytes, out);
  return 0;
}
}  // namespace

NotesStatus Database::NeedsFixup(bool* out) {
  uint32_t v = 0;
  NotesStatus s = ReadCounter(*this, "needs_fixup", &v);
  *out = v != 0;
  return s;
}

NotesStatus Database::SetNeedsFixup(bool value) {
  return SetMeta("needs_fixup", EncodeRecord(uint32_t{value ? 1u : 0u}));
}

NotesStatus Database::FixupInProgress(uint32_t* out) { return ReadCounter(*this, "fixup_in_progress", out); }

NotesStatus Database::SetFixupInProgress(uint32_t opens) {
  return SetMeta("fixup_in_progress", EncodeRecord(opens));
}

NotesStatus Database::LastFixup(TimeDate* out, bool* present) {
  std::vector<unsigned char> bytes;
  NotesStatus s = GetMeta("last_fixup", &bytes, present);
  if (s != 0) return s;
  if (*present && !DecodeRecord(bytes, out)) return EngineErr::Corrupt;
  return 0;
}

NotesStatus Database::SetLastFixup(const TimeDate& time) { return SetMeta("last_fixup", EncodeRecord(time)); }

// ---- values kept outside ----

NotesStatus Database::ValuesEnd(uint64_t* out) {
  if (Appending_) {
    *out = Values_.End();
    return 0;
  }
  std::vector<unsigned char> bytes;
  bool present = false;
  NotesStatus status = GetMeta(ValuesEndKey, &bytes, &present);
  if (status != 0) return status;
  int64_t end = 0;
  if (present && (!DecodeRecord(bytes, &end) || end < 0)) return EngineErr::Corrupt;
  *out = static_cast<uint64_t>(end);
  return 0;
}

NotesStatus Database::OutsideExtent(const std::vector<unsigned char>& bytes, ValueExtent* out) {
  uint64_t end = 0;
  NotesStatus status = ValuesEnd(&end);
  if (status != 0) return status;
  return DecodeExtent(bytes, end, out) ? 0 : EngineErr::Corrupt;
}

NotesStatus Database::RowValue(int64_t storedFlags, std::vector<unsigned char> bytes,
                               std::vector<unsigned char>* out) {
  if ((storedFlags & StoredOutside) == 0) {
    *out = std::move(bytes);
    return 0;
  }
  ValueExtent extent;
  NotesStatus status = OutsideExtent(bytes, &extent);
  return status != 0 ? status : Values_.Load(extent, out);
}

NotesStatus Database::PutOutside(const std::vector<unsigned char>& value, std::vector<unsigned char>* row) {
  // Only a transaction holds the file's write lock, which keeps the appends
  // of two writers apart.
  if (!InTransaction_) return EngineErr::NoTransaction;
  if (!Appending_) {
    uint64_t end = 0;
    NotesStatus status = ValuesEnd(&end);
    // A file of the layout before names its layout anew with its first
    // value kept outside, which a version that reads that layout refuses.
    std::vector<unsigned char> schema;
    bool present = false;
    int64_t layout = 0;
    if (status == 0) status = GetMeta("schema", &schema, &present);
    if (status == 0 && present && DecodeRecord(schema, &layout) && layout == LayoutWithoutOutside)
      status = SetMeta("schema", EncodeRecord(int64_t{SchemaVersion}));
    if (status == 0) status = Values_.StartAppending(end);
    if (status != 0) return status;
    CommittedEnd_ = end;
    Appending_ = true;
  }
  ValueExtent extent;
  NotesStatus status = Values_.Append(value.data(), value.size(), &extent);
  if (status == 0) *row = EncodeExtent(extent);
  return status;
}

NotesStatus Database::OutsideHolds(const std::vector<unsigned char>& row, const std::vector<unsigned char>& value,
                                   bool* same) {
  ValueExtent extent;
  NotesStatus status = OutsideExtent(row, &extent);
  if (status != 0) return status;
  *same = extent.Length == value.size() && extent.Checksum == Crc32c(value.data(), value.size());
  if (!*same) return 0;
  size_t at = 0;
  status = Values_.Read(extent, [&](const unsigned char* p, size_t n) {
    *same = *same && memcmp(value.data() + at, p, n) == 0;
    at += n;
  });
  return status;
}

NotesStatus Database::ForgetOutside(NoteId id, int64_t first, int64_t last) {
  Statement outside(Db_,
                    "SELECT value FROM items WHERE place BETWEEN ?1 * 2147483648 + ?2 AND ?1 * 2147483648 + ?3 "
                    "AND flags >= 65536");
  outside.Bind(1, static_cast<int64_t>(id)).Bind(2, first).Bind(3, last);
  std::vector<ValueExtent> dropped;
  int rc;
  while ((rc = outside.Step()) == SQLITE_ROW) {
    ValueExtent extent;
    // A row that names nothing has nothing to give back.
    if (OutsideExtent(outside.Blob(0), &extent) == 0) dropped.push_back(extent);
  }
  if (rc != SQLITE_DONE) return outside.Fault();
  return RecordDropped(dropped);
}

NotesStatus Database::RecordDropped(const std::vector<ValueExtent>& extents) {
  if (extents.empty()) return 0;
  std::vector<unsigned char> record;
  bool present = false;
  NotesStatus status = GetMeta(ValuesDroppedKey, &record, &present);
  if (status != 0) return status;
  for (const ValueExtent& extent : extents) {
    RecordBytes bytes = EncodeExtent(extent);
    record.insert(record.end(), bytes.begin(), bytes.end());
  }
  return SetMeta(ValuesDroppedKey, record);
}

void Database::ReclaimValues() {
  if (Snapshot_ || InTransaction_) return;
  std::vector<unsigned char> record;
  bool present = false;
  if (GetMeta(ValuesDroppedKey, &record, &present) != 0 || !present) return;
  // In one transaction, so that no writer records more meanwhile; a reader
  // whose snapshot is older than the drops may still read those values.
  WriteScope scope(*this);
  if (scope.Status() != 0 || GetMeta(ValuesDroppedKey, &record, &present) != 0 || !present ||
      ReadersPresent(File_))
    return;
  const size_t extentBytes = EncodeExtent(ValueExtent{}).size();
  for (size_t at = 0; at + extentBytes <= record.size(); at += extentBytes) {
    ValueExtent extent;
    if (DecodeExtent(RecordBytes(record.begin() + at, record.begin() + at + extentBytes), UINT64_MAX, &extent))
      Values_.Release(extent);
  }
  // Given back once: a file system without holes keeps the space, and the
  // record would only grow.
  Statement forget(Db_, "DELETE FROM meta WHERE key = ?");
  forget.Bind(1, std::string(ValuesDroppedKey));
  if (forget.Step() == SQLITE_DONE) scope.Commit();
}

NotesStatus Database::IntegrityCheck(std::vector<std::string>* problems) {
  problems->clear();
  Statement integrity(Db_, "PRAGMA integrity_check");
  int rc;
  while ((rc = integrity.Step()) == SQLITE_ROW) {
    std::string line = integrity.Text(0);
    if (line != "ok") problems->push_back("integrity: " + line);
  }
  if (rc != SQLITE_DONE) return integrity.Fault();
  Statement keys(Db_, "PRAGMA foreign_key_check");
  while ((rc = keys.Step()) == SQLITE_ROW)
    problems->push_back("foreign key: row " + std::to_string(keys.Int(1)) + " of table " + keys.Text(0) +
                        " refers to a missing row of " + keys.Text(2));
  if (rc != SQLITE_DONE) return keys.Fault();
  // Items name their note without a foreign key (its check would scan the
  // items at every deletion of a note): the same line for one that has none.
  Statement orphans(Db_, "SELECT place FROM items WHERE NOT EXISTS (SELECT 1 FROM notes WHERE id = items.note)");
  while ((rc = orphans.Step()) == SQLITE_ROW)
    problems->push_back("foreign key: row " + std::to_string(orphans.Int(0)) +
                        " of table items refers to a missing row of notes");
  if (rc != SQLITE_DONE) return orphans.Fault();
  std::vector<unsigned char> schema;
  bool present = false;
  if (NotesStatus read = GetMeta("schema", &schema, &present); read != 0) return read;
  int64_t version = 0;
  if (present) DecodeRecord(schema, &version);
  if (version != SchemaVersion && version != LayoutWithoutOutside)
    problems->push_back("schema: version " + std::to_string(version) + " is not " + std::to_string(SchemaVersion));
  // Every value kept outside is read back against its checksum.
  Statement outside(Db_, "SELECT place, value FROM items WHERE flags >= 65536 ORDER BY place");
  while ((rc = outside.Step()) == SQLITE_ROW) {
    const std::string place = std::to_string(outside.Int(0));
    ValueExtent extent;
    NotesStatus status = OutsideExtent(outside.Blob(1), &extent);
    if (status == 0) status = Values_.Check(extent);
    if (StatusCode(status) == EngineErr::Corrupt)
      problems->push_back("values: row " + place + " of table items names a value that the values file does not hold");
    else if (status != 0)
      problems->push_back("values: row " + place + " of table items names a value that cannot be read");
  }
  if (rc != SQLITE_DONE) return outside.Fault();
  const char* records[] = {"replica", "info", "version", "build"};
  for (const char* key : records) {
    std::vector<unsigned char> bytes;
    if (NotesStatus read = GetMeta(key, &bytes, &present); read != 0) return read;
    if (!present) problems->push_back(std::string("record: '") + key + "' is missing");
  }
  return 0;
}

}  // namespace store
