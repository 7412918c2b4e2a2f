// An open collection: the design collection of a database, or a view's
// collection over a database's documents. It holds its entries in memory,
// read when it opens and again on an update after the files changed, so that
// finds and reads cost no query.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/HandleTable.h"
#include "engine/collection/CollectionEntries.h"
#include "engine/store/StoreDatabase.h"

namespace collection {

class OpenCollection : public HandleObject {
 public:
  // The design collection when ViewNote is 0, else the view of that note.
  std::shared_ptr<store::Database> ViewStore;
  std::shared_ptr<store::Database> DataStore;
  NoteId ViewNote = 0;
  std::vector<Entry> Entries;
  uint32_t Documents = 0;  // distinct notes among the entries

  // Reads the entries afresh (the design index refreshed first).
  NotesStatus Load();
  // Loads again when either file changed since the last load.
  NotesStatus Update();

 private:
  struct Stamp {
    int64_t ViewChanges = -1, DataChanges = -1, ViewVersion = -1, DataVersion = -1;
    bool operator==(const Stamp&) const = default;
  };
  Stamp Current() const;
  Stamp Loaded_;
};

}  // namespace collection
