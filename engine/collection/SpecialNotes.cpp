/*
 * Finds the note of a special slot from the database's own record, and searches by class when that
 * record is empty for the design collection or default view.
 */
#include "engine/collection/SpecialNotes.h"

#include <vector>

namespace collection {

NotesStatus ResolveSpecialNote(store::Database& db, uint16_t noteClass, NoteId* out) {
  uint16_t slot = noteClass & NoteClass::All;
  if (slot == 0) return Err::NoteMissing;
  NotesStatus status = db.SpecialNote(slot, out);
  if (StatusCode(status) != Err::NoteMissing) return status;
  if (slot != NoteClass::Design && slot != NoteClass::View) return status;
  std::vector<store::NoteSummary> notes;
  NotesStatus listed = db.ListNotes(slot, &notes);
  if (listed != 0) return listed;
  // The class must match exactly: for slot 0x0008 only 0x8008 will do.
  for (const store::NoteSummary& note : notes)
    if (note.Class == (slot | NoteClass::DefaultBit)) {
      *out = note.Id;
      return 0;
    }
  return status;
}

}  // namespace collection
