// Shared types of the Notes platform: statuses, handles, note IDs, times and
// the few fixed structures that the program fills or reads byte by byte.
#pragma once

#include <cstdint>

// Every Notes call returns a 16-bit status; status & StatusCodeMask is the code
// and 0 is success. Bit 0x4000 marks an error reported by a remote server.
using NotesStatus = uint16_t;
constexpr NotesStatus StatusCodeMask = 0x3FFF;
constexpr NotesStatus StatusRemoteBit = 0x4000;
inline constexpr NotesStatus StatusCode(NotesStatus s) { return s & StatusCodeMask; }

// Handles are 32-bit and 0 is none.
using NotesHandle = uint32_t;
using DbHandle = NotesHandle;
using NoteHandle = NotesHandle;
using MemHandle = NotesHandle;        // memory blocks, ACLs, formulas, ID tables, summary buffers
using CollectionHandle = NotesHandle;
using ImporterHandle = NotesHandle;
using NoteId = uint32_t;

// A loaded library, as the Notes API's library load gives it: it points to a
// NotesLibrary (platform/NotesLibrary.h), whose functions SystemApi looks up by name.
using LibraryHandle = void*;

// Status codes the program compares with (always on the masked code).
namespace Err {
constexpr NotesStatus ObjectNotFound = 0x0103;     // 259: replica ID not resolved
constexpr NotesStatus FileExists = 0x0104;         // 260: the database file exists already
constexpr NotesStatus NoMoreIds = 0x023C;          // 572: an ID table of a class has no entry
constexpr NotesStatus NoteMissing = 0x0242;        // 578: no such note
constexpr NotesStatus CollectionMissing = 0x030B;  // 779: the collection must be created
constexpr NotesStatus NeedsFixup = 0x03B6;         // 950: the database is not yet available
constexpr NotesStatus NotFound = 0x0404;           // 1028: no such entry, key or function
constexpr NotesStatus AclEntryExists = 0x0423;     // 1059: an ACL entry of that name exists
constexpr NotesStatus FixupInProgress = 0x13F9;    // 5113: a fixup of the database is running
// Any operation: it ran out of memory, or an unexpected failure ended it
// (see platform/posix/NoThrowPlatform.h).
constexpr NotesStatus OutOfMemory = 0x0260;
constexpr NotesStatus UnexpectedFailure = 0x0261;
constexpr NotesStatus NoImportRecord = 0x027A;  // the note carries no record of a DXL import
}  // namespace Err

// Memory block type that the program allocates with.
constexpr uint16_t MemTypeProgram = 0x4000;

// What a design note records of the DXL import that brought it in.
constexpr int DigestTextLength = 64;  // a SHA-256 digest in hexadecimal digits
struct ImportRecord {
  char Digest[DigestTextLength + 1] = {};  // of the DXL, in lower-case digits
  bool Signed = false;  // the note was to be signed
  // Its items are the ones recorded, and when signed its signature verifies.
  bool Intact = false;
};

// The DXL importer's properties (NotesApi::DXLSetImporterProperty and
// DXLGetImporterProperty); engine/dxl/DxlImporter.h says what each takes.
namespace ImporterProperty {
constexpr uint32_t DesignElements = 2;    // a DesignImport value
constexpr uint32_t StopAtFirstError = 5;  // 1 or 0
constexpr uint32_t Documents = 6;         // 1: imported as new notes, 0: not imported
constexpr uint32_t Acls = 7;              // 0: not imported
constexpr uint32_t KeepUnids = 8;         // 1 or 0
constexpr uint32_t LogWarnings = 9;       // 1 or 0
constexpr uint32_t ResultLog = 11;        // read only: the last import's log
constexpr uint32_t InputDigest = 12;      // read only: the SHA-256 digest of the last import's input
}  // namespace ImporterProperty

// What the importer does with design elements (ImporterProperty::DesignElements).
namespace DesignImport {
constexpr int32_t None = 0;            // not imported
constexpr int32_t AsNew = 1;           // created as new notes
constexpr int32_t ReplaceByUnid = 6;   // a note of the same universal ID is replaced, others are created
}  // namespace DesignImport

// Special note IDs.
namespace SpecialNote {
constexpr NoteId About = 0xFFFF0002;
constexpr NoteId DefaultView = 0xFFFF0008;
constexpr NoteId Icon = 0xFFFF0010;
constexpr NoteId DesignCollection = 0xFFFF0020;
constexpr NoteId Using = 0xFFFF0100;
}  // namespace SpecialNote

// The text item of the icon note that marks a database whose creating run
// has not completed: a new database is born with it, and the title step of
// the run that created it removes it (docs/messages.md, KVR0151W).
constexpr const char* CreationIncompleteItem = "$CreationIncomplete";

// Note classes.
namespace NoteClass {
constexpr uint16_t Document = 0x0001;
constexpr uint16_t Info = 0x0002;        // the About document
constexpr uint16_t Form = 0x0004;
constexpr uint16_t View = 0x0008;
constexpr uint16_t Icon = 0x0010;
constexpr uint16_t Design = 0x0020;      // the design collection
constexpr uint16_t Acl = 0x0040;
constexpr uint16_t HelpIndex = 0x0080;
constexpr uint16_t Help = 0x0100;        // the Using document
constexpr uint16_t Filter = 0x0200;      // agents, script libraries, outlines
constexpr uint16_t Field = 0x0400;       // shared fields
constexpr uint16_t Replformula = 0x0800;
constexpr uint16_t Private = 0x1000;
constexpr uint16_t DefaultBit = 0x8000;  // with a class: the default note of that class
constexpr uint16_t All = 0x7FFF;
}  // namespace NoteClass

