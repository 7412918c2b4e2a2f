/*
 * Keeps a note's header and items in memory between the store's read and its write-back. Loading
 * from a StoredNote fills Items, the edits by name change that vector alone, and ToStored copies
 * it out again. A deferred item holds only its type until the other Load fetches its value, by the
 * note's Id and the item's Ord.
 */
#include "engine/store/OpenNote.h"

#include <strings.h>

#include <cstring>

namespace store {

namespace {
// Room for the few items that an opened note is given before it is saved
// again (the record of its import, a signature): a great note's thousands
// of items are then not moved into room for twice as many.
constexpr size_t ItemsAddedBeforeASave = 8;

// The type goes low byte first on any machine: 0x1234 is kept as 34 12, which OpenItem::Type puts
// together again. An empty value may come with a null pointer, which memcpy must not be given.
std::vector<unsigned char> MakeBlock(uint16_t type, const void* value, size_t length) {
  std::vector<unsigned char> block(2 + length);
  block[0] = static_cast<unsigned char>(type & 0xFF);
  block[1] = static_cast<unsigned char>(type >> 8);
  if (length != 0) memcpy(block.data() + 2, value, length);
  return block;
}
}  // namespace

void OpenNote::Load(const StoredNote& note) {
  Id = note.Id;
  Unid = note.Unid;
  Sequence = note.Sequence;
  SequenceTime = note.SequenceTime;
  Class = note.Class;
  Modified = note.Modified;
  // NextSerial_ runs on across a reload, so a serial handed out before it finds no item rather
  // than a different one.
  Items.clear();
  Items.reserve(note.Items.size() + ItemsAddedBeforeASave);
  for (const StoredItem& item : note.Items) {
    OpenItem& open = Append(item.Name, item.Type, item.Flags, item.Value.data(), item.Value.size());
    open.Ord = item.Ord;
    open.Deferred = item.Deferred;
    open.DeferredLength = item.Length;
  }
}

NotesStatus OpenNote::Load(OpenItem& item) {
  if (!item.Deferred) return 0;
  std::vector<unsigned char> value;
  NotesStatus status = Store->LoadValue(Id, item.Ord, &value);
  if (status != 0) return status;
  item.Block.insert(item.Block.end(), value.begin(), value.end());
  item.Deferred = false;
  return 0;
}

StoredNote OpenNote::ToStored() const {
  StoredNote note;
  note.Id = Id;
  note.Unid = Unid;
  note.Sequence = Sequence;
  note.SequenceTime = SequenceTime;
  note.Class = Class;
  note.Modified = Modified;
  note.Items.reserve(Items.size());
  for (const OpenItem& item : Items) {
    StoredItem stored{item.Name, item.Type(), item.Flags, {}};
    // For a deferred item ValueLength is the length in the store while Block has just two bytes,
    // so copying would read past its end. It goes out by Ord and Length alone.
    if (!item.Deferred) stored.Value.assign(item.Value(), item.Value() + item.ValueLength());
    stored.Ord = item.Ord;
    stored.Deferred = item.Deferred;
    stored.Length = item.DeferredLength;
    note.Items.push_back(std::move(stored));
  }
  return note;
}

OpenItem* OpenNote::Find(const char* name) {
  for (OpenItem& item : Items)
    if (strcasecmp(item.Name.c_str(), name) == 0) return &item;
  return nullptr;
}

OpenItem* OpenNote::BySerial(uint32_t serial) {
  for (OpenItem& item : Items)
    if (item.Serial == serial) return &item;
  return nullptr;
}

// Growing Items can move its elements, so pointers and references got earlier must not be used
// after this; serials still work.
OpenItem& OpenNote::Append(const std::string& name, uint16_t type, uint16_t flags, const void* value,
                           size_t length) {
  Items.push_back({NextSerial_++, name, flags, MakeBlock(type, value, length)});
  return Items.back();
}

OpenItem& OpenNote::Replace(const std::string& name, uint16_t type, uint16_t flags, const void* value,
                            size_t length) {
  // The size itself stands for "none found yet". Replacing "A" in A, B, a, C sets first to 0, then
  // erases index 2; i stays at 2, where C now is, leaving A, B, C. Items are erased only behind
  // first, so first never equals the shrunken size.
  size_t first = Items.size();
  for (size_t i = 0; i < Items.size();) {
    if (strcasecmp(Items[i].Name.c_str(), name.c_str()) != 0) {
      ++i;
    } else if (first == Items.size()) {
      first = i++;
    } else {
      Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (first == Items.size()) return Append(name, type, flags, value, length);
  OpenItem& item = Items[first];
  item.Name = name;
  item.Flags = flags;
  item.Block = MakeBlock(type, value, length);
  item.Deferred = false;
  return item;
}

bool OpenNote::Remove(const char* name) {
  size_t before = Items.size();
  std::erase_if(Items, [name](const OpenItem& item) { return strcasecmp(item.Name.c_str(), name) == 0; });
  return Items.size() != before;
}

}  // namespace store
