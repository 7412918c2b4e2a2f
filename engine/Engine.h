// The embedded Notes engine: NotesApi over databases kept as SQLite files
// in the data directory (NOTESDATA, or ~/.local/share/quorvane/notesdata).
// Engines are independent of each other; each counts what is open so that tests can assert
// that a run leaves nothing behind.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/NotesApi.h"

struct EngineState;
namespace store {
class Database;
}

class Engine : public NotesApi {
 public:
  Engine();
  ~Engine() override;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Handles of every kind (databases, notes, collections, importers, memory
  // blocks) still open, memory blocks alone, and open transactions.
  size_t OpenHandleCount() const;
  size_t OpenBlockCount() const;
  size_t OpenTransactionCount() const;

  // The data directory RuntimeStart resolved; empty before.
  const std::string& DataDirectory() const;
  // Starts the runtime as RuntimeStart does, on a data directory that must
  // exist: EngineErr::NoDataDirectory when it does not (nothing is made).
  NotesStatus RuntimeStartOnExisting();
  // Sets a notes.ini key (an empty value removes it); false on failure, and
  // for a value holding a line end (store::IniLineFits), with the file unchanged.
  bool WriteSetting(const char* name, const char* value);
  // Opens a database as its files, for tools that inspect a server's
  // databases: the server's fixup states neither fail nor count this open.
  NotesStatus DbOpenAsAdministrator(const char* path, DbHandle* out);
  // How a database file's schema differs from the engine's (store/SchemaCheck.h):
  // one line per difference, and the status naming the first (0: none). Works
  // on a file that the open refuses for its schema; nothing of it is run.
  NotesStatus DbSchemaDifferences(const char* path, std::vector<std::string>* out);
  // The absolute file a database path leads to, as an open resolves it (a
  // network path into its server's data directory), for the administration's
  // work on a file that the open refuses (EngineAdmin.h); the status of a
  // path refused.
  NotesStatus DbFile(const char* path, std::string* out);
  // The same for reading only: the file is opened read-only (so it can lie
  // on a read-only file system), its run lock is not taken, and every read
  // through the handle sees the one snapshot of the file taken at the open.
  NotesStatus DbOpenForReading(const char* path, DbHandle* out);
  // The store behind an open database, or nullptr: for the engine's other
  // families, its administration (EngineAdmin.h) and the tests.
  store::Database* DbStore(DbHandle db);
  // What the library's NSFDbSetSpecialNoteID does: points a special-note slot
  // (8: default view) at an existing note.
  NotesStatus DbSetSpecialNote(DbHandle db, uint16_t slot, NoteId id);
  // What the library's NSFDbFileSummary does: a summary buffer (memory block)
  // with "$TITLE" (text) and, once the database has been fixed up,
  // "$LASTFIXUP" (time). flags is not used.
  NotesStatus DbFileSummary(DbHandle db, uint32_t flags, MemHandle* out);

  // ---- runtime ----
  // Starts the runtime for this process with its argument vector.
  NotesStatus RuntimeStart(int argc, char** argv) override;
  // Ends the runtime for this process; handles still open are reclaimed.
  void RuntimeTerminate() override;
  // Reads a setting of notes.ini into out; false when it is not there.
  bool ReadSetting(const char* name, char* out, size_t size) override;
  // The current date and time.
  void CurrentTime(TimeDate* out) override;
  // The wildcard time: "since" that, every note qualifies.
  void WildcardTime(TimeDate* out) override;

  // ---- names ----
  // The canonical name of the user whose ID the runtime uses ("" when none).
  NotesStatus UserName(char* out, size_t size) override;
  // CN=Jane Doe/O=Acme -> Jane Doe/Acme; a flat name stays as it is.
  NotesStatus AbbreviateName(const char* name, char* out, size_t size, uint16_t* length) override;
  // Jane Doe/Acme -> CN=Jane Doe/O=Acme; a flat name stays as it is.
  NotesStatus CanonicalizeName(const char* name, char* out, size_t size, uint16_t* length) override;

  // ---- server ----
  // Writes a line to the console and console log of the server whose
  // identity the runtime has.
  NotesStatus ConsoleLine(const char* text, int32_t statusNumber) override;
  // Sends a console command to a server; reply is a memory block of text.
  NotesStatus ConsoleCommand(const char* server, const char* command, MemHandle* reply) override;
  // Measures the latency to a server and reads its build number.
  NotesStatus ServerLatency(const char* server, uint32_t timeoutMs, ServerLatencyInfo* out) override;

  // ---- memory ----
  NotesStatus MemAlloc(uint16_t type, uint32_t size, MemHandle* out) override;
  // Resizes keeping the handle; on failure the block is unchanged.
  NotesStatus MemRealloc(MemHandle block, uint32_t size) override;
  // The block's bytes, or nullptr for a handle that is not a block.
  void* MemLock(MemHandle block) override;
  void MemUnlock(MemHandle block) override;
  uint32_t MemSize(MemHandle block) override;
  NotesStatus MemFree(MemHandle block) override;

  // ---- errors ----
  // The explanation of a code into out; returns its length, 0 when there is none.
  uint16_t ErrorText(NotesStatus code, char* out, size_t size) override;

  // ---- databases ----
  // Creates a database file; fails with Err::FileExists when it exists.
  NotesStatus DbCreate(const char* path, uint16_t dbClass, bool force, uint16_t options,
                               uint8_t encryption, int64_t maxSize) override;
  // Opens by a path relative to the data directory, or by a network path.
  NotesStatus DbOpen(const char* path, DbHandle* out) override;
  NotesStatus DbClose(DbHandle db) override;
  // "CN=Srv/O=Org" and "apps/x.nsf" -> "CN=Srv/O=Org!!apps/x.nsf".
  NotesStatus NetPathBuild(const char* port, const char* server, const char* file, char* out,
                                   size_t size) override;
  // The inverse of NetPathBuild; a path without "!!" has an empty server.
  NotesStatus NetPathSplit(const char* path, char* server, size_t serverSize, char* file,
                                   size_t fileSize) override;
  // The network path of an open database (the file path alone when local).
  NotesStatus DbPath(DbHandle db, char* out, size_t size) override;
  // The 128-byte information buffer; part 0 is the title.
  NotesStatus DbInfoGet(DbHandle db, char info[128]) override;
  void DbInfoModify(char info[128], uint16_t part, const char* text) override;
  NotesStatus DbInfoSet(DbHandle db, const char info[128]) override;
  NotesStatus DbVersionRecord(DbHandle db, VersionRecord* out) override;
  NotesStatus DbBuildNumber(DbHandle db, uint16_t* build) override;
  // The directory of the program files, ending in a path separator.
  NotesStatus ProgramDirectory(char* out, size_t size) override;
  // Loads the library of the program files ("nnotes.dll" in ProgramDirectory):
  // a NotesLibrary of this engine, owned by it until LibraryUnload or the engine ends.
  NotesStatus LibraryLoad(const char* path, LibraryHandle* out) override;
  void LibraryUnload(LibraryHandle library) override;

  // ---- transactions (one at a time per database) ----
  NotesStatus TransactionBegin(DbHandle db) override;
  NotesStatus TransactionCommit(DbHandle db) override;
  NotesStatus TransactionRollback(DbHandle db) override;

  // ---- ACL (the ACL is a memory block, freed with MemFree) ----
  NotesStatus AclCreate(MemHandle* acl) override;
  // Fails with Err::AclEntryExists for a name already there.
  NotesStatus AclAddEntry(MemHandle acl, const char* name, uint16_t level,
                                  const uint8_t privileges[10], uint16_t flags) override;
  // A null name selects the default entry; a null new name keeps the name.
  NotesStatus AclUpdateEntry(MemHandle acl, const char* name, uint16_t updateFlags,
                                     const char* newName, uint16_t level, const uint8_t privileges[10],
                                     uint16_t flags) override;
  NotesStatus AclStore(DbHandle db, MemHandle acl, uint32_t a, uint32_t b) override;

  // ---- notes and items ----
  NotesStatus NoteCreate(DbHandle db, NoteHandle* out) override;
  // Opens by note ID, special note IDs included.
  NotesStatus NoteOpen(DbHandle db, NoteId id, uint16_t flags, NoteHandle* out) override;
  // Header fields; out points to the field's type (see NoteField).
  void NoteGetInfo(NoteHandle note, NoteField field, void* out) override;
  void NoteSetInfo(NoteHandle note, NoteField field, const void* value) override;
  NotesStatus NoteUpdate(NoteHandle note, uint16_t flags) override;
  NotesStatus NoteClose(NoteHandle note) override;
  NotesStatus NoteDelete(DbHandle db, NoteId id, uint16_t flags) override;
  // Signs the note with the key of the runtime's user.
  NotesStatus NoteSign(NoteHandle note) override;
  NotesStatus NoteRecordImport(NoteHandle note, const char* digest, bool toBeSigned) override;
  NotesStatus NoteImportRecord(NoteHandle note, ImportRecord* out) override;
  // Replaces the text item; length 0xFFFF means the text is zero-terminated.
  NotesStatus ItemSetText(NoteHandle note, const char* name, const char* text, uint16_t length) override;
  NotesStatus ItemAppend(NoteHandle note, uint16_t itemFlags, const char* name, uint16_t type,
                                 const void* value, uint32_t length) override;
  // Fails when the note has no such item.
  NotesStatus ItemDelete(NoteHandle note, const char* name) override;
  // Finds the first item of that name: the item, its type, and its value
  // (which BlockLock reaches, the type word first) with the value's length,
  // which counts the type word.
  NotesStatus ItemInfo(NoteHandle note, const char* name, BlockId* item, uint16_t* type,
                               BlockId* value, uint32_t* valueLength) override;
  // A value's bytes in the open note, the 16-bit type word first; writes
  // through the pointer change the item and are saved by NoteUpdate.
  void* BlockLock(BlockId value) override;
  void BlockUnlock(BlockId value) override;
  // Copies an item, found by ItemInfo in any open note, into another note.
  NotesStatus ItemCopy(NoteHandle dest, BlockId item) override;
  // Entry n of a text or text-list item into out; returns the entry's length, 0 when none.
  uint16_t ItemTextListEntry(NoteHandle note, const char* name, uint16_t entry, char* out,
                                     size_t size) override;

  // ---- design and views ----
  // The note ID of a special note, selected by its class (0x8020: the design collection).
  NotesStatus DbSpecialNoteId(DbHandle db, uint16_t noteClass, NoteId* out) override;
  NotesStatus DesignFindNote(DbHandle db, const char* name, uint16_t noteClass, NoteId* out) override;
  // The IDs of the notes of a class modified since a time; an ID table is a memory block.
  NotesStatus IdTableOfClass(DbHandle db, const TimeDate* since, uint16_t noteClass,
                                     MemHandle* table) override;
  // Scans an ID table: first restarts; false when there is no further ID.
  bool IdTableScan(MemHandle table, bool first, NoteId* out) override;
  // Opens the collection of a view (special note IDs included) of viewDb over dataDb.
  NotesStatus CollectionOpen(DbHandle viewDb, DbHandle dataDb, NoteId view, uint16_t flags,
                                     CollectionHandle* out) override;
  NotesStatus CollectionUpdate(CollectionHandle collection) override;
  NotesStatus CollectionClose(CollectionHandle collection) override;
  // A memory block whose first 32-bit value is the number of documents.
  NotesStatus CollectionStatistics(CollectionHandle collection, MemHandle* out) override;
  // Entries whose first sort key matches name (flags: exact or partial,
  // case); Err::NotFound when none does.
  NotesStatus CollectionFindByName(CollectionHandle collection, const char* name, uint16_t flags,
                                           CollectionPosition* position, uint32_t* matches) override;
  // The first entry whose key equals the text key.
  NotesStatus CollectionFindByKey(CollectionHandle collection, const char* key, uint16_t flags,
                                          CollectionPosition* position, uint32_t* matches) override;
  // Skips, then returns up to returnCount entries as a memory block whose
  // layout returnMask selects (0x0001 note ID, 0x0004 note class: packed 4 + 2
  // bytes each; 0x8000 summary buffer); position moves to the last entry returned.
  NotesStatus CollectionRead(CollectionHandle collection, CollectionPosition* position,
                                     uint16_t skipNavigator, uint32_t skipCount, uint16_t returnNavigator,
                                     uint32_t returnCount, uint32_t returnMask, MemHandle* buffer,
                                     uint32_t* bufferLength, uint32_t* entriesReturned) override;

  // ---- summary buffers ----
  // A summary buffer: uint16 total length, uint16 item count, then per item
  // uint16 name length and uint16 value length, then every name and value
  // (each value its 16-bit type first). Finds an item's type and value.
  bool SummaryLocate(const void* summary, const char* name, uint16_t* type, const void** value,
                             uint16_t* valueLength) override;

  // ---- text and time ----
  // The character set information of the platform, or nullptr.
  const void* NlsInfo() override;
  // Translates platform text to LMBCS; 0 on success.
  NotesStatus TranslateToLmbcs(const void* nls, uint16_t controlFlags, const char* in,
                                       uint16_t inLength, char* out, uint16_t outLength,
                                       uint16_t* resultLength) override;
  void InternationalSettings(IntlFormat* out) override;
  NotesStatus TimeToText(const IntlFormat* intl, const TimeTextFormat* format, const TimeDate* time,
                                 char* out, uint16_t size, uint16_t* length) override;
  // <0, 0, >0 as a is before, equal to or after b.
  int TimeCompare(const TimeDate* a, const TimeDate* b) override;

  // ---- formulas and formats (a compiled formula is a memory block) ----
  NotesStatus FormulaCompile(const char* name, uint16_t nameLength, const char* text,
                                     uint16_t textLength, MemHandle* formula, uint16_t* formulaLength,
                                     FormulaError* error) override;
  NotesStatus FormulaAddSummaryItem(MemHandle formula, const char* name, uint16_t nameLength) override;
  // Merges a column formula into a selection formula.
  NotesStatus FormulaMerge(MemHandle from, MemHandle into) override;
  NotesStatus FormulaSize(MemHandle formula, uint16_t* size) override;
  // The on-disk length of a structure of an ODS type.
  uint16_t OdsLength(uint16_t odsType) override;
  // Writes the on-disk form of count structures at *dest and advances it.
  void OdsWrite(void** dest, uint16_t odsType, const void* structure, uint16_t count) override;

  // ---- DXL importer ----
  NotesStatus DXLCreateImporter(ImporterHandle* out) override;
  NotesStatus DXLSetImporterProperty(ImporterHandle importer, uint32_t property, int32_t value) override;
  // Property 11: the result log, as a memory block of text owned by the caller.
  NotesStatus DXLGetImporterProperty(ImporterHandle importer, uint32_t property, MemHandle* out) override;
  NotesStatus DXLImport(ImporterHandle importer, DxlReadCallback read, DbHandle db, void* context) override;
  bool DXLImporterLoggedError(ImporterHandle importer) override;
  NotesStatus DXLDeleteImporter(ImporterHandle importer) override;

 private:
  // DbOpen with or without a server's fixup states.
  NotesStatus OpenDatabaseHandle(const char* path, bool serverRules, bool reading, DbHandle* out);
  // RuntimeStart, making a missing data directory or refusing it.
  NotesStatus StartOn(bool makeDataDirectory);
  std::unique_ptr<EngineState> State_;
};
