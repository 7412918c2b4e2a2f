// The records the store reads and writes: notes with their items, ACL
// entries, and the states a database file keeps besides its notes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/NotesTypes.h"

namespace store {

// An item as the store keeps it. Value holds the bytes without the 16-bit
// type word (Type carries it). Text is the bytes without a terminator; a
// text list is uint16 count, count x uint16 lengths, then the texts
// back to back (see TextList.h); numbers are 8-byte doubles; times TimeDate.
struct StoredItem {
  std::string Name;
  uint16_t Type = 0;
  uint16_t Flags = 0;
  std::vector<unsigned char> Value;
  // Read from the store: its place there (items are kept in the order of
  // their places), -1 for an item not read from the store.
  int64_t Ord = -1;
  // Read without its value, which stays in the store (Value is empty):
  // the value's length, read in pieces through Database::ReadValue.
  bool Deferred = false;
  size_t Length = 0;

  size_t ValueLength() const { return Deferred ? Length : Value.size(); }
};

// A note's header and items. Id 0 means a note not yet saved.
struct StoredNote {
  NoteId Id = 0;
  UniversalId Unid{};
  uint32_t Sequence = 0;
  TimeDate SequenceTime{};
  uint16_t Class = 0;
  TimeDate Modified{};
  std::vector<StoredItem> Items;
};

// A note's header alone, for listings.
struct NoteSummary {
  NoteId Id = 0;
  UniversalId Unid{};
  uint16_t Class = 0;
  TimeDate Modified{};
};

// An ACL entry; the default entry has IsDefault set and the name "-Default-".
struct AclEntry {
  std::string Name;
  uint16_t Level = 0;
  uint16_t Flags = 0;
  std::array<uint8_t, 10> Privileges{};
  bool IsDefault = false;
};

constexpr const char* DefaultAclEntryName = "-Default-";

// The engine's own release, as a database created by it records it.
constexpr uint16_t EngineBuildNumber = 400;

bool IsZeroUnid(const UniversalId& unid);

}  // namespace store
