#include "engine/dxl/DxlStoreWriter.h"

NotesStatus DxlStoreWriter::Failed(const DxlNote& note, const char* what, NotesStatus status) {
  Log_.Error(note.At, "the <%s> note could not be %s (status 0x%04X)", note.Element.c_str(), what,
             StatusCode(status));
  return status;
}

NotesStatus DxlStoreWriter::Accept(DxlNote& note) {
  store::StoredNote stored;
  stored.Class = note.Kind->Class;
  stored.Items = std::move(note.Items);
  bool replacing = false;
  if (note.HasUnid && Options_.KeepUnids) {
    NoteId existing = 0;
    NotesStatus status = Db_.FindByUnid(note.Unid, &existing);
    if (status == 0) {
      if (Options_.ReplaceDesign && note.Kind->Kind == DxlNoteKind::Design) {
        store::StoredNote old;
        status = Db_.ReadNote(existing, &old);
        if (status != 0) return Failed(note, "read for replacing", status);
        stored.Id = existing;
        stored.Unid = note.Unid;
        stored.Sequence = old.Sequence;
        replacing = true;
      }
      // Otherwise the note is new and the store gives it a universal ID.
    } else if (StatusCode(status) == Err::NoteMissing) {
      stored.Unid = note.Unid;
    } else {
      return Failed(note, "looked up", status);
    }
  }
  stored.Modified = State_.Now();
  stored.Sequence += 1;
  stored.SequenceTime = stored.Modified;

  NoteId previous = 0;
  if (note.Kind->Slot != 0 && Db_.SpecialNote(note.Kind->Slot, &previous) != 0) previous = 0;
  NotesStatus status = State_.SaveNote(Db_, &stored);
  if (status != 0) return Failed(note, "stored", status);
  if (note.Kind->Slot != 0 && previous != stored.Id) {
    if (previous != 0) {
      status = State_.DeleteNote(Db_, previous);
      if (status != 0) return Failed(note, "put in place of the one it replaces", status);
    }
    status = Db_.SetSpecialNote(note.Kind->Slot, stored.Id);
    if (status != 0) return Failed(note, "made the database's special note", status);
  }
  ++(replacing ? Replaced_ : Created_);
  return 0;
}
