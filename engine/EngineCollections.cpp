// Collections: the design collection (special note ID 0xFFFF0020) and the
// collections of views, found by key and read by position.
#include <algorithm>

#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/EngineState.h"
#include "engine/collection/DesignIndex.h"
#include "engine/collection/OpenCollection.h"
#include "engine/collection/SpecialNotes.h"

namespace {

using collection::OpenCollection;

// The design collection needs its note; an index that was dropped is
// created again only by an open with flags 0.
NotesStatus PrepareDesignCollection(store::Database& db, uint16_t flags) {
  NoteId note = 0;
  NotesStatus status = collection::ResolveSpecialNote(db, NoteClass::Design, &note);
  if (status != 0) return status;
  bool dropped = false;
  status = collection::DesignIndexDropped(db, &dropped);
  if (status != 0 || !dropped) return status;
  return flags == 0 ? collection::CreateDesignIndex(db) : Err::CollectionMissing;
}

// The view note an ID names: a special note ID through its slot, else the
// note itself, which must be a view.
NotesStatus ResolveView(store::Database& db, NoteId view, NoteId* out) {
  NoteId id = view;
  if (collection::IsSpecialNoteId(view)) {
    NotesStatus status = collection::ResolveSpecialNote(db, uint16_t(view & 0xFFFF), &id);
    if (status != 0) return status;
  }
  store::StoredNote note;
  NotesStatus status = db.ReadNote(id, &note);
  if (status != 0) return status;
  if ((note.Class & NoteClass::View) == 0) return EngineErr::InvalidArgument;
  *out = id;
  return 0;
}

NotesStatus Find(OpenCollection* c, const char* key, uint16_t flags, CollectionPosition* position,
                 uint32_t* matches) {
  if (c == nullptr) return EngineErr::InvalidHandle;
  if (key == nullptr || position == nullptr) return EngineErr::InvalidArgument;
  NotesStatus status = c->Ready();
  if (status != 0) return status;
  uint32_t first = 0, count = 0;
  if (!collection::FindEntries(c->Entries, key, flags, &first, &count)) return Err::NotFound;
  position->Index = first;
  if (matches != nullptr) *matches = count;
  return 0;
}

}  // namespace

// Flags 0 also creates a dropped design index; any other flags find it missing
// (Err::CollectionMissing). Err::NoteMissing when the design collection's note,
// or the default view, is not there.
NotesStatus Engine::CollectionOpen(DbHandle viewDb, DbHandle dataDb, NoteId view, uint16_t flags,
                                   CollectionHandle* out) {
  DbObject* views = State_->Db(viewDb);
  DbObject* data = State_->Db(dataDb);
  if (views == nullptr || data == nullptr) return EngineErr::InvalidHandle;
  if (out == nullptr) return EngineErr::InvalidArgument;
  auto c = std::make_unique<OpenCollection>();
  c->ViewStore = views->Store;
  c->DataStore = data->Store;
  c->DataHandle = dataDb;
  const bool design = view == SpecialNote::DesignCollection;
  NotesStatus status = design ? PrepareDesignCollection(*data->Store, flags)
                              : ResolveView(*views->Store, view, &c->ViewNote);
  // The design collection shows its state at the open; a view reads its
  // documents when it is first read. One closed over the same store starts
  // from what it held: its update reads the whole index again when the
  // index is no longer in the state it showed.
  if (status == 0 && design) {
    if (data->ClosedDesign != nullptr && data->ClosedDesign->ViewStore == c->ViewStore) {
      c = std::move(data->ClosedDesign);
      c->DataHandle = dataDb;
      status = c->Update();
    } else {
      status = c->Ready();
    }
  }
  if (status != 0) return status;
  *out = State_->Handles.Add(std::move(c));
  return 0;
}

NotesStatus Engine::CollectionUpdate(CollectionHandle collection) {
  OpenCollection* c = State_->Handles.Get<OpenCollection>(collection);
  return c == nullptr ? EngineErr::InvalidHandle : c->Update();
}

// A design collection over one store is kept by its database handle (only
// then: it must not keep another file open).
NotesStatus Engine::CollectionClose(CollectionHandle collection) {
  OpenCollection* c = State_->Handles.Get<OpenCollection>(collection);
  if (c == nullptr) return EngineErr::InvalidHandle;
  DbObject* data = State_->Db(c->DataHandle);
  const bool keep = c->ViewNote == 0 && c->ViewStore == c->DataStore && data != nullptr && data->Store == c->DataStore;
  std::unique_ptr<HandleObject> object = State_->Handles.Remove(collection);
  if (keep) data->ClosedDesign.reset(static_cast<OpenCollection*>(object.release()));
  return 0;
}

// The block holds two 32-bit values: the documents (distinct notes), then the entries.
NotesStatus Engine::CollectionStatistics(CollectionHandle collection, MemHandle* out) {
  OpenCollection* c = State_->Handles.Get<OpenCollection>(collection);
  if (c == nullptr) return EngineErr::InvalidHandle;
  if (out == nullptr) return EngineErr::InvalidArgument;
  NotesStatus status = c->Ready();
  if (status != 0) return status;
  std::vector<unsigned char> bytes;
  for (uint32_t v : {c->Documents(), uint32_t(c->Entries.Size())})
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(v >> shift));
  *out = State_->Handles.Add(std::make_unique<MemBlock>(std::move(bytes)));
  return 0;
}

NotesStatus Engine::CollectionFindByName(CollectionHandle collection, const char* name, uint16_t flags,
                                         CollectionPosition* position, uint32_t* matches) {
  return Find(State_->Handles.Get<OpenCollection>(collection), name, flags, position, matches);
}

NotesStatus Engine::CollectionFindByKey(CollectionHandle collection, const char* key, uint16_t flags,
                                        CollectionPosition* position, uint32_t* matches) {
  return Find(State_->Handles.Get<OpenCollection>(collection), key, flags, position, matches);
}

// Every navigator moves to the next entry in collection order. Past the end
// the read succeeds with no entries and no buffer.
NotesStatus Engine::CollectionRead(CollectionHandle collection, CollectionPosition* position, uint16_t,
                                   uint32_t skipCount, uint16_t, uint32_t returnCount, uint32_t returnMask,
                                   MemHandle* buffer, uint32_t* bufferLength, uint32_t* entriesReturned) {
  OpenCollection* c = State_->Handles.Get<OpenCollection>(collection);
  if (c == nullptr) return EngineErr::InvalidHandle;
  if (position == nullptr || buffer == nullptr) return EngineErr::InvalidArgument;
  NotesStatus status = c->Ready();
  if (status != 0) return status;
  collection::ReadRange range = collection::RangeToRead(c->Entries.Size(), position->Index, skipCount, returnCount);
  uint32_t returned = 0;
  std::vector<unsigned char> bytes = collection::EncodeEntries(c->Entries, range, returnMask, &returned);
  if (range.Count > 0) {
    position->Index = range.First + range.Count - 1;
  } else {
    uint64_t past = uint64_t(position->Index) + skipCount;
    position->Index = uint32_t(std::min<uint64_t>(past, c->Entries.Size() + 1));
  }
  *buffer = 0;
  if (returned > 0) {
    if (bufferLength != nullptr) *bufferLength = uint32_t(bytes.size());
    *buffer = State_->Handles.Add(std::make_unique<MemBlock>(std::move(bytes)));
  } else if (bufferLength != nullptr) {
    *bufferLength = 0;
  }
  if (entriesReturned != nullptr) *entriesReturned = returned;
  return 0;
}
