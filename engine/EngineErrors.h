// The engine's own status codes, besides the ones the program compares with
// (platform/NotesTypes.h Err). Every code the engine returns has a text in
// the table of EngineErrors.cpp, which Engine::ErrorText reads.
#pragma once

#include <cstddef>

#include "platform/NotesTypes.h"

namespace EngineErr {
constexpr NotesStatus NotStarted = 0x0105;        // the runtime has not been started
constexpr NotesStatus NoMemory = 0x0106;          // a block of that size cannot be had
constexpr NotesStatus InvalidHandle = 0x0107;     // not a handle of the right kind
constexpr NotesStatus InvalidArgument = 0x0108;   // a required argument is missing or malformed
constexpr NotesStatus BufferTooSmall = 0x0109;    // the output does not fit the caller's buffer
constexpr NotesStatus FileMissing = 0x0203;       // no database file at that path
constexpr NotesStatus PathRefused = 0x0205;       // absolute, or outside the data directory
constexpr NotesStatus Corrupt = 0x0206;           // not a readable database of this engine
constexpr NotesStatus StoreIo = 0x0207;           // the database file cannot be read or written
constexpr NotesStatus DuplicateUnid = 0x0208;     // another note has that universal ID
constexpr NotesStatus NoteIdTaken = 0x020A;       // the note ID now names another note
constexpr NotesStatus NoteIdsUsedUp = 0x0209;     // the database has given every note ID there is
constexpr NotesStatus ItemMissing = 0x0222;       // the note has no such item
constexpr NotesStatus TransactionOpen = 0x0250;   // a transaction is open already
constexpr NotesStatus NoTransaction = 0x0251;     // no transaction is open
constexpr NotesStatus DirectoryFailed = 0x0252;   // the data directory cannot be made or read
constexpr NotesStatus NoServerIdentity = 0x0253;  // the runtime runs without a server's identity
constexpr NotesStatus PartialNote = 0x0254;       // opened without its great values, so it cannot be saved
constexpr NotesStatus DiskFull = 0x0255;         // the disk holding the database is full
constexpr NotesStatus ReadOnly = 0x0256;         // the database file or its file system is read-only
constexpr NotesStatus InUse = 0x0257;            // another process holds the database (locked, busy, or a run)
constexpr NotesStatus CannotOpen = 0x0258;       // the file, its log or a temporary file cannot be opened
constexpr NotesStatus AccessDenied = 0x0259;     // the system denies access to the file
constexpr NotesStatus TooBig = 0x025A;           // a value too large for the database
constexpr NotesStatus Refused = 0x025B;          // a change that breaks a rule of the database's tables
constexpr NotesStatus StoreFault = 0x025C;       // any other failure of the database engine
// A database file whose schema is not the one this engine writes, by the
// kind of object that differs (store/SchemaCheck.h).
constexpr NotesStatus ForeignTrigger = 0x026C;    // a trigger this engine does not write
constexpr NotesStatus ForeignView = 0x026D;       // a view
constexpr NotesStatus ForeignTable = 0x026E;      // a table
constexpr NotesStatus ForeignIndex = 0x026F;      // an index
constexpr NotesStatus EarlierLayout = 0x027B;     // a file of layout 1, which tesseldb upgrade converts
constexpr NotesStatus IniUnreadable = 0x0270;     // notes.ini exists but cannot be read
constexpr NotesStatus NoDataDirectory = 0x0271;   // the data directory does not exist (and is not to be made)
constexpr NotesStatus KeyBound = 0x0272;          // the user's ID is recorded for another name
constexpr NotesStatus ConsoleLog = 0x0273;        // console.log cannot be opened or written
constexpr NotesStatus ServerUnreachable = 0x0A05; // the server is not registered or cannot be reached
constexpr NotesStatus LibraryMissing = 0x0410;    // no such library among the program files
}  // namespace EngineErr

// The text of a code (masked), or nullptr when the engine has none.
const char* EngineErrorText(NotesStatus code);
