// The entries of an open collection in collection order, how a key finds
// them, and the buffer a read of them returns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/SummaryBuffer.h"
#include "platform/NotesTypes.h"

namespace collection {

// Find flags: 0x0001 asks for the keys that begin with the text; without it
// a key must equal the text. Keys compare without regard to the case of
// A to Z (the collation of every collection); other bits change nothing.
constexpr uint16_t FindPartial = 0x0001;

// What a read returns of each entry, in this order, packed: 0x0001 the note
// ID (32 bits), 0x0004 the note class (16 bits), 0x8000 the entry's summary
// buffer (store/SummaryBuffer.h). All little-endian.
constexpr uint32_t ReadNoteId = 0x0001;
constexpr uint32_t ReadNoteClass = 0x0004;
constexpr uint32_t ReadSummary = 0x8000;

// ASCII letters folded to lower case: the collation of every collection.
std::string FoldCase(std::string_view text);

struct Entry {
  std::string Key;  // the sort key, folded
  NoteId Id = 0;
  uint16_t Class = 0;
  std::vector<store::SummaryItem> Summary;
};

class SortedEntries;

// The 1-based index of the first entry the key matches and how many follow
// it that match; false when none does.
bool FindEntries(const SortedEntries& entries, std::string_view key, uint16_t flags, uint32_t* first,
                 uint32_t* count);

// The entries a read takes: from position + skip (position 0 is before the
// first entry), up to count of them. Empty past the end.
struct ReadRange {
  uint32_t First = 0;  // 1-based
  uint32_t Count = 0;
};
ReadRange RangeToRead(size_t size, uint32_t position, uint32_t skip, uint32_t count);

// The bytes of the entries of range in the layout mask selects. When an
// entry's note already came earlier in the same read (a note found under its
// title and an alias), it is left out; *returned counts those written.
std::vector<unsigned char> EncodeEntries(const SortedEntries& entries, ReadRange range, uint32_t mask,
                                         uint32_t* returned);

}  // namespace collection
