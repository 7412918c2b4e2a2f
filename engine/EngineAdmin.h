// The administration of an engine, for the companion tool: what an open
// database keeps besides what NotesApi reaches (its notes as stored, its ACL,
// its server's fixup states, its design index, its signatures), converting
// a file of an earlier layout, the servers and the user's key of the data
// directory, and the forms of stored values.
// The tool reaches the engine through this header and Engine.h alone; the
// records it names are the store's (engine/store/StoreTypes.h).
//
// A database is an open handle of the engine; every call on one fails with
// EngineErr::InvalidHandle when it is not a database's handle, and otherwise
// with the store's status (a note not there: Err::NoteMissing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/sign/SignatureCheck.h"
#include "engine/store/StoreTypes.h"

namespace store {
class SettingsLock;
}

namespace admin {

// ---- the notes of a database ----
// Headers of the notes whose class has a bit of classMask (NoteClass::All:
// every note), in note ID order.
NotesStatus ListNotes(Engine& engine, DbHandle db, uint16_t classMask, std::vector<store::NoteSummary>* out);
// A note with its items in stored order.
NotesStatus ReadNote(Engine& engine, DbHandle db, NoteId id, store::StoredNote* out);
// A note's header and only the items of that name (case ignored).
NotesStatus ReadNoteItems(Engine& engine, DbHandle db, NoteId id, const std::string& name, store::StoredNote* out);
// A note whose values longer than inlineBytes, and those past budgetBytes
// in all, stay in the store (StoredItem::Deferred, Database::ReadNoteDeferring);
// CheckSignature reads them from there.
NotesStatus ReadNoteDeferring(Engine& engine, DbHandle db, NoteId id, size_t inlineBytes, size_t budgetBytes,
                              store::StoredNote* out);
// The number of items a note has.
NotesStatus ItemCount(Engine& engine, DbHandle db, NoteId id, size_t* out);
// The note a special-note slot (its class bit) names; Err::NoteMissing when empty.
NotesStatus SpecialNote(Engine& engine, DbHandle db, uint16_t slot, NoteId* out);
// Every special-note slot that names a note, by slot.
NotesStatus SpecialNotes(Engine& engine, DbHandle db, std::map<uint16_t, NoteId>* out);
// Whether an item is one the engine writes of itself (a note's signature and
// signer, the record of the import that brought a design note in): a note
// compared or written out leaves those out.
bool IsEngineRecordItem(const std::string& name);

// ---- the records of a database ----
NotesStatus ReplicaId(Engine& engine, DbHandle db, TimeDate* out);
// The ACL in entry order.
NotesStatus ReadAcl(Engine& engine, DbHandle db, std::vector<store::AclEntry>* out);
// The file's integrity: SQLite's checks, the schema version and the
// special-note slots; one line per problem appended to *problems.
NotesStatus IntegrityCheck(Engine& engine, DbHandle db, std::vector<std::string>* problems);

// ---- a server's fixup states ----
// While set, a remote open fails with Err::NeedsFixup.
NotesStatus NeedsFixup(Engine& engine, DbHandle db, bool* out);
NotesStatus SetNeedsFixup(Engine& engine, DbHandle db, bool value);
// The next this many remote opens fail with Err::FixupInProgress.
NotesStatus FixupInProgress(Engine& engine, DbHandle db, uint32_t* out);
NotesStatus SetFixupInProgress(Engine& engine, DbHandle db, uint32_t opens);
// The time of the last fixup; false in *present when never fixed up.
NotesStatus LastFixup(Engine& engine, DbHandle db, TimeDate* out, bool* present);

// ---- the index of the design collection ----
// Whether the index was dropped, so that the next collection open makes it.
NotesStatus DesignIndexDropped(Engine& engine, DbHandle db, bool* dropped);
NotesStatus CreateDesignIndex(Engine& engine, DbHandle db);
NotesStatus DropDesignIndex(Engine& engine, DbHandle db);

// ---- the layout of a database file ----
// What UpgradeLayout found: the layout the file was of, and the one it is of now.
struct LayoutUpgrade {
  int64_t From = 0;
  int64_t To = 0;
};
// Converts the file of a database path of an earlier layout (one the open
// refuses with EngineErr::EarlierLayout) into the present layout in place,
// every record kept, in one transaction under its run lock; a file of the
// present layout is left as it is (From == To). A file of neither is refused
// as the open refuses it, its schema's differences in *differences; on any
// failure the file is as it was (engine/store/LayoutUpgrade.h).
NotesStatus UpgradeLayout(Engine& engine, const std::string& path, LayoutUpgrade* out,
                          std::vector<std::string>* differences);

// ---- signatures ----
// The notes recorded as saved with their signature, so that one gone shows.
NotesStatus SignedNotes(Engine& engine, DbHandle db, std::vector<NoteId>* out);
// A note's signature, its deferred values read from the database, checked
// against the public key that the data directory records for its signer;
// *signer receives the name. Unreadable for a handle that is no database's.
SignatureCheck CheckSignature(Engine& engine, DbHandle db, const store::StoredNote& note, std::string* signer);
// Makes the user's key pair unless user.id exists, and records its public key
// for the user. An ID recorded for other names only is bound to this one too
// only with rebind; otherwise EngineErr::KeyBound, one of those names in
// *boundTo and nothing changed. Run under a SettingsLock.
NotesStatus CreateUserKey(Engine& engine, const std::string& userName, bool rebind, std::string* boundTo);

// ---- settings (notes.ini of the data directory) ----
// Whether notes.ini can hold the setting: false for a value with a line end.
bool SettingFits(const std::string& name, const std::string& value);

// Holds the settings lock of the engine's data directory while it lives, so
// that a change spanning notes.ini and the key files is made by one process
// at a time; waits for another holder.
class SettingsLock {
 public:
  explicit SettingsLock(const Engine& engine);
  ~SettingsLock();
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;
  // False when the lock could not be taken.
  bool Held() const;

