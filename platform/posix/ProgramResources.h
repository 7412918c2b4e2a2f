// The program's own resources: tables of named byte blocks compiled into the
// program (cmake/Resources.cmake generates them) and linked into one
// registry at static initialisation, which PosixSystemApi searches.
#pragma once

#include <cstddef>
#include <cstdint>

struct ProgramResource {
  const char* Type;
  const char* Name;  // "#" followed by digits is a numeric identifier
  const unsigned char* Data;
  uint32_t Size;
};

// A static instance adds its entries to the registry for the life of the process.
class ProgramResourceTable {
 public:
  ProgramResourceTable(const ProgramResource* entries, size_t count);
  ProgramResourceTable(const ProgramResourceTable&) = delete;
  ProgramResourceTable& operator=(const ProgramResourceTable&) = delete;

  const ProgramResource* Entries;
  size_t Count;
  const ProgramResourceTable* Next;
};

// The resource of that name under that type (both compared without regard to
// letter case; numeric identifiers by value), or nullptr with *error set to
// SystemError::ResourceTypeNotFound or ResourceNameNotFound.
const ProgramResource* FindProgramResource(const char* name, const char* type, uint32_t* error);
