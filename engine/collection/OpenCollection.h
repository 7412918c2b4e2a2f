// An open collection: the design collection of a database, or a view's
// collection over a database's documents. It holds its entries in memory,
// read when it opens and on an update, so that finds and reads cost no
// query. The design collection reads again only when the file changed.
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
  // Loads a view again; the design collection when its file changed.
  NotesStatus Update();

 private:
  // What tells that a file changed: this connection's writes, other
  // connections' commits, and the design changes a rollback takes back.
  struct Stamp {
    int64_t Changes = -1, Version = -1, Clock = -1;
    bool operator==(const Stamp&) const = default;
  };
  Stamp Current() const;
  Stamp Loaded_;
};

}  // namespace collection