 private:
  std::unique_ptr<store::SettingsLock> Lock_;
};

// ---- the servers registered in notes.ini ----
// The build a server is registered with when none is given.
uint16_t DefaultServerBuild();
// The data directory of a registered server (its canonical name, case not
// regarded); false when it is not registered.
bool ServerDirectory(const Engine& engine, const std::string& canonicalName, std::string* directory);
// The data directories of every registered server.
std::vector<std::string> ServerDirectories(const Engine& engine);
// Why a server of that canonical name and directory cannot be registered
// ("" when it can): a name not in canonical form, or a field notes.ini cannot hold.
std::string ServerProblem(const std::string& canonicalName, const std::string& directory);
// Registers a server (directory: the absolute path of an existing directory),
// replacing a registration of the same name. False, with notes.ini unchanged,
// when the entry has a problem (then in *problem) or the file cannot be written.
bool RegisterServer(const Engine& engine, const std::string& canonicalName, const std::string& directory,
                    uint16_t build, std::string* problem);
// Makes a directory and its missing parents as the engine makes its own (0700);
// false on failure.
bool MakeDirectories(const std::string& path);

// ---- the forms of stored values ----
// A time as the engine writes it in its records and messages.
std::string TimeText(const TimeDate& time);
// The entries of a text list value; false when the bytes are not one.
bool DecodeTextList(const std::vector<unsigned char>& value, std::vector<std::string>* out);
// The source a compiled formula value was compiled from; false when the value
// is not a formula or keeps no source.
bool FormulaSource(const std::vector<unsigned char>& value, std::string* out);
// What a file attachment value holds, its bytes counted.
struct AttachedFile {
  std::string Name;
  size_t Size = 0;
  TimeDate Modified{};
};
// False when the value is not a file attachment.
bool DecodeAttachedFile(const std::vector<unsigned char>& value, AttachedFile* out);
// The SHA-256 digest, as 64 lower-case hexadecimal digits, of the bytes read
// gives into its buffer until it gives 0: what a design manifest's SHA256
// attribute holds. "" when the digest cannot be taken.
std::string ContentDigestOf(const std::function<size_t(unsigned char* buffer, size_t size)>& read);

// ---- DXL ----
// The design element a note is by its class and "$Flags" ("form", "view",
// ..., "icon"); nullptr for a note of no design element.
const char* DesignElementOf(const store::StoredNote& note);
// Why a note cannot be written as DXL: the item (empty for the note) and why.
struct DxlProblem {
  std::string Item;
  std::string Why;
};
// Appends the DXL document of the note, as the importer reads it back, to
// out; false, out unchanged, when an item cannot be expressed in DXL.
bool WriteDxl(const store::StoredNote& note, std::string* out, DxlProblem* problem);

}  // namespace admin
