// The Notes platform as the program calls it. Every operation returns a
// NotesStatus (0 is success) unless said otherwise; outputs are written only
// on success. Texts are zero-terminated; an output buffer's size counts its
// terminator. engine/ implements it; tests/support wraps it to inject faults.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/NotesLibrary.h"
#include "platform/NotesTypes.h"

class NotesApi {
 public:
  virtual ~NotesApi() = default;

  // ---- runtime ----
  // Starts the runtime for this process with its argument vector.
  virtual NotesStatus RuntimeStart(int argc, char** argv) = 0;
  // Ends the runtime for this process; handles still open are reclaimed.
  virtual void RuntimeTerminate() = 0;
  // Reads a setting of notes.ini into out; false when it is not there.
  virtual bool ReadSetting(const char* name, char* out, size_t size) = 0;
  // The current date and time.
  virtual void CurrentTime(TimeDate* out) = 0;
  // The wildcard time: "since" that, every note qualifies.
  virtual void WildcardTime(TimeDate* out) = 0;

  // ---- names ----
  // The canonical name of the user whose ID the runtime uses ("" when none).
  virtual NotesStatus UserName(char* out, size_t size) = 0;
  // CN=Jane Doe/O=Acme -> Jane Doe/Acme; a flat name stays as it is.
  virtual NotesStatus AbbreviateName(const char* name, char* out, size_t size, uint16_t* length) = 0;
  // Jane Doe/Acme -> CN=Jane Doe/O=Acme; a flat name stays as it is.
  virtual NotesStatus CanonicalizeName(const char* name, char* out, size_t size, uint16_t* length) = 0;

  // ---- server ----
  // Writes a line to the console and console log of the server whose
  // identity the runtime has.
  virtual NotesStatus ConsoleLine(const char* text, int32_t statusNumber) = 0;
  // Sends a console command to a server; reply is a memory block of text.
  virtual NotesStatus ConsoleCommand(const char* server, const char* command, MemHandle* reply) = 0;
  // Measures the latency to a server and reads its build number.
  virtual NotesStatus ServerLatency(const char* server, uint32_t timeoutMs, ServerLatencyInfo* out) = 0;

  // ---- memory ----
  virtual NotesStatus MemAlloc(uint16_t type, uint32_t size, MemHandle* out) = 0;
  // Resizes keeping the handle; on failure the block is unchanged.
  virtual NotesStatus MemRealloc(MemHandle block, uint32_t size) = 0;
  // The block's bytes, or nullptr for a handle that is not a block.
  virtual void* MemLock(MemHandle block) = 0;
  virtual void MemUnlock(MemHandle block) = 0;
  virtual uint32_t MemSize(MemHandle block) = 0;
  virtual NotesStatus MemFree(MemHandle block) = 0;

  // ---- errors ----
  // The explanation of a code into out; returns its length, 0 when there is none.
  virtual uint16_t ErrorText(NotesStatus code, char* out, size_t size) = 0;

  // ---- databases ----
  // Creates a database file; fails with Err::FileExists when it exists.
  virtual NotesStatus DbCreate(const char* path, uint16_t dbClass, bool force, uint16_t options,
                               uint8_t encryption, int64_t maxSize) = 0;
  // Opens by a path relative to the data directory, or by a network path.
  virtual NotesStatus DbOpen(const char* path, DbHandle* out) = 0;
  virtual NotesStatus DbClose(DbHandle db) = 0;
  // "CN=Srv/O=Org" and "apps/x.nsf" -> "CN=Srv/O=Org!!apps/x.nsf".
  virtual NotesStatus NetPathBuild(const char* port, const char* server, const char* file, char* out,
                                   size_t size) = 0;
  // The inverse of NetPathBuild; a path without "!!" has an empty server.
  virtual NotesStatus NetPathSplit(const char* path, char* server, size_t serverSize, char* file,
                                   size_t fileSize) = 0;
  // The network path of an open database (the file path alone when local).
  virtual NotesStatus DbPath(DbHandle db, char* out, size_t size) = 0;
  // The 128-byte information buffer; part 0 is the title.
  virtual NotesStatus DbInfoGet(DbHandle db, char info[128]) = 0;
  virtual void DbInfoModify(char info[128], uint16_t part, const char* text) = 0;
  virtual NotesStatus DbInfoSet(DbHandle db, const char info[128]) = 0;
  virtual NotesStatus DbVersionRecord(DbHandle db, VersionRecord* out) = 0;
  virtual NotesStatus DbBuildNumber(DbHandle db, uint16_t* build) = 0;
  // The directory of the program files, ending in a path separator.
  virtual NotesStatus ProgramDirectory(char* out, size_t size) = 0;
  // Loads a library of the program files by path: out points to a
  // NotesLibrary bound to this API's implementation, which stays valid until
  // LibraryUnload; its functions are looked up with SystemApi::FindFunction.
  virtual NotesStatus LibraryLoad(const char* path, LibraryHandle* out) = 0;
  virtual void LibraryUnload(LibraryHandle library) = 0;

