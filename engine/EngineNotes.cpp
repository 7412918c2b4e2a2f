// Notes and items. An open note lives in memory (store::OpenNote) until
// NoteUpdate writes it back whole. A special note ID (0xFFFF0000 | class
// bit) names the note in that slot of the database. ItemInfo's value
// length counts the value's 16-bit type word, as BlockLock shows it.
#include <cstring>

#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/EngineState.h"
#include "engine/sign/NoteSignature.h"
#include "engine/store/SummaryBuffer.h"
#include "engine/store/TextList.h"

namespace {

constexpr NoteId SpecialIdMask = 0xFFFF0000;
// An open with this flag reads the note's summary: of its other items,
// only the first SummaryBudgetBytes of values, so a great note is never
// read whole just to be looked at.
constexpr uint16_t OpenSummary = 0x0001;
constexpr size_t SummaryBudgetBytes = 1u << 20;
// Any other open leaves values longer than this in the store until they
// are locked, so that opening a great note to sign it costs no memory. So
// does every value once those read come to the budget: a great note of
// many smaller values was read whole to record its import, and copied
// again to be saved.
constexpr size_t InlineValueBytes = 64u << 10;
constexpr size_t InlineBudgetBytes = 1u << 20;

// The note a (possibly special) note ID names.
NotesStatus ResolveNoteId(store::Database& db, NoteId id, NoteId* out) {
  if ((id & SpecialIdMask) != SpecialIdMask) {
    *out = id;
    return id == 0 ? Err::NoteMissing : 0;
  }
  return db.SpecialNote(static_cast<uint16_t>(id & 0xFFFF), out);
}

}  // namespace

NotesStatus Engine::NoteCreate(DbHandle db, NoteHandle* out) {
  DbObject* object = State_->Db(db);
  if (object == nullptr) return EngineErr::InvalidHandle;
  if (out == nullptr) return EngineErr::InvalidArgument;
  auto note = std::make_unique<store::OpenNote>(db, object->Store);
  note->Class = NoteClass::Document;
  *out = State_->Handles.Add(std::move(note));
  return 0;
}

NotesStatus Engine::NoteOpen(DbHandle db, NoteId id, uint16_t flags, NoteHandle* out) {
  DbObject* object = State_->Db(db);
  if (object == nullptr) return EngineErr::InvalidHandle;
  if (out == nullptr) return EngineErr::InvalidArgument;
  NoteId real = 0;
  NotesStatus status = ResolveNoteId(*object->Store, id, &real);
  if (status != 0) return status;
  store::StoredNote stored;
  size_t omitted = 0;
  if ((flags & OpenSummary) != 0)
    status = object->Store->ReadNoteSummary(real, SummaryBudgetBytes, &stored, &omitted);
  else
    status = object->Store->ReadNoteDeferring(real, InlineValueBytes, InlineBudgetBytes, &stored);
  if (status != 0) return status;
  auto note = std::make_unique<store::OpenNote>(db, object->Store);
  note->Load(stored);
  note->Partial = omitted > 0;
  *out = State_->Handles.Add(std::move(note));
  return 0;
}

void Engine::NoteGetInfo(NoteHandle handle, NoteField field, void* out) {
  store::OpenNote* note = State_->Note(handle);
  if (note == nullptr || out == nullptr) return;
  switch (field) {
    case NoteField::Database:
      *static_cast<DbHandle*>(out) = note->Db;
      break;
    case NoteField::Id:
      *static_cast<NoteId*>(out) = note->Id;
      break;
    case NoteField::Originator:
      *static_cast<OriginatorId*>(out) = OriginatorId{note->Unid, note->Sequence, note->SequenceTime};
      break;
    case NoteField::Class:
      *static_cast<uint16_t*>(out) = note->Class;
      break;
    case NoteField::Modified:
      *static_cast<TimeDate*>(out) = note->Modified;
      break;
  }
}

void Engine::NoteSetInfo(NoteHandle handle, NoteField field, const void* value) {
  store::OpenNote* note = State_->Note(handle);
  if (note == nullptr || value == nullptr) return;
  switch (field) {
    case NoteField::Database:
      break;  // a note stays with the database it was opened in
    case NoteField::Id:
      note->Id = *static_cast<const NoteId*>(value);
      break;
    case NoteField::Originator: {
      const auto* originator = static_cast<const OriginatorId*>(value);
      note->Unid = originator->Unid;
      note->Sequence = originator->Sequence;
      note->SequenceTime = originator->SequenceTime;
      break;
    }
    case NoteField::Class:
      note->Class = *static_cast<const uint16_t*>(value);
      break;
    case NoteField::Modified:
      note->Modified = *static_cast<const TimeDate*>(value);
      break;
  }
}

NotesStatus Engine::NoteUpdate(NoteHandle handle, uint16_t) {
  store::OpenNote* note = State_->Note(handle);
  if (note == nullptr) return EngineErr::InvalidHandle;
  if (note->Partial) return EngineErr::PartialNote;
  store::StoredNote stored = note->ToStored();
  // A note changed through the API since it was signed is no longer signed:
  // its signature would only claim what the signer never saw. A signature
  // that fails verification outside the API is damage, which verify reports.
  std::string signer;
  SignatureCheck check = CheckNoteSignature(DataDirectory(), stored, NoteValues{note->Store.get()}, &signer);
  if (check == SignatureCheck::Unreadable) return EngineErr::StoreIo;
  if (check == SignatureCheck::Invalid) {
    note->Remove(SignatureItemName);
    note->Remove(SignerItemName);
    stored = note->ToStored();
  }
  stored.Modified = State_->Now();
  stored.Sequence = note->Sequence + 1;
  stored.SequenceTime = stored.Modified;
  // The note and the record that it is signed are saved together.
  store::WriteScope scope(*note->Store);
  NotesStatus status = scope.Status();
  if (status == 0) status = State_->SaveNote(*note->Store, &stored);
  if (status == 0 && (check == SignatureCheck::Valid || check == SignatureCheck::ValidEarlierForm))
    status = note->Store->RecordSigned(stored.Id);
  if (status == 0) status = scope.Commit();
  if (status != 0) return status;
  for (size_t i = 0; i < note->Items.size(); ++i) note->Items[i].Ord = stored.Items[i].Ord;
  note->Id = stored.Id;
  note->Unid = stored.Unid;
  note->Sequence = stored.Sequence;
  note->SequenceTime = stored.SequenceTime;
  note->Modified = stored.Modified;
  return 0;
}

