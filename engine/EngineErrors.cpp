/*
 * Turns status codes into English text. EngineErrorText masks the code and searches a constant
 * table from the top, then leaves codes without a row to the formula errors. Engine::ErrorText
 * puts the result into a caller's buffer, cut to fit and always terminated. Nothing here changes
 * at run time, so the lookups share no mutable state and need no order of calls. A new status code
 * needs a row in the table, or a formula text, to be reported in words.
 */
#include "engine/EngineErrors.h"

#include <cstdio>
#include <cstring>

#include "engine/Engine.h"
#include "engine/dxl/DxlStatus.h"
#include "engine/sign/SignStatus.h"
#include "engine/formula/FormulaErrors.h"

namespace {

// One row of the table. The rows need no particular order, since the search goes through them one
// by one.
struct ErrorRow {
  // Compared with the masked code, so a row has to hold the value just as StatusCode returns it.
  NotesStatus Code;
  // Points to a string literal, which lives as long as the program, so EngineErrorText can hand it
  // out without a copy and the caller must not free it.
  const char* Text;
};

// Every code the engine returns.
constexpr ErrorRow ErrorTable[] = {
    {Err::ObjectNotFound, "The object was not found"},
    {EngineErr::NotStarted, "The runtime has not been started"},
    {EngineErr::NoMemory, "Insufficient memory for a block of that size"},
    {Err::OutOfMemory, "Not enough memory is available to complete the operation"},
    {Err::UnexpectedFailure, "An unexpected failure ended the operation"},
    {EngineErr::InvalidHandle, "Invalid handle"},
    {EngineErr::InvalidArgument, "Invalid argument"},
    {EngineErr::BufferTooSmall, "The result does not fit the buffer given"},
    {Err::FileExists, "The database file already exists"},
    {EngineErr::FileMissing, "The database file does not exist"},
    {EngineErr::PathRefused, "The path is absolute or leaves the data directory"},
    {EngineErr::Corrupt, "The database file is damaged or not a database"},
    {EngineErr::StoreIo, "The database file cannot be read or written"},
    {EngineErr::DuplicateUnid, "Another note already has this universal ID"},
    {EngineErr::NoteIdTaken, "The note ID now belongs to another note"},
    {EngineErr::NoteIdsUsedUp, "The database has given every note ID there is"},
    {EngineErr::ItemMissing, "The note has no item of that name"},
    {Err::NoMoreIds, "No more IDs in the table"},
    {Err::NoteMissing, "The note does not exist"},
    {EngineErr::TransactionOpen, "A transaction is already open on this database"},
    {EngineErr::NoTransaction, "No transaction is open on this database"},
    {EngineErr::DirectoryFailed, "The data directory cannot be created or read"},
    {EngineErr::NoServerIdentity, "The runtime does not run with a server's identity"},
    {EngineErr::PartialNote, "The note was opened with its summary only and cannot be saved"},
    {EngineErr::DiskFull, "The disk that holds the database file is full"},
    {EngineErr::ReadOnly, "The database file or its file system is read-only"},
    {EngineErr::InUse, "The database is in use by another process"},
    {EngineErr::CannotOpen, "The database file, its log or a temporary file cannot be opened"},
    {EngineErr::AccessDenied, "The system denies access to the database file"},
    {EngineErr::TooBig, "The value is too large for the database"},
    {EngineErr::Refused, "The change breaks a rule of the database's tables"},
    {EngineErr::StoreFault, "The database engine failed the operation"},
    {EngineErr::ForeignTrigger, "The database file holds a trigger that this engine does not write"},
    {EngineErr::ForeignView, "The database file holds a view that this engine does not write"},
    {EngineErr::ForeignTable, "The database file holds a table that this engine does not write"},
    {EngineErr::ForeignIndex, "The database file holds an index that this engine does not write"},
    {EngineErr::EarlierLayout,
     "The database file is of layout 1, made by an earlier version, which this engine does not read until tesseldb "
     "upgrade converts it"},
    {EngineErr::IniUnreadable, "The settings file notes.ini of the data directory cannot be read"},
    {EngineErr::NoDataDirectory, "The data directory does not exist"},
    {EngineErr::KeyBound, "The user's ID is recorded for another name"},
    {EngineErr::ConsoleLog, "The console log console.log cannot be opened or written"},
    {Err::CollectionMissing, "The collection does not exist and must be created"},
    {Err::NeedsFixup, "The database is not available until it has been fixed up"},
    {Err::NotFound, "Entry not found"},
    {Err::NoImportRecord, "The note carries no record of the DXL import that brought it in"},
    {EngineErr::LibraryMissing, "The library is not among the program files"},
    {Err::AclEntryExists, "An entry of that name already exists in the ACL"},
    {EngineErr::ServerUnreachable, "The server is not registered or cannot be reached"},
    {Err::FixupInProgress, "A fixup of the database is in progress"},
    {DxlErr::Property, "The DXL importer has no such property, or it does not take that value"},
    {DxlErr::Unreadable, "The DXL input is not a readable XML document"},
    {SignErr::NoUser, "The runtime runs for no named user, so the note cannot be signed"},
    {SignErr::NoKey, "The user's ID (user.id in the data directory) is missing or unreadable"},
    {SignErr::Crypto, "The signing key could not be made or used"},
    {SignErr::KeyStore, "The key files of the data directory cannot be written"},
};

}  // namespace

// The first row with the masked code wins, so a second row for the same code would never be seen.
// The result can be nullptr, when the formula errors have no text either, and callers have to
// check for that.
const char* EngineErrorText(NotesStatus code) {
  NotesStatus masked = StatusCode(code);
  for (const ErrorRow& row : ErrorTable)
    if (row.Code == masked) return row.Text;
  return FormulaErrorText(masked);
}

// Returns the number of characters written, without the terminating zero. A code without a text
// gives 0 and an empty string, and a missing or zero-sized buffer gives 0 with nothing written.
uint16_t Engine::ErrorText(NotesStatus code, char* out, size_t size) {
  if (out == nullptr || size == 0) return 0;
  // Set before the lookup, so the early returns below leave a valid empty string and not the
  // buffer's old content.
  out[0] = '\0';
  const char* text = EngineErrorText(code);
  if (text == nullptr) return 0;
  int n = snprintf(out, size, "%s", text);
  if (n < 0) return 0;
  // snprintf returns the full length of the text even when it had to cut it. "Invalid handle" in a
  // buffer of 8 makes n 14, but only "Invalid" and the zero fit, so the result is 7.
  size_t written = static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
  return static_cast<uint16_t>(written);
}
