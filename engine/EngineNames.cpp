/*
 * Gives user names in canonical or abbreviated form. The store's name functions do the conversion;
 * CopyName then puts the result into the caller's buffer whole or not at all.
 */
#include <cstdio>
#include <string>

#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/store/HierarchicalNames.h"

namespace {
NotesStatus CopyName(const std::string& name, char* out, size_t size, uint16_t* length) {
  if (out == nullptr || size == 0) return EngineErr::InvalidArgument;
  // The closing zero needs a byte too: a 4-byte name fits size 5 but not size 4. The second test
  // keeps the length within 16 bits.
  if (name.size() >= size || name.size() > 0xFFFF) return EngineErr::BufferTooSmall;
  snprintf(out, size, "%s", name.c_str());
  if (length != nullptr) *length = static_cast<uint16_t>(name.size());
  return 0;
}
}  // namespace

NotesStatus Engine::UserName(char* out, size_t size) {
  // notes.ini without a UserName: the runtime runs for no named user.
  char name[512] = "";
  // After a failed read the name is empty, whatever was left in the buffer.
  if (!ReadSetting("UserName", name, sizeof name)) name[0] = '\0';
  return CopyName(store::CanonicalizeHierarchical(name), out, size, nullptr);
}

NotesStatus Engine::AbbreviateName(const char* name, char* out, size_t size, uint16_t* length) {
  if (name == nullptr) return EngineErr::InvalidArgument;
  return CopyName(store::AbbreviateHierarchical(name), out, size, length);
}

NotesStatus Engine::CanonicalizeName(const char* name, char* out, size_t size, uint16_t* length) {
  if (name == nullptr) return EngineErr::InvalidArgument;
  return CopyName(store::CanonicalizeHierarchical(name), out, size, length);
}
