/*
 * Answers message and function lookups from tables that a test fills, and fails every resource
 * lookup by leaving an error code for LastError to give.
 */
#include "tests/support/FakeSystemApi.h"

#include <cstdio>

#include "platform/NotesLibrary.h"

namespace {
constexpr uint32_t NoSuchMessage = 317;
constexpr uint32_t ResourceNotFound = 1813;
}  // namespace

size_t FakeSystemApi::MessageText(uint32_t code, char* out, size_t size) {
  auto found = Messages.find(code);
  if (found == Messages.end()) {
    Error = NoSuchMessage;
    return 0;
  }
  std::snprintf(out, size, "%s", found->second.c_str());
  return found->second.size();
}

ResourceHandle FakeSystemApi::FindResource(const char*, const char*) {
  Error = ResourceNotFound;
  return 0;
}

ResourceHandle FakeSystemApi::LoadResource(ResourceHandle) {
  Error = ResourceNotFound;
  return 0;
}

void* FakeSystemApi::FindFunction(LibraryHandle library, const char* name) {
  // Checked first, since with ProgramFunctions the handle is cast to a NotesLibrary and called
  // through, which needs a real object.
  if (library == nullptr) return nullptr;
  if (ProgramFunctions) return static_cast<NotesLibrary*>(library)->Function(name);
  auto found = Functions.find(name);
  return found == Functions.end() ? nullptr : found->second;
}
