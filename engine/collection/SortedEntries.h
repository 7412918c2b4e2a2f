// The entries of a collection in collection order (key, then note ID), kept
// in blocks of a bounded size: an entry is put in or taken out by moving the
// entries of its block only, so that an update of a few notes costs the same
// in a collection of a thousand entries as in one of a hundred thousand.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/collection/CollectionEntries.h"

namespace collection {

class SortedEntries {
 public:
  // Reads the entries forward from a position.
  class Cursor {
   public:
    bool AtEnd() const { return Block_ == nullptr; }
    const Entry& operator*() const { return (*Block_)[Offset_]; }
    const Entry* operator->() const { return &(*Block_)[Offset_]; }
    void Next();

   private:
    friend class SortedEntries;
    Cursor(const SortedEntries* owner, size_t block, size_t offset);
    const SortedEntries* Owner_;
    size_t BlockIndex_;
    const std::vector<Entry>* Block_;
    size_t Offset_;
  };

  SortedEntries() = default;
  // entries must be in collection order.
  explicit SortedEntries(std::vector<Entry> entries);

  size_t Size() const { return Size_; }
  // The cursor at the 0-based position; at its end from Size() on.
  Cursor At(size_t position) const;
  // The 0-based position of the first entry whose key is not less than key
  // (Size() when there is none), with a cursor there.
  size_t LowerBound(std::string_view key, Cursor* at) const;
  // Puts the entry after every entry of a lesser or equal key and note ID.
  void Insert(Entry entry);
  // Takes out the entry of that key and note ID; false when there is none.
  bool Erase(std::string_view key, NoteId id);

 private:
  // The block an entry of (key, id) belongs in: the first whose last entry
  // is not before it, else the last block.
  size_t BlockFor(std::string_view key, NoteId id) const;

  std::vector<std::vector<Entry>> Blocks_;  // none empty
  size_t Size_ = 0;
};

}  // namespace collection
