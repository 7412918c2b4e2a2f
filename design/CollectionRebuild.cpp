// Rebuilding a database's missing design collection note from the one of the
// local address book, whose selection formula and collation it copies.
#include "design/DesignManager.h"
#include "platform/NotesApi.h"
#include "runtime/DatabaseServices.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"
#include "runtime/NotesHandles.h"

namespace {

constexpr char AddressBook[] = "names.nsf";
constexpr uint16_t DesignCollectionClass = NoteClass::Design | NoteClass::DefaultBit;
constexpr uint16_t UpdateForce = 1;
constexpr uint16_t RefreshOpenFlags = 1;

// One text item whose value is the same in every rebuilt note.
struct FixedTextItem {
  const char* Name;
  const char* Value;
  uint32_t Length;  // written without a terminator
};
// The lengths are counted by hand and must follow any change to the values, as "3724" goes with 4;
// they decide how many bytes are stored.
constexpr FixedTextItem FixedItems[] = {
    {"$Version", "J", 1},
    {"$DesignVersion", "4", 1},
    {"$FormulaClass", "3724", 4},
};
// Both items are required: if either is absent from the address book's note, the rebuild fails.
constexpr const char* CopiedItems[] = {"$Formula", "$Collation"};

}  // namespace

int DesignManager::RebuildDesignCollection(DbHandle database) {
  NotesApi& notes = Environment_->Notes();
  DatabaseOwner book(notes, OpenDatabase(Environment_, "", AddressBook, 0));
  if (book.Get() == 0) {
    LogMessageF(Environment_, 0, "KVR5641E: Failed to open the local name and address book.");
    return 0;
  }
  NoteId templateId = 0;
  NotesStatus status = notes.DbSpecialNoteId(book.Get(), DesignCollectionClass, &templateId);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5642E: Unable to find the Note ID of the design collection in the NAB.");
    LogStatusText(Environment_, status);
    return 0;
  }
  NoteHandle created = 0;
  status = notes.NoteCreate(database, &created);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5645E: Unable to create a new note for the design collection.");
    LogStatusText(Environment_, status);
    return 0;
  }
  NoteOwner note(notes, created);
  notes.NoteSetInfo(note.Get(), NoteField::Class, &DesignCollectionClass);

  for (const FixedTextItem& item : FixedItems) {
    status = notes.ItemAppend(note.Get(), ItemFlagSummary, item.Name, ItemType::Text, item.Value, item.Length);
    if (StatusCode(status) != 0) {
      LogMessageF(Environment_, 0, "KVR5646E: Unable to add the '%s' item to the design collection note.", item.Name);
      LogStatusText(Environment_, status);
      return 0;
    }
  }

  NoteHandle opened = 0;
  status = notes.NoteOpen(book.Get(), templateId, 0, &opened);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5647E: Unable to open the existing design collection note.");
    LogStatusText(Environment_, status);
    return 0;
  }
  NoteOwner source(notes, opened);
  for (const char* name : CopiedItems) {
    BlockId item = {};
    BlockId value = {};
    uint16_t type = 0;
    uint32_t length = 0;
    status = notes.ItemInfo(source.Get(), name, &item, &type, &value, &length);
    if (StatusCode(status) == 0) {
      status = notes.ItemCopy(note.Get(), item);
      if (StatusCode(status) == 0) continue;
      LogMessageF(Environment_, 0, "KVR5649E: Unable to copy the '%s' item to the new design collection.", name);
    } else {
      LogMessageF(Environment_, 0, "KVR5648E: Unable to find the BLOCKID of the '%s' in the design collection.", name);
    }
    LogStatusText(Environment_, status);
    return 0;
  }
  source.Close();
  book.Close();

  status = notes.NoteUpdate(note.Get(), UpdateForce);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5643E: Unable to update the new design collection note in the repository.");
    LogStatusText(Environment_, status);
    return 0;
  }
  note.Close();

  CollectionHandle collection = 0;
  status = notes.CollectionOpen(database, database, SpecialNote::DesignCollection, RefreshOpenFlags, &collection);
  if (StatusCode(status) == 0) {
    notes.CollectionClose(collection);
  } else {
    LogMessageF(Environment_, 0, "KVR5644W: Refresh of the design collection failed.");
    LogStatusText(Environment_, status);
  }
  return 1;
}