  // ---- transactions (one at a time per database) ----
  virtual NotesStatus TransactionBegin(DbHandle db) = 0;
  virtual NotesStatus TransactionCommit(DbHandle db) = 0;
  virtual NotesStatus TransactionRollback(DbHandle db) = 0;

  // ---- ACL (the ACL is a memory block, freed with MemFree) ----
  virtual NotesStatus AclCreate(MemHandle* acl) = 0;
  // Fails with Err::AclEntryExists for a name already there.
  virtual NotesStatus AclAddEntry(MemHandle acl, const char* name, uint16_t level,
                                  const uint8_t privileges[10], uint16_t flags) = 0;
  // A null name selects the default entry; a null new name keeps the name.
  virtual NotesStatus AclUpdateEntry(MemHandle acl, const char* name, uint16_t updateFlags,
                                     const char* newName, uint16_t level, const uint8_t privileges[10],
                                     uint16_t flags) = 0;
  virtual NotesStatus AclStore(DbHandle db, MemHandle acl, uint32_t a, uint32_t b) = 0;

  // ---- notes and items ----
  virtual NotesStatus NoteCreate(DbHandle db, NoteHandle* out) = 0;
  // Opens by note ID, special note IDs included.
  virtual NotesStatus NoteOpen(DbHandle db, NoteId id, uint16_t flags, NoteHandle* out) = 0;
  // Header fields; out points to the field's type (see NoteField).
  virtual void NoteGetInfo(NoteHandle note, NoteField field, void* out) = 0;
  virtual void NoteSetInfo(NoteHandle note, NoteField field, const void* value) = 0;
  virtual NotesStatus NoteUpdate(NoteHandle note, uint16_t flags) = 0;
  virtual NotesStatus NoteClose(NoteHandle note) = 0;
  virtual NotesStatus NoteDelete(DbHandle db, NoteId id, uint16_t flags) = 0;
  // Signs the note with the key of the runtime's user.
  virtual NotesStatus NoteSign(NoteHandle note) = 0;
  // Replaces the text item; length 0xFFFF means the text is zero-terminated.
  virtual NotesStatus ItemSetText(NoteHandle note, const char* name, const char* text, uint16_t length) = 0;
  virtual NotesStatus ItemAppend(NoteHandle note, uint16_t itemFlags, const char* name, uint16_t type,
                                 const void* value, uint32_t length) = 0;
  // Fails when the note has no such item.
  virtual NotesStatus ItemDelete(NoteHandle note, const char* name) = 0;
  // Finds the first item of that name: the item, its type, and its value
  // (which BlockLock reaches, the type word first) with the value's length,
  // which counts the type word.
  virtual NotesStatus ItemInfo(NoteHandle note, const char* name, BlockId* item, uint16_t* type,
                               BlockId* value, uint32_t* valueLength) = 0;
  // A value's bytes in the open note, the 16-bit type word first; writes
  // through the pointer change the item and are saved by NoteUpdate.
  virtual void* BlockLock(BlockId value) = 0;
  virtual void BlockUnlock(BlockId value) = 0;
  // Copies an item, found by ItemInfo in any open note, into another note.
  virtual NotesStatus ItemCopy(NoteHandle dest, BlockId item) = 0;
  // Entry n of a text or text-list item into out; returns the entry's length, 0 when none.
  virtual uint16_t ItemTextListEntry(NoteHandle note, const char* name, uint16_t entry, char* out,
                                     size_t size) = 0;

