/*
 * Packs named, typed values into one block of bytes and finds one of them again by name. An item's
 * place is not stored, so the search adds up the lengths of the items before it.
 */
#include "engine/store/SummaryBuffer.h"

#include <strings.h>

#include <cstring>

namespace store {

namespace {
uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put16(std::vector<unsigned char>& out, size_t v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
}  // namespace

std::vector<unsigned char> BuildSummaryBuffer(const std::vector<SummaryItem>& items) {
  // One item named "AB" with a 3-byte value takes 4 + 4 for header and table, then 2 + 2 + 3 for
  // its data: 15.
  size_t total = 4 + 4 * items.size();
  for (const SummaryItem& item : items) total += item.Name.size() + 2 + item.Value.size();
  // The total is at least as large as each length in it, so this one bound keeps every 16-bit
  // field below from being cut.
  if (total > 0xFFFF || items.size() > 0xFFFF) return {};
  std::vector<unsigned char> out;
  out.reserve(total);
  Put16(out, total);
  Put16(out, items.size());
  for (const SummaryItem& item : items) {
    Put16(out, item.Name.size());
    Put16(out, item.Value.size() + 2);
  }
  for (const SummaryItem& item : items) {
    out.insert(out.end(), item.Name.begin(), item.Name.end());
    Put16(out, item.Type);
    out.insert(out.end(), item.Value.begin(), item.Value.end());
  }
  return out;
}

bool LocateSummaryItem(const void* buffer, const char* name, uint16_t* type, const void** value,
                       uint16_t* valueLength) {
  if (buffer == nullptr || name == nullptr) return false;
  const auto* p = static_cast<const unsigned char*>(buffer);
  size_t total = Get16(p);
  size_t count = Get16(p + 2);
  size_t pos = 4 + 4 * count;
  if (total < 4 || pos > total) return false;
  size_t nameLength = strlen(name);
  for (size_t i = 0; i < count; ++i) {
    size_t nlen = Get16(p + 4 + 4 * i);
    size_t vlen = Get16(p + 6 + 4 * i);
    // A length under 2 has no room for the type word and would make vlen - 2 wrap around.
    if (vlen < 2 || pos + nlen + vlen > total) return false;
    // Without the length test, a stored "Form" would match a search for "Formula".
    if (nlen == nameLength && strncasecmp(reinterpret_cast<const char*>(p + pos), name, nlen) == 0) {
      if (type != nullptr) *type = Get16(p + pos + nlen);
      if (value != nullptr) *value = p + pos + nlen + 2;
      if (valueLength != nullptr) *valueLength = static_cast<uint16_t>(vlen - 2);
      return true;
    }
    pos += nlen + vlen;
  }
  return false;
}

}  // namespace store
