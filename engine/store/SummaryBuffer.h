// Summary buffers: uint16 total length, uint16 item count, then per item
// uint16 name length and uint16 value length (the value length counts the
// value's 16-bit type word), then every name and value in item order, each
// value its type word first. All numbers little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace store {

struct SummaryItem {
  std::string Name;
  uint16_t Type = 0;
  std::vector<unsigned char> Value;  // without the type word
};

// Empty when the items do not fit the 16-bit lengths.
std::vector<unsigned char> BuildSummaryBuffer(const std::vector<SummaryItem>& items);
// Finds an item by name (case-insensitive): its type, and its value after
// the type word with that value's length. False when absent or malformed.
bool LocateSummaryItem(const void* buffer, const char* name, uint16_t* type, const void** value,
                       uint16_t* valueLength);

}  // namespace store
