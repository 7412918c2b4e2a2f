// The special notes of a database as the design family resolves them.
#pragma once

#include "engine/store/StoreDatabase.h"
#include "platform/NotesTypes.h"

namespace collection {

// The note of a special slot, selected by a class (the default bit ignored:
// 8 and 0x8008 both name the default view). When the slot is empty, the design collection and the
// default view fall back to the first note of their class with the default
// bit (0x8020, 0x8008). Err::NoteMissing when there is none. A special note
// ID's low 16 bits are its slot's class.
NotesStatus ResolveSpecialNote(store::Database& db, uint16_t noteClass, NoteId* out);

// True for the special note IDs (0xFFFF0000 and a slot).
inline bool IsSpecialNoteId(NoteId id) { return (id & 0xFFFF0000u) == 0xFFFF0000u; }

}  // namespace collection
