// A note's universal ID as the 32 hexadecimal digits that design notes are matched by.
#include <cstdio>

#include "platform/NotesApi.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"

// Returns 1 when the digits were written. A null text skips the formatting and also returns 1,
// while a null note handle is logged and returns 0.
int ExecEnvironment::GetNoteUNID(NoteHandle note, char* text) {
  if (note == 0) {
    LogMessageF(this, 0, "KVR0109E: '%s' failed because source note handle was NULL.", "ExecEnvironment::GetNoteUNID");
    return 0;
  }
  OriginatorId originator = {};
  Notes().NoteGetInfo(note, NoteField::Originator, &originator);
  if (text == nullptr) return 1;
  GetUNIDString(&originator.Unid, text);
  return text[0] != '\0' ? 1 : 0;
}

void ExecEnvironment::GetUNIDString(const UniversalId* unid, char* text) {
  if (text == nullptr) {
    LogMessageF(this, 0, "KVR0110E: '%s' failed because pointer to target string buffer was NULL.",
                "ExecEnvironment::GetUNIDString");
    return;
  }
  // The higher word of each pair comes first: File[1] = 0xA and File[0] = 0x1 begin the text with
  // "0000000A00000001". The buffer needs 33 bytes, 32 digits and the terminator.
  std::snprintf(text, 33, "%08X%08X%08X%08X", static_cast<unsigned>(unid->File[1]),
                static_cast<unsigned>(unid->File[0]), static_cast<unsigned>(unid->Note[1]),
                static_cast<unsigned>(unid->Note[0]));
}
