#include "engine/dxl/DxlStoreWriter.h"

#include <cstring>

#include "engine/EngineErrors.h"

NotesStatus DxlStoreWriter::Failed(const DxlNote& note, const char* what, NotesStatus status) {
  Log_.Error(note.At, "the <%s> note could not be %s (status 0x%04X)", note.Element.c_str(), what,
             StatusCode(status));
  return status;
}

NotesStatus DxlStoreWriter::Identify(const DxlNote& note, store::StoredNote* stored, bool* replacing) {
  stored->Class = note.Kind->Class;
  *replacing = false;
  if (note.HasUnid && Options_.KeepUnids) {
    NoteId existing = 0;
    NotesStatus status = Db_.FindByUnid(note.Unid, &existing);
    if (status == 0) {
      if (Options_.ReplaceDesign && note.Kind->Kind == DxlNoteKind::Design) {
        store::StoredNote old;
        status = Db_.ReadNoteItems(existing, std::string(), &old);
        if (status != 0) return Failed(note, "read for replacing", status);
        stored->Id = existing;
        stored->Unid = note.Unid;
        stored->Sequence = old.Sequence;
        *replacing = true;
      }
      // Otherwise the note is new and the store gives it a universal ID.
    } else if (StatusCode(status) == Err::NoteMissing) {
      stored->Unid = note.Unid;
    } else {
      return Failed(note, "looked up", status);
    }
  }
  stored->Modified = State_.Now();
  stored->Sequence += 1;
  stored->SequenceTime = stored->Modified;
  return 0;
}

NotesStatus DxlStoreWriter::TakeSlot(const DxlNote& note, NoteId stored, NoteId previous) {
  if (note.Kind->Slot == 0 || previous == stored) return 0;
  if (previous != 0) {
    NotesStatus status = State_.DeleteNote(Db_, previous);
    if (status != 0) return Failed(note, "put in place of the one it replaces", status);
  }
  NotesStatus status = Db_.SetSpecialNote(note.Kind->Slot, stored);
  if (status != 0) return Failed(note, "made the database's special note", status);
  return 0;
}

NotesStatus DxlStoreWriter::Accept(DxlNote& note) {
  if (Spilled_.Active && note.Spilled) {
    Spilled_.Active = false;
    NotesStatus status = Reidentify(note);
    if (status != 0) return status;
    store::StoredNote& header = Spilled_.Header;
    std::vector<store::StoredItem> attributes(std::make_move_iterator(note.Items.begin()),
                                              std::make_move_iterator(note.Items.begin() + note.AttributeItems));
    std::vector<store::StoredItem> rest(std::make_move_iterator(note.Items.begin() + note.AttributeItems),
                                        std::make_move_iterator(note.Items.end()));
    status = Db_.WriteItems(header.Id, 0, attributes);
    if (status == 0) status = Db_.WriteItems(header.Id, Spilled_.NextOrd, rest);
    if (status == 0) status = Db_.WriteNoteHeader(&header);
    if (status != 0) return Failed(note, "stored", status);
    status = TakeSlot(note, header.Id, Spilled_.Previous);
    if (status != 0) return status;
    ++(Spilled_.Replacing ? Replaced_ : Created_);
    return 0;
  }

  Spilled_.Active = false;
  store::StoredNote stored;
  bool replacing = false;
  NotesStatus status = Identify(note, &stored, &replacing);
  if (status != 0) return status;
  stored.Items = std::move(note.Items);
  NoteId previous = 0;
  if (note.Kind->Slot != 0 && Db_.SpecialNote(note.Kind->Slot, &previous) != 0) previous = 0;
  status = State_.SaveNote(Db_, &stored);
  if (status != 0) return Failed(note, "stored", status);
  status = TakeSlot(note, stored.Id, previous);
  if (status != 0) return status;
  ++(replacing ? Replaced_ : Created_);
  return 0;
}

NotesStatus DxlStoreWriter::Spill(DxlNote& note) {
  if (!Spilled_.Active || !note.Spilled) {
    // The first part: the note's header is written now, and its place
    // keeps room before the spilled items for the attribute items.
    Spilled_ = Spilled{};
    NotesStatus status = Identify(note, &Spilled_.Header, &Spilled_.Replacing);
    if (status != 0) return status;
    if (note.Kind->Slot != 0 && Db_.SpecialNote(note.Kind->Slot, &Spilled_.Previous) != 0) Spilled_.Previous = 0;
    status = Db_.WriteNoteHeader(&Spilled_.Header);
    if (status == 0) status = Db_.ClearItems(Spilled_.Header.Id);
    if (status != 0) return Failed(note, "stored", status);
    Spilled_.HasUnid = note.HasUnid;
    Spilled_.Unid = note.Unid;
    Spilled_.NextOrd = static_cast<int64_t>(note.AttributeItems);
    Spilled_.Active = true;
  }
  std::vector<store::StoredItem> items(std::make_move_iterator(note.Items.begin() + note.AttributeItems),
                                       std::make_move_iterator(note.Items.end()));
  NotesStatus status = Db_.WriteItems(Spilled_.Header.Id, Spilled_.NextOrd, items);
  if (status != 0) return Failed(note, "stored", status);
  Spilled_.NextOrd += static_cast<int64_t>(items.size());
  return 0;
}

NotesStatus DxlStoreWriter::Reidentify(const DxlNote& note) {
  if (note.HasUnid == Spilled_.HasUnid && memcmp(&note.Unid, &Spilled_.Unid, sizeof note.Unid) == 0) return 0;
  store::StoredNote wanted;
  bool replacing = false;
  NotesStatus status = Identify(note, &wanted, &replacing);
  if (status != 0) return status;
  store::StoredNote& header = Spilled_.Header;
  // The note it replaced has given up its items already.
  if (Spilled_.Replacing && (!replacing || wanted.Id != header.Id))
    return Failed(note, "given another universal ID after its first items", EngineErr::InvalidArgument);
  if (Spilled_.Replacing) return 0;
  if (replacing) {
    // The items stored so far move to the note replaced, and the note
    // made for them goes.
    status = Db_.MoveItems(header.Id, wanted.Id);
    if (status == 0) status = State_.DeleteNote(Db_, header.Id);
    if (status != 0) return Failed(note, "stored", status);
    header = wanted;
    Spilled_.Replacing = true;
  } else if (!store::IsZeroUnid(wanted.Unid)) {
    status = Db_.SetUnid(header.Id, wanted.Unid);
    if (status != 0) return Failed(note, "given its universal ID", status);
    header.Unid = wanted.Unid;
  }
  return 0;
}
