/*
 * Passes two database calls on to the process's current Engine, looked up anew on each call; while
 * there is none, both return NotStarted.
 */
#include "engine/EngineExports.h"

#include "engine/Engine.h"
#include "engine/EngineErrors.h"

extern "C" {

NotesStatus NSFDbSetSpecialNoteID(DbHandle db, uint16_t slot, NoteId id) {
  Engine* engine = Engine::Current();
  return engine == nullptr ? EngineErr::NotStarted : engine->DbSetSpecialNote(db, slot, id);
}

NotesStatus NSFDbFileSummary(DbHandle db, uint32_t flags, MemHandle* summary) {
  Engine* engine = Engine::Current();
  return engine == nullptr ? EngineErr::NotStarted : engine->DbFileSummary(db, flags, summary);
}
}
