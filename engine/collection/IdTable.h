// An ID table: the note IDs a query found, as a memory block (MemLock gives
// them packed, 32 bits each, little-endian) with a scan cursor.
#pragma once

#include <vector>

#include "engine/HandleTable.h"

namespace collection {

class IdTable : public MemBlock {
 public:
  explicit IdTable(std::vector<NoteId> ids);
  // The next ID; first restarts the scan. False when there is none.
  bool Scan(bool first, NoteId* out);

 private:
  std::vector<NoteId> Ids_;
  size_t Next_ = 0;
};

}  // namespace collection
