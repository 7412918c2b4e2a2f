#include "engine/store/StoreStatus.h"
#include "engine/collection/DesignIndex.h"

#include <sqlite3.h>

#include "engine/EngineErrors.h"
#include "engine/collection/SpecialNotes.h"
#include "engine/store/StoreSchema.h"
#include "engine/store/StoreStatement.h"
#include "engine/store/TextList.h"

namespace collection {

namespace {

using store::Statement;

// FillSql makes the same choice in SQL: its mask 0x7F9E lacks the bits 0x0001, 0x0020 and 0x0040,
// so a change to this set needs one there too.
constexpr uint16_t NonDesignClasses = NoteClass::Document | NoteClass::Design | NoteClass::Acl;
// Holds, once the index is dropped, the ID of the collection note it was
// dropped with (4 bytes); empty otherwise.
constexpr const char* DroppedKey = "design.index";

// The tables and triggers are store::DesignIndexSchemaSql; this fills them.
constexpr const char* FillSql = R"(
INSERT INTO design_state VALUES(0, 0);
INSERT INTO design_state(id) SELECT id FROM notes WHERE (class & 0x7F9E) != 0;
)";

constexpr const char* DropSql = R"(
DROP TRIGGER IF EXISTS design_queue_insert;
DROP TRIGGER IF EXISTS design_queue_update;
DROP TRIGGER IF EXISTS design_queue_delete;
DROP TABLE IF EXISTS design_keys;
DROP TABLE IF EXISTS design_state;
)";

// sqlite3_exec stops at the first statement that fails and leaves the earlier ones done, so a
// script of several statements needs a transaction around it.
NotesStatus Exec(store::Database& db, const char* sql) {
  return store::StatusOfResult(db.Handle(), sqlite3_exec(db.Handle(), sql, nullptr, nullptr, nullptr));
}

// The design collection's note, 0 when it has none.
NoteId CollectionNote(store::Database& db) {
  NoteId id = 0;
  return ResolveSpecialNote(db, NoteClass::Design, &id) == 0 ? id : 0;
}

bool Installed(store::Database& db) {
  // Both tables must be there: a count of 1 is treated as not installed, and the refresh then
  // builds the index anew.
  Statement probe(db.Handle(),
                  "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('design_keys', 'design_state')");
  return probe.Step() == SQLITE_ROW && probe.Int(0) == 2;
}

// Whatever an earlier layout left is replaced whole.
NotesStatus Install(store::Database& db) {
  NotesStatus status = Exec(db, DropSql);
  if (status == 0) status = Exec(db, store::DesignIndexSchemaSql);
  // This only queues the design notes. Their rows appear when CreateDesignIndex runs ProcessQueue
  // afterwards.
  if (status == 0) status = Exec(db, FillSql);
  // An empty value makes DesignIndexDropped answer false, since it accepts a marker of exactly 4
  // bytes.
  if (status == 0) status = db.SetMeta(DroppedKey, {});
  return status;
}

// Replaces the rows of one note. The old rows go first, so a note that was deleted or is no longer
// of a design class ends up with none, and that counts as success.
NotesStatus IndexNote(store::Database& db, NoteId id) {
  Statement remove(db.Handle(), "DELETE FROM design_keys WHERE note = ?");
  remove.Bind(1, int64_t(id));
  if (remove.Step() != SQLITE_DONE) return remove.Fault();
  store::StoredNote note;
  NotesStatus status = db.ReadNoteItems(id, "$TITLE", &note);
  if (StatusCode(status) == Err::NoteMissing) return 0;
  if (status != 0) return status;
  if (!IsDesignClass(note.Class)) return 0;
  std::string title = NoteTitle(note);
  for (const std::string& key : TitleKeys(title)) {
    // OR IGNORE passes over a row that breaks a uniqueness rule of the table, so a title like
    // "Main|MAIN", whose keys both fold to "main", does not fail the refresh.
    Statement add(db.Handle(), "INSERT OR IGNORE INTO design_keys(key, note, class) VALUES(?, ?, ?)");
    add.Bind(1, FoldCase(key)).Bind(2, int64_t(id)).Bind(3, int64_t(note.Class));
    if (add.Step() != SQLITE_DONE) return add.Fault();
  }
  return 0;
}

