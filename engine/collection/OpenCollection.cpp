#include "engine/collection/OpenCollection.h"

#include "engine/collection/DesignIndex.h"
#include "engine/collection/ViewEntries.h"

namespace collection {

namespace {

Entry DesignEntry(DesignRow& row) {
  Entry e;
  e.Key = std::move(row.Key);
  e.Id = row.Id;
  e.Class = row.Class;
  return e;
}

}  // namespace

void OpenCollection::Keep(std::vector<Entry> entries) {
  KeysOfNote_.clear();
  for (const Entry& e : entries) KeysOfNote_[e.Id].push_back(e.Key);
  Entries = SortedEntries(std::move(entries));
}

NotesStatus OpenCollection::LoadDesign() {
  DesignRefresh refresh;
  std::vector<DesignRow> rows;
  NotesStatus status = RefreshDesignIndex(*DataStore, &refresh);
  if (status == 0) status = ReadDesignRows(*DataStore, &rows);
  if (status != 0) return status;
  std::vector<Entry> entries;
  entries.reserve(rows.size());
  for (DesignRow& row : rows) entries.push_back(DesignEntry(row));
  Keep(std::move(entries));
  Token_ = refresh.After;
  Loaded_ = true;
  return 0;
}

NotesStatus OpenCollection::PatchDesign(const std::vector<NoteId>& changed) {
  std::vector<Entry> added;
  for (NoteId id : changed) {
    std::vector<DesignRow> rows;
    NotesStatus status = ReadDesignRowsOf(*DataStore, id, &rows);
    if (status != 0) return status;
    for (DesignRow& row : rows) added.push_back(DesignEntry(row));
  }
  for (NoteId id : changed) {
    auto keys = KeysOfNote_.find(id);
    if (keys == KeysOfNote_.end()) continue;
    for (const std::string& key : keys->second) Entries.Erase(key, id);
    KeysOfNote_.erase(keys);
  }
  for (Entry& e : added) {
    KeysOfNote_[e.Id].push_back(e.Key);
    Entries.Insert(std::move(e));
  }
  return 0;
}

NotesStatus OpenCollection::Load() {
  if (ViewNote == 0) return LoadDesign();
  store::StoredNote view;
  std::vector<Entry> entries;
  NotesStatus status = ViewStore->ReadNote(ViewNote, &view);
  if (status == 0) status = BuildViewEntries(view, *DataStore, &entries);
  if (status != 0) return status;
  Keep(std::move(entries));
  Loaded_ = true;
  return 0;
}

NotesStatus OpenCollection::Update() {
  if (!Loaded_ || ViewNote != 0) return Load();
  DesignRefresh refresh;
  NotesStatus status = RefreshDesignIndex(*DataStore, &refresh);
  if (status != 0) return status;
  // If Token_ is 7 and the refresh reports Before as 9, the index moved on without this
  // collection. Changed then lacks the notes of that step, so a patch would miss them.
  if (refresh.Rebuilt || refresh.Before != Token_) return LoadDesign();
  if (!refresh.Changed.empty()) status = PatchDesign(refresh.Changed);
  if (status == 0) Token_ = refresh.After;
  return status;
}

}  // namespace collection
