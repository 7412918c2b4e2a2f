// An attached file as the value of a "$FILE" item (ItemType::Object): the
// file's name, its times and its bytes in one value, little-endian:
//   u16 version 1   u16 name length   u32 file length
//   TimeDate created   TimeDate modified   (8 bytes each, zero when unknown)
//   name, then the file's bytes
#pragma once

#include <string>
#include <vector>

#include "platform/NotesTypes.h"

namespace store {

struct FileObject {
  std::string Name;
  TimeDate Created{};
  TimeDate Modified{};
  std::vector<unsigned char> Data;
};

// The item value; empty when the name is longer than 65535 bytes or the
// file longer than 4 GB.
std::vector<unsigned char> EncodeFileObject(const FileObject& file);
// Decodes a value written by EncodeFileObject; false for anything else.
bool DecodeFileObject(const std::vector<unsigned char>& value, FileObject* out);

}  // namespace store
