/*
 * Stores imported notes one at a time: Accept saves a finished note, while Spill stores the items
 * of a large note in parts before the note is complete. Parts go to one worker thread through a
 * single slot guarded by Lock_. Accept and Spill both call Finish first, so their own database
 * calls wait for the part being written. Spilled_ carries the header and the next item place from
 * the first Spill to the closing Accept, which adds the attribute items.
 */
#include "engine/dxl/DxlStoreWriter.h"

#include <cstring>

#include "engine/EngineErrors.h"

NotesStatus DxlStoreWriter::Failed(const DxlNote& note, const char* what, NotesStatus status) {
  return Failed(note.Element, note.At, what, status);
}

// Takes the element and position as values because Finish reports a part after the note it came
// from has moved on. It returns the status it was given, so a caller can log and return in one
// statement.
NotesStatus DxlStoreWriter::Failed(const std::string& element, DxlPosition at, const char* what,
                                   NotesStatus status) {
  Log_.Error(at, "the <%s> note could not be %s (status 0x%04X)", element.c_str(), what, StatusCode(status));
  return status;
}

DxlStoreWriter::~DxlStoreWriter() {
  if (!Worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(Lock_);
    // Set under the lock, so the worker cannot miss it between testing its condition and going to
    // sleep. A part not yet taken is dropped; one being written is completed before the join
    // returns.
    Quit_ = true;
  }
  Wake_.notify_all();
  Worker_.join();
}

// Holds the lock except while writing, so the main thread can read on and wait in Finish.
void DxlStoreWriter::Work() {
  std::unique_lock<std::mutex> lock(Lock_);
  for (;;) {
    Wake_.wait(lock, [this] { return Quit_ || Waiting_; });
    // Ending without Finish: the import is over, its transaction too.
    if (Quit_) return;
    Waiting_ = false;
    Part part = std::move(Part_);
    lock.unlock();
    NotesStatus status = Db_.WriteItems(part.Id, part.FirstOrd, part.Items);
    // The values are released before Queued_ falls, so whoever waits in Finish does not go on
    // while they still take memory.
    part.Items.clear();
    lock.lock();
    PartStatus_ = status;
    // Cleared only after the status is in place, because Finish reads PartStatus_ as soon as it
    // sees this false.
    Queued_ = false;
    Wake_.notify_all();
  }
}

// There is room for one part only: the previous one must have been collected with Finish, or its
// status would be overwritten here.
void DxlStoreWriter::StoreInBackground(NoteId id, int64_t firstOrd, std::vector<store::StoredItem> items,
                                       const DxlNote& note) {
  if (!Worker_.joinable()) {
    try {
      Worker_ = std::thread(&DxlStoreWriter::Work, this);
    } catch (...) {
      // No thread to be had: the items are stored here and now.
      PartStatus_ = Db_.WriteItems(id, firstOrd, items);
      // Queued_ stays false on this path, so Finish does not wait and simply picks up the status
      // of the write just made.
      Pending_ = true;
      PendingElement_ = note.Element;
      PendingAt_ = note.At;
      PendingMark_ = Log_.Here();
      return;
    }
  }
  {
    std::lock_guard<std::mutex> guard(Lock_);
    Part_ = Part{id, firstOrd, std::move(items)};
    PartStatus_ = 0;
    Queued_ = true;
    Waiting_ = true;
  }
  Wake_.notify_all();
  Pending_ = true;
  PendingElement_ = note.Element;
  PendingAt_ = note.At;
  PendingMark_ = Log_.Here();
}

NotesStatus DxlStoreWriter::Finish() {
  if (!Pending_) return 0;
  // Cleared before the outcome is known, so a failure is reported once and a second Finish returns
  // 0.
  Pending_ = false;
  NotesStatus status;
  {
    std::unique_lock<std::mutex> lock(Lock_);
    Wake_.wait(lock, [this] { return !Queued_; });
    status = PartStatus_;
    PartStatus_ = 0;
  }
  if (status == 0) return 0;
  Log_.Rewind(PendingMark_);
  return Failed(PendingElement_, PendingAt_, "stored", status);
}

// Settles on one of three outcomes: an existing design note is replaced under its own note ID, an
// unknown universal ID is taken over, or the ID is left unset. Writes nothing to the database.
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
  // A replacement goes on from the old note's count: a note at sequence 4 is stored with 5.
  stored->Sequence += 1;
  stored->SequenceTime = stored->Modified;
  return 0;
}

NotesStatus DxlStoreWriter::TakeSlot(const DxlNote& note, NoteId stored, NoteId previous) {
  // When the note replaced is itself the one in the slot, previous equals stored, and deleting it
  // would remove the note just written.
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
  NotesStatus pending = Finish();
  if (pending != 0) return pending;
  // The closing call for a note that came in parts; its earlier items are already in the database
  // under Spilled_.Header.Id.
  if (Spilled_.Active && note.Spilled) {
    Spilled_.Active = false;
    NotesStatus status = Reidentify(note);
    if (status != 0) return status;
    store::StoredNote& header = Spilled_.Header;
    std::vector<store::StoredItem> attributes(std::make_move_iterator(note.Items.begin()),
                                              std::make_move_iterator(note.Items.begin() + note.AttributeItems));
    std::vector<store::StoredItem> rest(std::make_move_iterator(note.Items.begin() + note.AttributeItems),
                                        std::make_move_iterator(note.Items.end()));
    // The attribute items fill the places kept free at the front. With 2 of them and 5 spilled
    // items, places 2 to 6 are taken, these get 0 and 1, and the rest start at 7.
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
  // Looked up before the save; a failed lookup counts as an empty slot.
  if (note.Kind->Slot != 0 && Db_.SpecialNote(note.Kind->Slot, &previous) != 0) previous = 0;
  status = State_.SaveNote(Db_, &stored);
  if (status != 0) return Failed(note, "stored", status);
  status = TakeSlot(note, stored.Id, previous);
  if (status != 0) return status;
  ++(replacing ? Replaced_ : Created_);
  return 0;
}

NotesStatus DxlStoreWriter::Spill(DxlNote& note) {
  NotesStatus pending = Finish();
  if (pending != 0) return pending;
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
    // Only this many places are kept free, so the number of attribute items must be the same when
    // Accept writes them.
    Spilled_.NextOrd = static_cast<int64_t>(note.AttributeItems);
    Spilled_.Active = true;
  }
  // The attribute items stay in the note until Accept, since they belong before everything
  // spilled.
  std::vector<store::StoredItem> items(std::make_move_iterator(note.Items.begin() + note.AttributeItems),
                                       std::make_move_iterator(note.Items.end()));
  const int64_t first = Spilled_.NextOrd;
  Spilled_.NextOrd += static_cast<int64_t>(items.size());
  size_t bytes = 0;
  for (const store::StoredItem& item : items) bytes += item.Value.size();
  StoreInBackground(Spilled_.Header.Id, first, std::move(items), note);
  // Great values are stored before the parser reads on: while it read the
  // next one, two values near the text limit were held at once.
  constexpr size_t GreatPartBytes = 4u << 20;
  return bytes > GreatPartBytes ? Finish() : 0;
}

// Compares the universal ID known at the first Spill with the one the finished note has, and does
// nothing when they agree.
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
  // The note was begun as a new one, but its ID turns out to belong to a design note that is to be
  // replaced.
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
