// A note open in memory: its header and items as NoteOpen read them or
// NoteCreate made them. Item changes stay here until NoteUpdate writes the
// note back through the store. Items are found by name without regard to
// case; each has a serial that BlockIds name, stable while the note is open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/HandleTable.h"
#include "engine/store/StoreDatabase.h"
#include "platform/NotesTypes.h"

namespace store {

struct OpenItem {
  uint32_t Serial = 0;
  std::string Name;
  uint16_t Flags = 0;
  // The 16-bit type word (little-endian) and the value: what BlockLock gives.
  // A deferred item holds the type word alone until OpenNote::Load brings
  // its value from the store.
  std::vector<unsigned char> Block;
  int64_t Ord = -1;  // its place in the store, -1 for an item not read from it
  bool Deferred = false;
  size_t DeferredLength = 0;

  uint16_t Type() const { return static_cast<uint16_t>(Block[0] | (Block[1] << 8)); }
  const unsigned char* Value() const { return Block.data() + 2; }
  size_t ValueLength() const { return Deferred ? DeferredLength : Block.size() - 2; }
};

class OpenNote : public HandleObject {
 public:
  OpenNote(DbHandle db, std::shared_ptr<Database> store) : Db(db), Store(std::move(store)) {}

  // Replaces the header and items with a stored note's; its deferred items
  // stay deferred.
  void Load(const StoredNote& note);
  // The header and items in the store's form, for writing back.
  StoredNote ToStored() const;

  // Brings a deferred item's value from the store (nothing to do for another).
  NotesStatus Load(OpenItem& item);
  // The first item of that name, or the item of a serial; nullptr if none.
  OpenItem* Find(const char* name);
  OpenItem* BySerial(uint32_t serial);
  // Appends an item; value is without its type word.
  OpenItem& Append(const std::string& name, uint16_t type, uint16_t flags, const void* value, size_t length);
  // Replaces the first item of that name in place (dropping any others of
  // that name), or appends it when there is none.
  OpenItem& Replace(const std::string& name, uint16_t type, uint16_t flags, const void* value, size_t length);
  // Removes every item of that name; false when there was none.
  bool Remove(const char* name);

  DbHandle Db;
  std::shared_ptr<Database> Store;
  NoteId Id = 0;
  UniversalId Unid{};
  uint32_t Sequence = 0;
  TimeDate SequenceTime{};
  uint16_t Class = 0;
  TimeDate Modified{};
  std::vector<OpenItem> Items;
  // Opened with its summary only, without some great values: never saved.
  bool Partial = false;

 private:
  uint32_t NextSerial_ = 1;
};

}  // namespace store