NotesStatus Engine::NoteClose(NoteHandle handle) {
  if (State_->Note(handle) == nullptr) return EngineErr::InvalidHandle;
  State_->Handles.Remove(handle);
  return 0;
}

NotesStatus Engine::NoteDelete(DbHandle db, NoteId id, uint16_t) {
  DbObject* object = State_->Db(db);
  if (object == nullptr) return EngineErr::InvalidHandle;
  NoteId real = 0;
  NotesStatus status = ResolveNoteId(*object->Store, id, &real);
  if (status != 0) return status;
  return State_->DeleteNote(*object->Store, real);
}

NotesStatus Engine::ItemSetText(NoteHandle handle, const char* name, const char* text, uint16_t length) {
  store::OpenNote* note = State_->Note(handle);
  if (note == nullptr) return EngineErr::InvalidHandle;
  if (name == nullptr || name[0] == '\0' || text == nullptr) return EngineErr::InvalidArgument;
  size_t n = length == 0xFFFF ? strlen(text) : length;
  note->Replace(name, ItemType::Text, ItemFlagSummary, text, n);
  return 0;
}

NotesStatus Engine::ItemAppend(NoteHandle handle, uint16_t itemFlags, const char* name, uint16_t type,
                               const void* value, uint32_t length) {
  store::OpenNote* note = State_->Note(handle);
  if (note == nullptr) return EngineErr::InvalidHandle;
  if (name == nullptr || name[0] == '\0' || (value == nullptr && length != 0)) return EngineErr::InvalidArgument;
  note->Append(name, type, itemFlags, value, length);
  return 0;
}

NotesStatus Engine::ItemDelete(NoteHandle handle, const char* name) {
  store::OpenNote* note = State_->Note(handle);
  if (note == nullptr) return EngineErr::InvalidHandle;
  if (name == nullptr) return EngineErr::InvalidArgument;
  return note->Remove(name) ? 0 : EngineErr::ItemMissing;
}

NotesStatus Engine::ItemInfo(NoteHandle handle, const char* name, BlockId* item, uint16_t* type, BlockId* value,
                             uint32_t* valueLength) {
  store::OpenNote* note = State_->Note(handle);
  if (note == nullptr) return EngineErr::InvalidHandle;
  if (name == nullptr) return EngineErr::InvalidArgument;
  store::OpenItem* found = note->Find(name);
  if (found == nullptr) return EngineErr::ItemMissing;
  if (item != nullptr) *item = BlockId{handle, found->Serial};
  if (type != nullptr) *type = found->Type();
  if (value != nullptr) *value = BlockId{handle, found->Serial};
  if (valueLength != nullptr) *valueLength = static_cast<uint32_t>(2 + found->ValueLength());
  return 0;
}

void* Engine::BlockLock(BlockId value) {
  store::OpenNote* note = State_->Note(value.Note);
  store::OpenItem* item = note == nullptr ? nullptr : note->BySerial(value.Item);
  if (item == nullptr || note->Load(*item) != 0) return nullptr;
  return item->Block.data();
}

void Engine::BlockUnlock(BlockId) {}

NotesStatus Engine::ItemCopy(NoteHandle dest, BlockId item) {
  store::OpenNote* target = State_->Note(dest);
  store::OpenNote* source = State_->Note(item.Note);
  if (target == nullptr || source == nullptr) return EngineErr::InvalidHandle;
  store::OpenItem* from = source->BySerial(item.Item);
  if (from == nullptr) return EngineErr::ItemMissing;
  NotesStatus status = source->Load(*from);
  if (status != 0) return status;
  // Copy first: appending to the same note may move the source's bytes.
  store::OpenItem copy = *from;
  target->Append(copy.Name, copy.Type(), copy.Flags, copy.Value(), copy.ValueLength());
  return 0;
}

uint16_t Engine::ItemTextListEntry(NoteHandle handle, const char* name, uint16_t entry, char* out, size_t size) {
  store::OpenNote* note = State_->Note(handle);
  if (note == nullptr || name == nullptr || out == nullptr || size == 0) return 0;
  out[0] = '\0';
  store::OpenItem* item = note->Find(name);
  if (item == nullptr || note->Load(*item) != 0) return 0;
  std::string text;
  if (item->Type() == ItemType::Text) {
    if (entry != 0) return 0;
    text.assign(reinterpret_cast<const char*>(item->Value()), item->ValueLength());
  } else if (item->Type() == ItemType::TextList) {
    std::vector<std::string> texts;
    if (!store::DecodeTextList(item->Value(), item->ValueLength(), &texts) || entry >= texts.size()) return 0;
    text = texts[entry];
  } else {
    return 0;
  }
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  if (n > 0xFFFF) n = 0xFFFF;
  memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<uint16_t>(n);
}

bool Engine::SummaryLocate(const void* summary, const char* name, uint16_t* type, const void** value,
                           uint16_t* valueLength) {
  return store::LocateSummaryItem(summary, name, type, value, valueLength);
}
