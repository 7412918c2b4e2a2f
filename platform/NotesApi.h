// The Notes platform as the program calls it. Every operation returns a
// NotesStatus (0 is success) unless said otherwise; outputs are written only
// on success. Texts are zero-terminated; an output buffer's size counts its
// terminator. engine/ implements it; tests/support wraps it to inject faults.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/NotesLibrary.h"
#include "platform/NotesTypes.h"
#include "platform/PlatformOperations.h"

// The operations, once: X(failure, result, name, parameters, arguments),
// each with its contract. failure tells wrappers how to fail the call
// without reaching the implementation (platform/PlatformOperations.h).
#define NOTES_API_OPERATIONS(X)                                                                                        \
  /* ---- runtime ---- */                                                                                              \
  /* Starts the runtime for this process with its argument vector. */                                                  \
  X(Status, NotesStatus, RuntimeStart, (int argc, char** argv), (argc, argv))                                          \
  /* Ends the runtime for this process; handles still open are reclaimed. */                                           \
  X(Void, void, RuntimeTerminate, (), ())                                                                              \
  /* Reads a setting of notes.ini into out; false when it is not there. */                                             \
  X(Value, bool, ReadSetting, (const char* name, char* out, size_t size), (name, out, size))                           \
  /* The current date and time. */                                                                                     \
  X(Void, void, CurrentTime, (TimeDate* out), (out))                                                                   \
  /* The wildcard time: "since" that, every note qualifies. */                                                         \
  X(Void, void, WildcardTime, (TimeDate* out), (out))                                                                  \
                                                                                                                       \
  /* ---- names ---- */                                                                                                \
  /* The canonical name of the user whose ID the runtime uses ("" when none). */                                       \
  X(Status, NotesStatus, UserName, (char* out, size_t size), (out, size))                                              \
  /* CN=Jane Doe/O=Acme -> Jane Doe/Acme; a flat name stays as it is. */                                               \
  X(Status, NotesStatus, AbbreviateName, (const char* name, char* out, size_t size, uint16_t* length), (name, out, size, length)) \
  /* Jane Doe/Acme -> CN=Jane Doe/O=Acme; a flat name stays as it is. */                                               \
  X(Status, NotesStatus, CanonicalizeName, (const char* name, char* out, size_t size, uint16_t* length), (name, out, size, length)) \
                                                                                                                       \
  /* ---- server ---- */                                                                                               \
  /* Writes a line to the console and console log of the server whose */                                               \
  /* identity the runtime has. */                                                                                      \
  X(Status, NotesStatus, ConsoleLine, (const char* text, int32_t statusNumber), (text, statusNumber))                  \
  /* Sends a console command to a server; reply is a memory block of text. */                                          \
  X(Status, NotesStatus, ConsoleCommand, (const char* server, const char* command, MemHandle* reply), (server, command, reply)) \
  /* Measures the latency to a server and reads its build number. */                                                   \
  X(Status, NotesStatus, ServerLatency, (const char* server, uint32_t timeoutMs, ServerLatencyInfo* out), (server, timeoutMs, out)) \
                                                                                                                       \
  /* ---- memory ---- */                                                                                               \
  X(Status, NotesStatus, MemAlloc, (uint16_t type, uint32_t size, MemHandle* out), (type, size, out))                  \
  /* Resizes keeping the handle; on failure the block is unchanged. */                                                 \
  X(Status, NotesStatus, MemRealloc, (MemHandle block, uint32_t size), (block, size))                                  \
  /* The block's bytes, or nullptr for a handle that is not a block. */                                                \
  X(Value, void*, MemLock, (MemHandle block), (block))                                                                 \
  X(Void, void, MemUnlock, (MemHandle block), (block))                                                                 \
  X(Value, uint32_t, MemSize, (MemHandle block), (block))                                                              \
  X(Status, NotesStatus, MemFree, (MemHandle block), (block))                                                          \
                                                                                                                       \
  /* ---- errors ---- */                                                                                               \
  /* The explanation of a code into out; returns its length, 0 when there is none. */                                  \
  X(Value, uint16_t, ErrorText, (NotesStatus code, char* out, size_t size), (code, out, size))                         \
                                                                                                                       \
  /* ---- databases ---- */                                                                                            \
  /* Creates a database file; fails with Err::FileExists when it exists. */                                            \
  X(Status, NotesStatus, DbCreate, (const char* path, uint16_t dbClass, bool force, uint16_t options, uint8_t encryption, int64_t maxSize), (path, dbClass, force, options, encryption, maxSize)) \
  /* Opens by a path relative to the data directory, or by a network path. */                                          \
  X(Status, NotesStatus, DbOpen, (const char* path, DbHandle* out), (path, out))                                       \
  X(Status, NotesStatus, DbClose, (DbHandle db), (db))                                                                 \
  /* "CN=Srv/O=Org" and "apps/x.nsf" -> "CN=Srv/O=Org!!apps/x.nsf". */                                                 \
  X(Status, NotesStatus, NetPathBuild, (const char* port, const char* server, const char* file, char* out, size_t size), (port, server, file, out, size)) \
  /* The inverse of NetPathBuild; a path without "!!" has an empty server. */                                          \
  X(Status, NotesStatus, NetPathSplit, (const char* path, char* server, size_t serverSize, char* file, size_t fileSize), (path, server, serverSize, file, fileSize)) \
  /* The network path of an open database (the file path alone when local). */                                         \
  X(Status, NotesStatus, DbPath, (DbHandle db, char* out, size_t size), (db, out, size))                               \
  /* The 128-byte information buffer; part 0 is the title. */                                                          \
  X(Status, NotesStatus, DbInfoGet, (DbHandle db, char info[128]), (db, info))                                         \
  X(Void, void, DbInfoModify, (char info[128], uint16_t part, const char* text), (info, part, text))                   \
  X(Status, NotesStatus, DbInfoSet, (DbHandle db, const char info[128]), (db, info))                                   \
  X(Status, NotesStatus, DbVersionRecord, (DbHandle db, VersionRecord* out), (db, out))                                \
  X(Status, NotesStatus, DbBuildNumber, (DbHandle db, uint16_t* build), (db, build))                                   \
  /* The directory of the program files, ending in a path separator. */                                                \
  X(Status, NotesStatus, ProgramDirectory, (char* out, size_t size), (out, size))                                      \
  /* Loads a library of the program files by path: out points to a */                                                  \
  /* NotesLibrary bound to this API's implementation, which stays valid until */                                       \
  /* LibraryUnload; its functions are looked up with SystemApi::FindFunction. */                                       \
  X(Status, NotesStatus, LibraryLoad, (const char* path, LibraryHandle* out), (path, out))                             \
  X(Void, void, LibraryUnload, (LibraryHandle library), (library))                                                     \
                                                                                                                       \
  /* ---- transactions (one at a time per database) ---- */                                                            \
  X(Status, NotesStatus, TransactionBegin, (DbHandle db), (db))                                                        \
  X(Status, NotesStatus, TransactionCommit, (DbHandle db), (db))                                                       \
  X(Status, NotesStatus, TransactionRollback, (DbHandle db), (db))                                                     \
                                                                                                                       \
  /* ---- ACL (the ACL is a memory block, freed with MemFree) ---- */                                                  \
  X(Status, NotesStatus, AclCreate, (MemHandle* acl), (acl))                                                           \
  /* Fails with Err::AclEntryExists for a name already there. */                                                       \
  X(Status, NotesStatus, AclAddEntry, (MemHandle acl, const char* name, uint16_t level, const uint8_t privileges[10], uint16_t flags), (acl, name, level, privileges, flags)) \
  /* A null name selects the default entry; a null new name keeps the name. */                                         \
  X(Status, NotesStatus, AclUpdateEntry, (MemHandle acl, const char* name, uint16_t updateFlags, const char* newName, uint16_t level, const uint8_t privileges[10], uint16_t flags), (acl, name, updateFlags, newName, level, privileges, flags)) \
  X(Status, NotesStatus, AclStore, (DbHandle db, MemHandle acl, uint32_t a, uint32_t b), (db, acl, a, b))              \
                                                                                                                       \
  /* ---- notes and items ---- */                                                                                      \
  X(Status, NotesStatus, NoteCreate, (DbHandle db, NoteHandle* out), (db, out))                                        \
  /* Opens by note ID, special note IDs included. */                                                                   \
  X(Status, NotesStatus, NoteOpen, (DbHandle db, NoteId id, uint16_t flags, NoteHandle* out), (db, id, flags, out))    \
  /* Header fields; out points to the field's type (see NoteField). */                                                 \
  X(Void, void, NoteGetInfo, (NoteHandle note, NoteField field, void* out), (note, field, out))                        \
  X(Void, void, NoteSetInfo, (NoteHandle note, NoteField field, const void* value), (note, field, value))              \
  X(Status, NotesStatus, NoteUpdate, (NoteHandle note, uint16_t flags), (note, flags))                                 \
  X(Status, NotesStatus, NoteClose, (NoteHandle note), (note))                                                         \
  X(Status, NotesStatus, NoteDelete, (DbHandle db, NoteId id, uint16_t flags), (db, id, flags))                        \
  /* Signs the note with the key of the runtime's user. */                                                             \
  X(Status, NotesStatus, NoteSign, (NoteHandle note), (note))                                                          \
  /* Records in items of the engine's own that the note came from a DXL whose */                                       \
  /* SHA-256 digest is digest (64 hexadecimal digits), whether it is to be */                                          \
  /* signed, and a hash of its items as they stand: the note's last change */                                          \
  /* before it is signed and saved. */                                                                                  \
  X(Status, NotesStatus, NoteRecordImport, (NoteHandle note, const char* digest, bool toBeSigned), (note, digest, toBeSigned)) \
  /* Reads that record and checks the note against it; Err::NoImportRecord */                                          \
  /* when the note carries none. */                                                                                     \
  X(Status, NotesStatus, NoteImportRecord, (NoteHandle note, ImportRecord* out), (note, out))                          \
  /* Replaces the text item; length 0xFFFF means the text is zero-terminated. */                                       \
  X(Status, NotesStatus, ItemSetText, (NoteHandle note, const char* name, const char* text, uint16_t length), (note, name, text, length)) \
  X(Status, NotesStatus, ItemAppend, (NoteHandle note, uint16_t itemFlags, const char* name, uint16_t type, const void* value, uint32_t length), (note, itemFlags, name, type, value, length)) \
  /* Fails when the note has no such item. */                                                                          \
  X(Status, NotesStatus, ItemDelete, (NoteHandle note, const char* name), (note, name))                                \
  /* Finds the first item of that name: the item, its type, and its value */                                           \
  /* (which BlockLock reaches, the type word first) with the value's length, */                                        \
  /* which counts the type word. */                                                                                    \
  X(Status, NotesStatus, ItemInfo, (NoteHandle note, const char* name, BlockId* item, uint16_t* type, BlockId* value, uint32_t* valueLength), (note, name, item, type, value, valueLength)) \
  /* A value's bytes in the open note, the 16-bit type word first; writes */                                           \
  /* through the pointer change the item and are saved by NoteUpdate. */                                               \
  X(Value, void*, BlockLock, (BlockId value), (value))                                                                 \
  X(Void, void, BlockUnlock, (BlockId value), (value))                                                                 \
  /* Copies an item, found by ItemInfo in any open note, into another note. */                                         \
  X(Status, NotesStatus, ItemCopy, (NoteHandle dest, BlockId item), (dest, item))                                      \
  /* Entry n of a text or text-list item into out; returns the entry's length, 0 when none. */                         \
  X(Value, uint16_t, ItemTextListEntry, (NoteHandle note, const char* name, uint16_t entry, char* out, size_t size), (note, name, entry, out, size)) \
                                                                                                                       \
  /* ---- design and views ---- */                                                                                     \
  /* The note ID of a special note, selected by its class (0x8020: the design collection). */                          \
  X(Status, NotesStatus, DbSpecialNoteId, (DbHandle db, uint16_t noteClass, NoteId* out), (db, noteClass, out))        \
  X(Status, NotesStatus, DesignFindNote, (DbHandle db, const char* name, uint16_t noteClass, NoteId* out), (db, name, noteClass, out)) \
  /* The IDs of the notes of a class modified since a time; an ID table is a memory block. */                          \
  X(Status, NotesStatus, IdTableOfClass, (DbHandle db, const TimeDate* since, uint16_t noteClass, MemHandle* table), (db, since, noteClass, table)) \
  /* Scans an ID table: first restarts; false when there is no further ID. */                                          \
  X(Value, bool, IdTableScan, (MemHandle table, bool first, NoteId* out), (table, first, out))                         \
  /* Opens the collection of a view (special note IDs included) of viewDb over dataDb. */                              \
  X(Status, NotesStatus, CollectionOpen, (DbHandle viewDb, DbHandle dataDb, NoteId view, uint16_t flags, CollectionHandle* out), (viewDb, dataDb, view, flags, out)) \
  X(Status, NotesStatus, CollectionUpdate, (CollectionHandle collection), (collection))                                \
  X(Status, NotesStatus, CollectionClose, (CollectionHandle collection), (collection))                                 \
  /* A memory block whose first 32-bit value is the number of documents. */                                            \
  X(Status, NotesStatus, CollectionStatistics, (CollectionHandle collection, MemHandle* out), (collection, out))       \
  /* Entries whose first sort key matches name (flags: exact or partial, */                                            \
  /* case); Err::NotFound when none does. */                                                                           \
  X(Status, NotesStatus, CollectionFindByName, (CollectionHandle collection, const char* name, uint16_t flags, CollectionPosition* position, uint32_t* matches), (collection, name, flags, position, matches)) \
  /* The first entry whose key equals the text key. */                                                                 \
  X(Status, NotesStatus, CollectionFindByKey, (CollectionHandle collection, const char* key, uint16_t flags, CollectionPosition* position, uint32_t* matches), (collection, key, flags, position, matches)) \
  /* Skips, then returns up to returnCount entries as a memory block whose */                                          \
  /* layout returnMask selects (0x0001 note ID, 0x0004 note class: packed 4 + 2 */                                     \
  /* bytes each; 0x8000 summary buffer); position moves to the last entry returned. */                                 \
  X(Status, NotesStatus, CollectionRead, (CollectionHandle collection, CollectionPosition* position, uint16_t skipNavigator, uint32_t skipCount, uint16_t returnNavigator, uint32_t returnCount, uint32_t returnMask, MemHandle* buffer, uint32_t* bufferLength, uint32_t* entriesReturned), (collection, position, skipNavigator, skipCount, returnNavigator, returnCount, returnMask, buffer, bufferLength, entriesReturned)) \
                                                                                                                       \
  /* ---- summary buffers ---- */                                                                                      \
  /* A summary buffer: uint16 total length, uint16 item count, then per item */                                        \
  /* uint16 name length and uint16 value length, then every name and value */                                          \
  /* (each value its 16-bit type first). Finds an item's type and value. */                                            \
  X(Value, bool, SummaryLocate, (const void* summary, const char* name, uint16_t* type, const void** value, uint16_t* valueLength), (summary, name, type, value, valueLength)) \
                                                                                                                       \
  /* ---- text and time ---- */                                                                                        \
  /* The character set information of the platform, or nullptr. */                                                     \
  X(Value, const void*, NlsInfo, (), ())                                                                               \
  /* Translates platform text to LMBCS; 0 on success. */                                                               \
  X(Status, NotesStatus, TranslateToLmbcs, (const void* nls, uint16_t controlFlags, const char* in, uint16_t inLength, char* out, uint16_t outLength, uint16_t* resultLength), (nls, controlFlags, in, inLength, out, outLength, resultLength)) \
  X(Void, void, InternationalSettings, (IntlFormat* out), (out))                                                       \
  X(Status, NotesStatus, TimeToText, (const IntlFormat* intl, const TimeTextFormat* format, const TimeDate* time, char* out, uint16_t size, uint16_t* length), (intl, format, time, out, size, length)) \
  /* <0, 0, >0 as a is before, equal to or after b. */                                                                 \
  X(Value, int, TimeCompare, (const TimeDate* a, const TimeDate* b), (a, b))                                           \
                                                                                                                       \
  /* ---- formulas and formats (a compiled formula is a memory block) ---- */                                          \
  X(Status, NotesStatus, FormulaCompile, (const char* name, uint16_t nameLength, const char* text, uint16_t textLength, MemHandle* formula, uint16_t* formulaLength, FormulaError* error), (name, nameLength, text, textLength, formula, formulaLength, error)) \
  X(Status, NotesStatus, FormulaAddSummaryItem, (MemHandle formula, const char* name, uint16_t nameLength), (formula, name, nameLength)) \
  /* Merges a column formula into a selection formula. */                                                              \
  X(Status, NotesStatus, FormulaMerge, (MemHandle from, MemHandle into), (from, into))                                 \
  X(Status, NotesStatus, FormulaSize, (MemHandle formula, uint16_t* size), (formula, size))                            \
  /* The on-disk length of a structure of an ODS type. */                                                              \
  X(Value, uint16_t, OdsLength, (uint16_t odsType), (odsType))                                                         \
  /* Writes the on-disk form of count structures at *dest and advances it. */                                          \
  X(Void, void, OdsWrite, (void** dest, uint16_t odsType, const void* structure, uint16_t count), (dest, odsType, structure, count)) \
                                                                                                                       \
  /* ---- DXL importer ---- */                                                                                         \
  X(Status, NotesStatus, DXLCreateImporter, (ImporterHandle* out), (out))                                              \
  X(Status, NotesStatus, DXLSetImporterProperty, (ImporterHandle importer, uint32_t property, int32_t value), (importer, property, value)) \
  /* Property 11: the result log, as a memory block of text owned by the caller. */                                    \
  X(Status, NotesStatus, DXLGetImporterProperty, (ImporterHandle importer, uint32_t property, MemHandle* out), (importer, property, out)) \
  X(Status, NotesStatus, DXLImport, (ImporterHandle importer, DxlReadCallback read, DbHandle db, void* context), (importer, read, db, context)) \
  X(Value, bool, DXLImporterLoggedError, (ImporterHandle importer), (importer))                                        \
  X(Status, NotesStatus, DXLDeleteImporter, (ImporterHandle importer), (importer))

class NotesApi {
 public:
  virtual ~NotesApi() = default;
  NOTES_API_OPERATIONS(PLATFORM_PURE)
};
