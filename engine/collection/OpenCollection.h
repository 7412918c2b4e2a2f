// An open collection: the design collection of a database, or a view's
// collection over a database's documents. It holds its entries in memory,
// read when they are first needed (an open to learn that a view exists
// reads no document) and on an update, so that finds and reads cost no
// query. The design collection's update takes in only the notes the index
// re-indexed, as long as the index is still in the state it last read;
// otherwise (another handle or process changed it, or a rollback took a
// change back) it reads the whole index again.
// Entries of the design collection carry no summary items: it is read for
// note IDs and classes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/HandleTable.h"
#include "engine/collection/CollectionEntries.h"
#include "engine/collection/SortedEntries.h"
#include "engine/store/StoreDatabase.h"

namespace collection {

class OpenCollection : public HandleObject {
 public:
  // The design collection when ViewNote is 0, else the view of that note.
  std::shared_ptr<store::Database> ViewStore;
  std::shared_ptr<store::Database> DataStore;
  NoteId ViewNote = 0;
  // The database handle it was opened over: a design collection closed is
  // kept there (DbObject::ClosedDesign) for the next open to bring up to date.
  DbHandle DataHandle = 0;
  SortedEntries Entries;

  // Distinct notes among the entries.
  uint32_t Documents() const { return uint32_t(KeysOfNote_.size()); }
  // Reads the entries unless they have been read.
  NotesStatus Ready() { return Loaded_ ? 0 : Load(); }
  // Brings the entries up to date with the files.
  NotesStatus Update();

 private:
  // Reads the entries afresh (the design index refreshed first).
  NotesStatus Load();
  NotesStatus LoadDesign();
  // Replaces the entries of the changed notes with their rows in the index.
  NotesStatus PatchDesign(const std::vector<NoteId>& changed);
  // Takes the entries, in collection order, and notes the keys of each note.
  void Keep(std::vector<Entry> entries);

  bool Loaded_ = false;
  int64_t Token_ = 0;  // the design index state the entries show
  // The keys each note has entries under: what a patch takes out.
  std::unordered_map<NoteId, std::vector<std::string>> KeysOfNote_;
};

}  // namespace collection
