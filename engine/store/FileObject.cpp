/*
 * Packs an attached file into one byte vector and unpacks it again. Both directions rely on the
 * same fixed header, 2 + 2 + 4 bytes of version and lengths and two times of 8 bytes, 24 in all,
 * so a change to one must be matched in the other.
 */
#include "engine/store/FileObject.h"

#include <cstddef>

namespace store {

namespace {

constexpr size_t HeaderSize = 24;

void PutLe(std::vector<unsigned char>* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Starts at the highest byte and shifts down: the bytes 34 12 give 0x1234. At most 4 bytes fit the
// result.
uint32_t GetLe(const unsigned char* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

}  // namespace

std::vector<unsigned char> EncodeFileObject(const FileObject& file) {
  std::vector<unsigned char> out;
  // Larger sizes would not fit their length fields. An empty result is unambiguous, as a valid one
  // has at least 24 bytes.
  if (file.Name.size() > 0xFFFF || file.Data.size() > 0xFFFFFFFFu) return out;
  out.reserve(HeaderSize + file.Name.size() + file.Data.size());
  PutLe(&out, 1, 2);
  PutLe(&out, file.Name.size(), 2);
  PutLe(&out, file.Data.size(), 4);
  for (const TimeDate* time : {&file.Created, &file.Modified})
    for (uint32_t word : time->Words) PutLe(&out, word, 4);
  out.insert(out.end(), file.Name.begin(), file.Name.end());
  out.insert(out.end(), file.Data.begin(), file.Data.end());
  return out;
}

bool DecodeFileObject(const std::vector<unsigned char>& value, FileObject* out) {
  if (value.size() < HeaderSize || GetLe(value.data(), 2) != 1) return false;
  size_t nameLength = GetLe(value.data() + 2, 2);
  size_t dataLength = GetLe(value.data() + 4, 4);
  // The lengths must account for every byte: a name of 5 and data of 10 need a value of 39. This
  // keeps the copies below in bounds, and *out is untouched until it passes.
  if (value.size() - HeaderSize != nameLength + dataLength) return false;
  const unsigned char* p = value.data() + 8;
  out->Created = TimeDate{{GetLe(p, 4), GetLe(p + 4, 4)}};
  out->Modified = TimeDate{{GetLe(p + 8, 4), GetLe(p + 12, 4)}};
  out->Name.assign(value.begin() + HeaderSize, value.begin() + static_cast<std::ptrdiff_t>(HeaderSize + nameLength));
  out->Data.assign(value.begin() + static_cast<std::ptrdiff_t>(HeaderSize + nameLength), value.end());
  return true;
}

}  // namespace store