// Item data types the program writes or checks.
namespace ItemType {
constexpr uint16_t Number = 0x0300;
constexpr uint16_t Time = 0x0400;
constexpr uint16_t Text = 0x0500;
constexpr uint16_t TextList = 0x0501;
constexpr uint16_t NumberRange = 0x0301;
constexpr uint16_t TimeRange = 0x0401;
constexpr uint16_t Formula = 0x0600;
constexpr uint16_t ViewFormat = 0x0005;
constexpr uint16_t AssistantInfo = 0x1000;
constexpr uint16_t Object = 0x0800;      // an attached file ("$FILE")
constexpr uint16_t Raw = 0x0001;         // raw bytes (composite, bitmaps and the like)
}  // namespace ItemType

// Item flags.
constexpr uint16_t ItemFlagSign = 0x0001;
constexpr uint16_t ItemFlagSeal = 0x0002;
constexpr uint16_t ItemFlagSummary = 0x0004;
constexpr uint16_t ItemFlagReadWriters = 0x0020;  // an authors item
constexpr uint16_t ItemFlagNames = 0x0040;
constexpr uint16_t ItemFlagPlaceholder = 0x0100;
constexpr uint16_t ItemFlagProtected = 0x0200;
constexpr uint16_t ItemFlagReaders = 0x0400;

// Note header fields, for NotesApi::NoteGetInfo and NoteSetInfo.
enum class NoteField : uint16_t {
  Database = 0,      // DbHandle
  Id = 1,            // NoteId
  Originator = 2,    // OriginatorId
  Class = 3,         // uint16_t
  Modified = 4,      // TimeDate
};

// A date and time: two 32-bit words as the platform keeps them; word 0 is the
// time of day in hundredths of a second, word 1 the day (Julian day number)
// with the zone in its upper byte. Only the engine interprets them.
struct TimeDate {
  uint32_t Words[2];
};

// A universal ID: the File part and the Note part, each two words, low word first.
struct UniversalId {
  uint32_t File[2];
  uint32_t Note[2];
};

// The originator ID of a note: its universal ID and its sequence.
struct OriginatorId {
  UniversalId Unid;
  uint32_t Sequence;
  TimeDate SequenceTime;
};

// The version record of an open database: Field[n - 1] is field n.
struct VersionRecord {
  uint32_t Field[10];
};

// A reference to an item of an open note, or to the value of one.
struct BlockId {
  NoteHandle Note;
  uint32_t Item;     // 1-based; 0 is none
  bool operator==(const BlockId&) const = default;
};

// A position in a collection: the 1-based index of an entry in collection order.
struct CollectionPosition {
  uint32_t Index;
};

// Read callback of the DXL importer: fills at most length bytes of buffer from
// the context's input and returns how many it placed; 0 ends the input.
using DxlReadCallback = uint32_t (*)(unsigned char* buffer, uint32_t length, void* context);

// The 139-byte international settings record and the format selector for
// turning a TimeDate into text.
struct IntlFormat {
  unsigned char Bytes[139];
};
struct TimeTextFormat {
  uint8_t Date;
  uint8_t Time;
  uint8_t Zone;
  uint8_t Structure;
};

// Latency of a server as NotesApi::ServerLatency measures it.
struct ServerLatencyInfo {
  uint32_t ClientToServerMs;
  uint32_t ServerToClientMs;
  uint16_t Build;
};

// What a failed formula compile reports.
struct FormulaError {
  NotesStatus Code;
  uint16_t Line;
  uint16_t Column;
  uint16_t Offset;
  uint16_t Length;
};

// The view format structures, filled by the program and written in their
// on-disk form by NotesApi::OdsWrite. The ODS type numbers name them.
namespace OdsType {
constexpr uint16_t ViewTableFormat = 29;
constexpr uint16_t ViewColumnFormat = 30;
constexpr uint16_t ViewTableFormat2 = 43;
constexpr uint16_t ViewColumnFormat2 = 428;
constexpr uint16_t ViewTableFormat3 = 707;
}  // namespace OdsType

struct ViewTableFormat {
  uint8_t FormatVersion;
  uint8_t HeaderFlags;
  uint16_t ColumnCount;
  uint16_t ItemSequenceNumber;
  uint16_t ViewFlags;
  uint16_t ViewFlags2;
};

struct ViewColumnFormat {
  uint16_t Signature;
  uint16_t Flags1;
  uint16_t ItemNameSize;
  uint16_t TitleSize;
  uint16_t FormulaSize;
  uint16_t ConstantValueSize;
  uint16_t DisplayWidth;
  uint32_t Font;
  uint16_t Flags2;
  uint8_t NumberFormat[4];
  uint8_t TimeFormat[4];
  uint16_t FormatDataType;
  uint16_t ListSeparator;
};

struct ViewTableFormat2 {
  uint16_t Length;
  uint16_t BackgroundColor;
  uint16_t BorderColor;
  uint32_t TitleFont;
  uint32_t UnreadFont;
  uint32_t TotalsFont;
  uint16_t AutoUpdateSeconds;
  uint16_t AlternateBackgroundColor;
  uint16_t Signature;
  uint8_t Rest[14];
};

struct ViewColumnFormat2 {
  uint16_t Signature;
  uint32_t HeaderFont;
  uint8_t Bytes30[28];        // offsets 6 to 33
  uint16_t ColumnColorFlags;  // offset 34
  uint8_t Bytes36[4];         // offsets 36 to 39
  uint16_t HeaderFontColorFlags;  // offset 40
  uint8_t Bytes42[4];         // offsets 42 to 45
};

struct ViewTableFormat3 {
  uint16_t Length;
  uint8_t Rest[64];
};
