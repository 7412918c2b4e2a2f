#include "engine/collection/CollectionEntries.h"

#include <algorithm>
#include <unordered_set>

#include "engine/collection/SortedEntries.h"

namespace collection {

namespace {

void Put16(std::vector<unsigned char>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

}  // namespace

std::string FoldCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool FindEntries(const SortedEntries& entries, std::string_view key, uint16_t flags, uint32_t* first,
                 uint32_t* count) {
  std::string folded = FoldCase(key);
  SortedEntries::Cursor at = entries.At(0);
  size_t begin = entries.LowerBound(folded, &at);
  bool partial = (flags & FindPartial) != 0;
  auto matches = [&](const Entry& e) {
    return partial ? e.Key.compare(0, folded.size(), folded) == 0 : e.Key == folded;
  };
  uint32_t found = 0;
  for (; !at.AtEnd() && matches(*at); at.Next()) ++found;
  if (found == 0) return false;
  *first = uint32_t(begin) + 1;
  *count = found;
  return true;
}

ReadRange RangeToRead(size_t size, uint32_t position, uint32_t skip, uint32_t count) {
  ReadRange range;
  // Added in 64 bits, since a large position plus skip could wrap around in 32 and land on an
  // early entry.
  uint64_t first = uint64_t(position) + skip;
  if (first == 0) first = 1;
  if (first > size || count == 0) return range;
  range.First = uint32_t(first);
  // With 10 entries, first 8 and count 5, only 10 - 8 + 1 = 3 are left to read.
  range.Count = uint32_t(std::min<uint64_t>(count, size - first + 1));
  return range;
}

std::vector<unsigned char> EncodeEntries(const SortedEntries& entries, ReadRange range, uint32_t mask,
                                         uint32_t* returned) {
  std::vector<unsigned char> out;
  std::unordered_set<NoteId> seen;
  *returned = 0;
  if (range.Count == 0) return out;
  SortedEntries::Cursor at = entries.At(range.First - 1);
  for (uint32_t i = 0; i < range.Count; ++i, at.Next()) {
    const Entry& e = *at;
    if (!seen.insert(e.Id).second) continue;
    if ((mask & ReadNoteId) != 0) {
      Put16(out, e.Id & 0xFFFF);
      Put16(out, e.Id >> 16);
    }
    if ((mask & ReadNoteClass) != 0) Put16(out, e.Class);
    if ((mask & ReadSummary) != 0) {
      std::vector<unsigned char> summary = store::BuildSummaryBuffer(e.Summary);
      out.insert(out.end(), summary.begin(), summary.end());
    }
    ++*returned;
  }
  return out;
}

}  // namespace collection
