// The stored form of a text list item's value: uint16 count, count x uint16
// lengths, then the texts back to back, all little-endian, no terminators.
#pragma once

#include <string>
#include <vector>

namespace store {

std::vector<unsigned char> EncodeTextList(const std::vector<std::string>& texts);
// False when the bytes are not a well-formed text list.
bool DecodeTextList(const unsigned char* value, size_t length, std::vector<std::string>* out);

}  // namespace store
