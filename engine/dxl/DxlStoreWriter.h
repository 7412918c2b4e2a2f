// Stores the notes of a DXL import in a database: a note whose universal ID
// is already there replaces that note (keeping its note ID) when design
// elements are replaced, or gets a universal ID of its own otherwise; an
// About or Using document takes the database's slot and replaces the one
// that held it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/EngineState.h"
#include "engine/dxl/DxlLog.h"
#include "engine/dxl/DxlNote.h"

struct DxlWriteOptions {
  bool ReplaceDesign = true;  // a design note with a known universal ID replaces that note
  bool KeepUnids = true;      // false: every note gets a universal ID of its own
};

class DxlStoreWriter : public DxlNoteSink {
 public:
  DxlStoreWriter(EngineState& state, store::Database& db, const DxlWriteOptions& options, DxlLog& log)
      : State_(state), Db_(db), Options_(options), Log_(log) {}
  ~DxlStoreWriter() override;
  DxlStoreWriter(const DxlStoreWriter&) = delete;
  DxlStoreWriter& operator=(const DxlStoreWriter&) = delete;
  NotesStatus Accept(DxlNote& note) override;
  NotesStatus Spill(DxlNote& note) override;
  // Waits for the spilled items still being stored; call it before the
  // import's transaction ends. A failure is reported as Spill would have
  // reported it: the log goes back to where it stood when those items were
  // given (the parser went on meanwhile) and the failure is logged there.
  NotesStatus Finish();
  uint32_t Created() const { return Created_; }
  uint32_t Replaced() const { return Replaced_; }

 private:
  // The header a note is stored with: its ID when it replaces a note, its
  // universal ID, sequence and times.
  NotesStatus Identify(const DxlNote& note, store::StoredNote* stored, bool* replacing);
  // Puts a stored note into its slot, in place of the note there before.
  NotesStatus TakeSlot(const DxlNote& note, NoteId stored, NoteId previous);
  // A spilled note whose universal ID came after its first items were
  // stored takes the identity that ID gives it.
  NotesStatus Reidentify(const DxlNote& note);
  NotesStatus Failed(const DxlNote& note, const char* what, NotesStatus status);
  NotesStatus Failed(const std::string& element, DxlPosition at, const char* what, NotesStatus status);
  // Spilled items are stored on a thread of their own while the parser
  // reads on; every other use of the database waits for them first.
  void StoreInBackground(NoteId id, int64_t firstOrd, std::vector<store::StoredItem> items, const DxlNote& note);
  void Work();

  EngineState& State_;
  store::Database& Db_;
  DxlWriteOptions Options_;
  DxlLog& Log_;
  uint32_t Created_ = 0;
  uint32_t Replaced_ = 0;

  // The note being stored in parts, once it has spilled.
  struct Spilled {
    bool Active = false;
    store::StoredNote Header;
    bool Replacing = false;
    NoteId Previous = 0;  // the note in its slot before
    bool HasUnid = false;  // what the note had asked for when it was identified
    UniversalId Unid{};
    int64_t NextOrd = 0;  // the place of the next item after the attribute items
  } Spilled_;

  // The items being stored in the background (guarded by Lock_ while Queued_).
  struct Part {
    NoteId Id = 0;
    int64_t FirstOrd = 0;
    std::vector<store::StoredItem> Items;
  };
  std::thread Worker_;
  std::mutex Lock_;
  std::condition_variable Wake_;
  bool Queued_ = false;   // a part waits or is being stored
  bool Waiting_ = false;  // the worker has not taken it yet
  bool Quit_ = false;
  Part Part_;
  NotesStatus PartStatus_ = 0;
  // Main thread only: what a failure of the part is reported with.
  bool Pending_ = false;
  std::string PendingElement_;
  DxlPosition PendingAt_;
  DxlLog::Mark PendingMark_;
};
