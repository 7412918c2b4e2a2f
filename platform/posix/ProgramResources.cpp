/*
 * Keeps a linked list of resource tables and looks entries up in it by type and name. Each table's
 * constructor puts the table at the head of the list and the lookup walks from there, so the table
 * registered last is searched first. Nothing here takes a lock, so registration must be over
 * before other threads search.
 */
#include "platform/posix/ProgramResources.h"

#include <strings.h>

#include <cstdlib>

#include "platform/posix/PlatformMessages.h"

namespace {

// A function-local head, so that tables registered from any translation
// unit's static initialisation find it constructed.
const ProgramResourceTable*& RegistryHead() {
  static const ProgramResourceTable* head = nullptr;
  return head;
}

// The value of "#digits", or -1 when the name is not a numeric identifier.
long NumericIdentifier(const char* name) {
  // "#101" gives 101, while "#" alone and "#12a" give -1 and are compared as text.
  if (name[0] != '#' || name[1] == '\0') return -1;
  for (const char* p = name + 1; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return -1;
  }
  return strtol(name + 1, nullptr, 10);
}

bool NamesMatch(const char* wanted, const char* entry) {
  long wantedId = NumericIdentifier(wanted);
  long entryId = NumericIdentifier(entry);
  // One numeric side settles it: "#007" matches "#7", and "#7" against "LOGO" compares 7 with -1
  // and fails.
  if (wantedId >= 0 || entryId >= 0) return wantedId == entryId;
  return strcasecmp(wanted, entry) == 0;
}

}  // namespace

ProgramResourceTable::ProgramResourceTable(const ProgramResource* entries, size_t count)
    : Entries(entries), Count(count), Next(RegistryHead()) {
  RegistryHead() = this;
}

const ProgramResource* FindProgramResource(const char* name, const char* type, uint32_t* error) {
  bool typeSeen = false;
  for (const ProgramResourceTable* table = RegistryHead(); table != nullptr; table = table->Next) {
    for (size_t i = 0; i < table->Count; ++i) {
      const ProgramResource& entry = table->Entries[i];
      if (strcasecmp(entry.Type, type) != 0) continue;
      // Remembered across tables, so that a miss can tell an unknown name from an unknown type.
      typeSeen = true;
      if (NamesMatch(name, entry.Name)) return &entry;
    }
  }
  *error = typeSeen ? SystemError::ResourceNameNotFound : SystemError::ResourceTypeNotFound;
  return nullptr;
}