NotesStatus ReadToken(store::Database& db, int64_t* out) {
  Statement token(db.Handle(), "SELECT token FROM design_state WHERE id = 0");
  if (token.Step() != SQLITE_ROW) return token.Fault();
  *out = token.Int(0);
  return 0;
}

bool QueueEmpty(store::Database& db) {
  Statement pending(db.Handle(), "SELECT 1 FROM design_state WHERE id > 0 LIMIT 1");
  return pending.Step() == SQLITE_DONE;
}

// True with the token when the index is installed and nothing is queued:
// the checks of Installed, QueueEmpty and ReadToken in one statement, so one
// read transaction, which is most of what a refresh with nothing to do costs.
// False (a missing table fails to prepare) leaves the question to them.
bool QuietToken(store::Database& db, int64_t* token) {
  // design_keys is named only to fail the prepare when it is missing.
  Statement probe(db.Handle(),
                  "SELECT token, EXISTS (SELECT 1 FROM design_state WHERE id > 0), "
                  "EXISTS (SELECT 1 FROM design_keys WHERE 0) FROM design_state WHERE id = 0");
  if (probe.Step() != SQLITE_ROW || probe.Int(1) != 0) return false;
  *token = probe.Int(0);
  return true;
}

NotesStatus RenewToken(store::Database& db) {
  Statement renew(db.Handle(), "UPDATE design_state SET token = random() WHERE id = 0");
  return renew.Step() == SQLITE_DONE ? 0 : renew.Fault();
}

// Re-indexes the queued notes into *changed and renews the token.
NotesStatus ProcessQueue(store::Database& db, std::vector<NoteId>* changed) {
  changed->clear();
  {
    Statement list(db.Handle(), "SELECT id FROM design_state WHERE id > 0 ORDER BY id");
    int rc;
    while ((rc = list.Step()) == SQLITE_ROW) changed->push_back(NoteId(list.Int(0)));
    if (rc != SQLITE_DONE) return list.Fault();
  }
  if (changed->empty()) return 0;
  for (NoteId id : *changed) {
    NotesStatus status = IndexNote(db, id);
    if (status != 0) return status;
  }
  // Prepared once a connection, not compiled again at every refresh.
  Statement dequeue(db.Handle(), "DELETE FROM design_state WHERE id > 0");
  if (dequeue.Step() != SQLITE_DONE) return dequeue.Fault();
  return RenewToken(db);
}

// The query must select key, note and class in that order. When a step fails, out keeps the rows
// read so far, so callers have to check the status.
NotesStatus ReadRows(Statement& query, std::vector<DesignRow>* out) {
  out->clear();
  int rc;
  while ((rc = query.Step()) == SQLITE_ROW) {
    DesignRow row;
    row.Key = query.Text(0);
    row.Id = NoteId(query.Int(1));
    row.Class = uint16_t(query.Int(2));
    out->push_back(std::move(row));
  }
  return rc == SQLITE_DONE ? 0 : query.Fault();
}

}  // namespace

// Masking with All takes off the default bit first: 0x8020 leaves 0x0020, the design collection,
// and gives false, while 0x8008 leaves 0x0008 and gives true.
bool IsDesignClass(uint16_t noteClass) { return (noteClass & NoteClass::All & ~NonDesignClasses) != 0; }

std::vector<std::string> TitleKeys(std::string_view title) {
  std::vector<std::string> keys;
  size_t bar = title.find('|');
  keys.emplace_back(title.substr(0, bar));
  // For "Main View||mv|" the first key is "Main View"; the empty piece between the bars at 9 and
  // 10 is skipped, "mv" is added, and the empty piece after the last bar is skipped too. For the
  // last piece next is npos, which substr takes as "to the end".
  while (bar != std::string_view::npos) {
    size_t next = title.find('|', bar + 1);
    std::string_view alias = title.substr(bar + 1, next == std::string_view::npos ? next : next - bar - 1);
    if (!alias.empty()) keys.emplace_back(alias);
    bar = next;
  }
  return keys;
}