  // ---- design and views ----
  // The note ID of a special note, selected by its class (0x8020: the design collection).
  virtual NotesStatus DbSpecialNoteId(DbHandle db, uint16_t noteClass, NoteId* out) = 0;
  virtual NotesStatus DesignFindNote(DbHandle db, const char* name, uint16_t noteClass, NoteId* out) = 0;
  // The IDs of the notes of a class modified since a time; an ID table is a memory block.
  virtual NotesStatus IdTableOfClass(DbHandle db, const TimeDate* since, uint16_t noteClass,
                                     MemHandle* table) = 0;
  // Scans an ID table: first restarts; false when there is no further ID.
  virtual bool IdTableScan(MemHandle table, bool first, NoteId* out) = 0;
  // Opens the collection of a view (special note IDs included) of viewDb over dataDb.
  virtual NotesStatus CollectionOpen(DbHandle viewDb, DbHandle dataDb, NoteId view, uint16_t flags,
                                     CollectionHandle* out) = 0;
  virtual NotesStatus CollectionUpdate(CollectionHandle collection) = 0;
  virtual NotesStatus CollectionClose(CollectionHandle collection) = 0;
  // A memory block whose first 32-bit value is the number of documents.
  virtual NotesStatus CollectionStatistics(CollectionHandle collection, MemHandle* out) = 0;
  // Entries whose first sort key matches name (flags: exact or partial,
  // case); Err::NotFound when none does.
  virtual NotesStatus CollectionFindByName(CollectionHandle collection, const char* name, uint16_t flags,
                                           CollectionPosition* position, uint32_t* matches) = 0;
  // The first entry whose key equals the text key.
  virtual NotesStatus CollectionFindByKey(CollectionHandle collection, const char* key, uint16_t flags,
                                          CollectionPosition* position, uint32_t* matches) = 0;
  // Skips, then returns up to returnCount entries as a memory block whose
  // layout returnMask selects (0x0001 note ID, 0x0004 note class: packed 4 + 2
  // bytes each; 0x8000 summary buffer); position moves to the last entry returned.
  virtual NotesStatus CollectionRead(CollectionHandle collection, CollectionPosition* position,
                                     uint16_t skipNavigator, uint32_t skipCount, uint16_t returnNavigator,
                                     uint32_t returnCount, uint32_t returnMask, MemHandle* buffer,
                                     uint32_t* bufferLength, uint32_t* entriesReturned) = 0;

  // ---- summary buffers ----
  // A summary buffer: uint16 total length, uint16 item count, then per item
  // uint16 name length and uint16 value length, then every name and value
  // (each value its 16-bit type first). Finds an item's type and value.
  virtual bool SummaryLocate(const void* summary, const char* name, uint16_t* type, const void** value,
                             uint16_t* valueLength) = 0;

  // ---- text and time ----
  // The character set information of the platform, or nullptr.
  virtual const void* NlsInfo() = 0;
  // Translates platform text to LMBCS; 0 on success.
  virtual NotesStatus TranslateToLmbcs(const void* nls, uint16_t controlFlags, const char* in,
                                       uint16_t inLength, char* out, uint16_t outLength,
                                       uint16_t* resultLength) = 0;
  virtual void InternationalSettings(IntlFormat* out) = 0;
  virtual NotesStatus TimeToText(const IntlFormat* intl, const TimeTextFormat* format, const TimeDate* time,
                                 char* out, uint16_t size, uint16_t* length) = 0;
  // <0, 0, >0 as a is before, equal to or after b.
  virtual int TimeCompare(const TimeDate* a, const TimeDate* b) = 0;

  // ---- formulas and formats (a compiled formula is a memory block) ----
  virtual NotesStatus FormulaCompile(const char* name, uint16_t nameLength, const char* text,
                                     uint16_t textLength, MemHandle* formula, uint16_t* formulaLength,
                                     FormulaError* error) = 0;
  virtual NotesStatus FormulaAddSummaryItem(MemHandle formula, const char* name, uint16_t nameLength) = 0;
  // Merges a column formula into a selection formula.
  virtual NotesStatus FormulaMerge(MemHandle from, MemHandle into) = 0;
  virtual NotesStatus FormulaSize(MemHandle formula, uint16_t* size) = 0;
  // The on-disk length of a structure of an ODS type.
  virtual uint16_t OdsLength(uint16_t odsType) = 0;
  // Writes the on-disk form of count structures at *dest and advances it.
  virtual void OdsWrite(void** dest, uint16_t odsType, const void* structure, uint16_t count) = 0;

  // ---- DXL importer ----
  virtual NotesStatus DXLCreateImporter(ImporterHandle* out) = 0;
  virtual NotesStatus DXLSetImporterProperty(ImporterHandle importer, uint32_t property, int32_t value) = 0;
  // Property 11: the result log, as a memory block of text owned by the caller.
  virtual NotesStatus DXLGetImporterProperty(ImporterHandle importer, uint32_t property, MemHandle* out) = 0;
  virtual NotesStatus DXLImport(ImporterHandle importer, DxlReadCallback read, DbHandle db, void* context) = 0;
  virtual bool DXLImporterLoggedError(ImporterHandle importer) = 0;
  virtual NotesStatus DXLDeleteImporter(ImporterHandle importer) = 0;
};
