/*
 * Loads a collection's entries into memory and keeps them current. A view is rebuilt in full on
 * each update; the design collection refreshes its index and patches just the changed notes when
 * the index was still in the state named by Token_. Entries, EntriesOfNote_ and Token_ must
 * describe the same state, because the next patch builds on all three.
 */
#include "engine/collection/OpenCollection.h"

#include <algorithm>
#include <unordered_set>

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

// Must agree with the ORDER BY of ReadDesignRows, or upper_bound in PatchDesign would search a
// list sorted another way.
bool Before(const Entry& a, const Entry& b) { return a.Key != b.Key ? a.Key < b.Key : a.Id < b.Id; }

}  // namespace

void OpenCollection::CountNotes() {
  EntriesOfNote_.clear();
  for (const Entry& e : Entries) ++EntriesOfNote_[e.Id];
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
  // Replaced only after both reads succeeded, so a failed load keeps the earlier entries.
  Entries = std::move(entries);
  Token_ = refresh.After;
  CountNotes();
  Loaded_ = true;
  return 0;
}

// Reads the new rows of all changed notes before it touches Entries, so a failing query leaves the
// list whole. A deleted note has no new rows and simply disappears.
NotesStatus OpenCollection::PatchDesign(const std::vector<NoteId>& changed) {
  std::vector<Entry> added;
  for (NoteId id : changed) {
    std::vector<DesignRow> rows;
    NotesStatus status = ReadDesignRowsOf(*DataStore, id, &rows);
    if (status != 0) return status;
    for (DesignRow& row : rows) added.push_back(DesignEntry(row));
  }
  std::unordered_set<NoteId> gone(changed.begin(), changed.end());
  std::erase_if(Entries, [&](const Entry& e) { return gone.count(e.Id) != 0; });
  for (NoteId id : changed) EntriesOfNote_.erase(id);
  for (Entry& e : added) {
    ++EntriesOfNote_[e.Id];
    Entries.insert(std::upper_bound(Entries.begin(), Entries.end(), e, Before), std::move(e));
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
  Entries = std::move(entries);
  CountNotes();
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
