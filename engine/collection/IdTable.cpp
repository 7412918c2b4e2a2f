/*
 * Packs each note ID into the block's bytes, lowest byte first, and keeps the list for a resumable
 * scan.
 */
#include "engine/collection/IdTable.h"

namespace collection {

IdTable::IdTable(std::vector<NoteId> ids) : Ids_(std::move(ids)) {
  for (NoteId id : Ids_)
    for (int shift = 0; shift < 32; shift += 8) Bytes.push_back(uint8_t(id >> shift));
}

bool IdTable::Scan(bool first, NoteId* out) {
  if (first) Next_ = 0;
  if (Next_ >= Ids_.size()) return false;
  *out = Ids_[Next_++];
  return true;
}

}  // namespace collection