std::string NoteTitle(const store::StoredNote& note) {
  for (const store::StoredItem& item : note.Items) {
    // The first item of this name decides. If it is of another type, or its list is empty or does
    // not decode, the title is "" and later items are not tried.
    if (FoldCase(item.Name) != "$title") continue;
    if (item.Type == ItemType::Text) return std::string(item.Value.begin(), item.Value.end());
    std::vector<std::string> entries;
    if (item.Type == ItemType::TextList && store::DecodeTextList(item.Value.data(), item.Value.size(), &entries) &&
        !entries.empty())
      return entries[0];
    return std::string();
  }
  return std::string();
}

NotesStatus DesignIndexDropped(store::Database& db, bool* dropped) {
  std::vector<unsigned char> value;
  bool present = false;
  NotesStatus status = db.GetMeta(DroppedKey, &value, &present);
  // The marker is read low byte first, as DropDesignIndex writes it: note 0x1234 is stored as 34
  // 12 00 00. An index dropped without a collection note stores 0, which matches until such a note
  // turns up.
  if (status != 0) return status;
  *dropped = present && value.size() == 4 &&
             (value[0] | value[1] << 8 | value[2] << 16 | NoteId(value[3]) << 24) == CollectionNote(db);
  return 0;
}

NotesStatus CreateDesignIndex(store::Database& db) {
  store::WriteScope scope(db);
  if (scope.Status() != 0) return scope.Status();
  std::vector<NoteId> changed;
  NotesStatus status = Install(db);
  if (status == 0) status = ProcessQueue(db, &changed);
  if (status == 0) status = RenewToken(db);
  return status == 0 ? scope.Commit() : status;
}

NotesStatus DropDesignIndex(store::Database& db) {
  store::WriteScope scope(db);
  if (scope.Status() != 0) return scope.Status();
  // The triggers go too, so no note is queued while the index is absent; the next build finds the
  // design notes by class instead.
  NotesStatus status = Exec(db, DropSql);
  NoteId note = CollectionNote(db);
  if (status == 0)
    status = db.SetMeta(DroppedKey, {uint8_t(note), uint8_t(note >> 8), uint8_t(note >> 16), uint8_t(note >> 24)});
  return status == 0 ? scope.Commit() : status;
}

NotesStatus RefreshDesignIndex(store::Database& db, DesignRefresh* out) {
  DesignRefresh refresh;
  if (QuietToken(db, &refresh.Before)) {
    refresh.After = refresh.Before;
    if (out != nullptr) *out = std::move(refresh);
    return 0;
  }
  NotesStatus status;
  // Before stays 0 on this path. Rebuilt tells the caller to read all rows instead of comparing
  // tokens.
  if (!Installed(db)) {
    status = CreateDesignIndex(db);
    if (status == 0) status = ReadToken(db, &refresh.After);
    refresh.Rebuilt = true;
  } else if (QueueEmpty(db)) {
    status = ReadToken(db, &refresh.Before);
    refresh.After = refresh.Before;
  } else {
    // Before is read inside the write scope so that it names exactly the state that Changed was
    // applied to. If another process drained the queue first, Changed comes back empty and After
    // equals Before.
    store::WriteScope scope(db);
    status = scope.Status();
    if (status == 0) status = ReadToken(db, &refresh.Before);
    if (status == 0) status = ProcessQueue(db, &refresh.Changed);
    if (status == 0) status = ReadToken(db, &refresh.After);
    if (status == 0) status = scope.Commit();
  }
  // On failure out is left untouched.
  if (status == 0 && out != nullptr) *out = std::move(refresh);
  return status;
}

NotesStatus ReadDesignRowsOf(store::Database& db, NoteId id, std::vector<DesignRow>* out) {
  Statement query(db.Handle(), "SELECT key, note, class FROM design_keys WHERE note = ? ORDER BY key");
  query.Bind(1, int64_t(id));
  return ReadRows(query, out);
}

NotesStatus ReadDesignRows(store::Database& db, std::vector<DesignRow>* out) {
  Statement query(db.Handle(), "SELECT key, note, class FROM design_keys ORDER BY key, note");
  return ReadRows(query, out);
}

NotesStatus FindDesignRows(store::Database& db, std::string_view key, std::vector<DesignRow>* out) {
  Statement query(db.Handle(), "SELECT key, note, class FROM design_keys WHERE key = ? ORDER BY note");
  query.Bind(1, FoldCase(key));
  return ReadRows(query, out);
}

}  // namespace collection
