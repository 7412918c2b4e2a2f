// Special notes, design notes by name, and ID tables of a class.
#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/EngineState.h"
#include "engine/collection/DesignIndex.h"
#include "engine/collection/IdTable.h"
#include "engine/collection/SpecialNotes.h"
#include "engine/store/TimeDates.h"

namespace {

bool ClassMatches(uint16_t noteClass, uint16_t mask) { return (noteClass & mask & NoteClass::All) != 0; }

bool TitleMatches(const std::string& title, const std::string& foldedName) {
  for (const std::string& key : collection::TitleKeys(title))
    if (collection::FoldCase(key) == foldedName) return true;
  return false;
}

// The search without the index, for a database whose index was dropped.
NotesStatus ScanForDesignNote(store::Database& db, const std::string& foldedName, uint16_t noteClass, NoteId* out) {
  std::vector<store::NoteSummary> notes;
  NotesStatus status = db.ListNotes(noteClass, &notes);
  if (status != 0) return status;
  for (const store::NoteSummary& summary : notes) {
    if (!collection::IsDesignClass(summary.Class)) continue;
    store::StoredNote note;
    status = db.ReadNote(summary.Id, &note);
    if (status != 0) return status;
    if (TitleMatches(collection::NoteTitle(note), foldedName)) {
      *out = note.Id;
      return 0;
    }
  }
  return Err::NotFound;
}

}  // namespace

NotesStatus Engine::DbSpecialNoteId(DbHandle db, uint16_t noteClass, NoteId* out) {
  DbObject* database = State_->Db(db);
  if (database == nullptr) return EngineErr::InvalidHandle;
  if (out == nullptr) return EngineErr::InvalidArgument;
  NoteId id = 0;
  NotesStatus status = collection::ResolveSpecialNote(*database->Store, noteClass, &id);
  if (status == 0) *out = id;
  return status;
}

// A design note whose title proper or an alias equals name (without regard
// to case) and whose class shares a bit with noteClass; the one with the
// lowest note ID. Err::NotFound when there is none.
NotesStatus Engine::DesignFindNote(DbHandle db, const char* name, uint16_t noteClass, NoteId* out) {
  DbObject* database = State_->Db(db);
  if (database == nullptr) return EngineErr::InvalidHandle;
  if (name == nullptr || out == nullptr) return EngineErr::InvalidArgument;
  store::Database& store = *database->Store;
  std::string folded = collection::FoldCase(name);
  bool dropped = false;
  NotesStatus status = collection::DesignIndexDropped(store, &dropped);
  if (status != 0) return status;
  if (dropped) return ScanForDesignNote(store, folded, noteClass, out);
  status = collection::RefreshDesignIndex(store, nullptr);
  std::vector<collection::DesignRow> rows;
  if (status == 0) status = collection::FindDesignRows(store, folded, &rows);
  if (status != 0) return status;
  for (const collection::DesignRow& row : rows)
    if (ClassMatches(row.Class, noteClass)) {
      *out = row.Id;
      return 0;
    }
  return Err::NotFound;
}

// The notes of a class (a mask; the default bit ignored) modified after
// since, in note ID order. Err::NoMoreIds when there is none.
NotesStatus Engine::IdTableOfClass(DbHandle db, const TimeDate* since, uint16_t noteClass, MemHandle* table) {
  DbObject* database = State_->Db(db);
  if (database == nullptr) return EngineErr::InvalidHandle;
  if (table == nullptr) return EngineErr::InvalidArgument;
  std::vector<store::NoteSummary> notes;
  NotesStatus status = database->Store->ListNotes(noteClass, &notes);
  if (status != 0) return status;
  std::vector<NoteId> ids;
  for (const store::NoteSummary& note : notes)
    if (since == nullptr || store::TimeOrdinal(note.Modified) > store::TimeOrdinal(*since)) ids.push_back(note.Id);
  if (ids.empty()) return Err::NoMoreIds;
  *table = State_->Handles.Add(std::make_unique<collection::IdTable>(std::move(ids)));
  return 0;
}

bool Engine::IdTableScan(MemHandle table, bool first, NoteId* out) {
  auto* ids = State_->Handles.Get<collection::IdTable>(table);
  return ids != nullptr && out != nullptr && ids->Scan(first, out);
}
