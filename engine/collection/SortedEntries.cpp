/*
 * Keeps entries sorted by key, then note ID, in a list of blocks: a search bisects the blocks by
 * their last entries, then bisects inside the chosen one. Positions are not stored but summed from
 * the block sizes when asked for. Insert splits a block that grows too large and Erase drops one
 * that runs empty. A cursor points into the block list, so it must not be used once either has
 * changed it.
 */
#include "engine/collection/SortedEntries.h"

#include <algorithm>

namespace collection {

namespace {

// A block is split in two when it grows past this many entries; 512 keeps
// the moves of an insert within a few kilobytes and the blocks of a
// collection of 100,000 entries a few hundred.
constexpr size_t MaxBlockEntries = 512;

bool Before(const Entry& e, std::string_view key, NoteId id) { return e.Key != key ? e.Key < key : e.Id < id; }

}  // namespace

SortedEntries::Cursor::Cursor(const SortedEntries* owner, size_t block, size_t offset)
    : Owner_(owner), BlockIndex_(block), Block_(nullptr), Offset_(offset) {
  if (BlockIndex_ < Owner_->Blocks_.size()) Block_ = &Owner_->Blocks_[BlockIndex_];
}

// Needs a cursor that is not at its end, where Block_ is null. Offset 0 of the next block needs no
// check because no block is empty.
void SortedEntries::Cursor::Next() {
  if (++Offset_ < Block_->size()) return;
  Offset_ = 0;
  ++BlockIndex_;
  Block_ = BlockIndex_ < Owner_->Blocks_.size() ? &Owner_->Blocks_[BlockIndex_] : nullptr;
}

SortedEntries::SortedEntries(std::vector<Entry> entries) : Size_(entries.size()) {
  // Blocks start half full, with room for 256 inserts before a split: 600 entries give blocks of
  // 256, 256 and 88.
  for (size_t first = 0; first < entries.size(); first += MaxBlockEntries / 2) {
    size_t last = std::min(entries.size(), first + MaxBlockEntries / 2);
    Blocks_.emplace_back(std::make_move_iterator(entries.begin() + first),
                         std::make_move_iterator(entries.begin() + last));
  }
}

// With blocks of 256, 256 and 88, position 300 becomes offset 44 in block 1.
SortedEntries::Cursor SortedEntries::At(size_t position) const {
  size_t block = 0;
  while (block < Blocks_.size() && position >= Blocks_[block].size()) position -= Blocks_[block++].size();
  return Cursor(this, block, block < Blocks_.size() ? position : 0);
}

size_t SortedEntries::LowerBound(std::string_view key, Cursor* at) const {
  // Only keys are compared, so when equal keys run over several blocks this finds the block with
  // the first of them.
  auto block = std::partition_point(Blocks_.begin(), Blocks_.end(),
                                    [&](const std::vector<Entry>& b) { return b.back().Key < key; });
  size_t position = 0;
  for (auto b = Blocks_.begin(); b != block; ++b) position += b->size();
  size_t offset = 0;
  if (block != Blocks_.end())
    offset = size_t(std::partition_point(block->begin(), block->end(), [&](const Entry& e) { return e.Key < key; }) -
                    block->begin());
  *at = Cursor(this, size_t(block - Blocks_.begin()), offset);
  return position + offset;
}

size_t SortedEntries::BlockFor(std::string_view key, NoteId id) const {
  auto block = std::partition_point(Blocks_.begin(), Blocks_.end(),
                                    [&](const std::vector<Entry>& b) { return Before(b.back(), key, id); });
  // An entry beyond the last one goes into the last block. With no blocks the result is 0, which
  // indexes nothing, so callers test for that first.
  if (block == Blocks_.end() && !Blocks_.empty()) --block;
  return size_t(block - Blocks_.begin());
}

void SortedEntries::Insert(Entry entry) {
  ++Size_;
  if (Blocks_.empty()) {
    Blocks_.emplace_back().push_back(std::move(entry));
    return;
  }
  size_t index = BlockFor(entry.Key, entry.Id);
  std::vector<Entry>& block = Blocks_[index];
  auto place = std::partition_point(block.begin(), block.end(), [&](const Entry& e) {
    return e.Key != entry.Key ? e.Key < entry.Key : e.Id <= entry.Id;
  });
  block.insert(place, std::move(entry));
  if (block.size() <= MaxBlockEntries) return;
  // Of 513 entries 256 stay and 257 move. Blocks_ grows last, since that can leave the reference
  // block dangling.
  std::vector<Entry> upper(std::make_move_iterator(block.begin() + MaxBlockEntries / 2),
                           std::make_move_iterator(block.end()));
  block.resize(MaxBlockEntries / 2);
  Blocks_.insert(Blocks_.begin() + index + 1, std::move(upper));
}

bool SortedEntries::Erase(std::string_view key, NoteId id) {
  if (Blocks_.empty()) return false;
  size_t index = BlockFor(key, id);
  std::vector<Entry>& block = Blocks_[index];
  auto found = std::partition_point(block.begin(), block.end(), [&](const Entry& e) { return Before(e, key, id); });
  if (found == block.end() || found->Key != key || found->Id != id) return false;
  block.erase(found);
  --Size_;
  // The searches call back() on blocks, which is undefined for an empty one.
  if (block.empty()) Blocks_.erase(Blocks_.begin() + index);
  return true;
}

}  // namespace collection
