// The functions the engine exports as the Notes library's, looked up by name
// (SystemApi::FindFunction) in the running executable. They act on the
// process's current Engine (Engine::Current).
#pragma once

#include <cstdint>

#include "platform/NotesTypes.h"

extern "C" {
__attribute__((visibility("default"))) NotesStatus NSFDbSetSpecialNoteID(DbHandle db, uint16_t slot, NoteId id);
__attribute__((visibility("default"))) NotesStatus NSFDbFileSummary(DbHandle db, uint32_t flags,
                                                                    MemHandle* summary);
}
