#include "engine/collection/OpenCollection.h"

#include <sqlite3.h>

#include <unordered_set>

#include "engine/collection/DesignIndex.h"
#include "engine/collection/ViewEntries.h"
#include "engine/store/StoreStatement.h"

namespace collection {

namespace {

// Commits by other connections to the file, as SQLite counts them.
int64_t DataVersion(store::Database& db) {
  store::Statement version(db.Handle(), "PRAGMA data_version");
  return version.Step() == SQLITE_ROW ? version.Int(0) : -1;
}

NotesStatus LoadDesign(store::Database& db, std::vector<Entry>* out) {
  NotesStatus status = RefreshDesignIndex(db);
  std::vector<DesignRow> rows;
  if (status == 0) status = ReadDesignRows(db, &rows);
  if (status != 0) return status;
  out->clear();
  out->reserve(rows.size());
  for (DesignRow& row : rows) {
    Entry e;
    e.Key = std::move(row.Key);
    e.Id = row.Id;
    e.Class = row.Class;
    e.Summary.push_back({"$TITLE", ItemType::Text, std::vector<unsigned char>(row.Title.begin(), row.Title.end())});
    out->push_back(std::move(e));
  }
  return 0;
}

}  // namespace

OpenCollection::Stamp OpenCollection::Current() const {
  Stamp s;
  s.Changes = sqlite3_total_changes64(DataStore->Handle());
  s.Version = DataVersion(*DataStore);
  s.Clock = DesignClock(*DataStore);
  return s;
}

NotesStatus OpenCollection::Load() {
  std::vector<Entry> entries;
  NotesStatus status;
  if (ViewNote == 0) {
    status = LoadDesign(*DataStore, &entries);
  } else {
    store::StoredNote view;
    status = ViewStore->ReadNote(ViewNote, &view);
    if (status == 0) status = BuildViewEntries(view, *DataStore, &entries);
  }
  if (status != 0) return status;
  std::unordered_set<NoteId> notes;
  for (const Entry& e : entries) notes.insert(e.Id);
  Entries = std::move(entries);
  Documents = uint32_t(notes.size());
  if (ViewNote == 0) Loaded_ = Current();
  return 0;
}

NotesStatus OpenCollection::Update() { return ViewNote == 0 && Current() == Loaded_ ? 0 : Load(); }

}  // namespace collection
