// The DXL importer: reads a document through a read callback and stores the
// notes it describes in a database, all of them or none.
//
// The DXL accepted (docs/dxl.md describes it for those who publish designs).
// Elements are known by their local names, whatever their namespace. The
// root is one note element or a <database> holding any number of them
// (other children of <database> are skipped with a warning).
//
//   element                note class   "$Flags"   notes
//   form                   0x0004       ""
//   subform                0x0004       "U"
//   sharedactions          0x0004       "y"
//   page                   0x0004       "W"
//   frameset               0x0004       "#"
//   imageresource          0x0004       "i"
//   view                   0x0008       ""
//   folder                 0x0008       "F"
//   sharedcolumn           0x0008       "^"
//   agent                  0x0200       "f"        "$AssistInfo" from <schedule>
//   scriptlibrary          0x0200       "s"
//   outline                0x0200       "m"
//   sharedfield            0x0400       ""
//   helpaboutdocument      0x0002       -          becomes the About document (0xFFFF0002)
//   helpusingdocument      0x0100       -          becomes the Using document (0xFFFF0100)
//   document               0x0001       -          imported only with property 6 at 1
//   note class='C'         the raw note shape, by the vocabulary's class words
//                          and the shorter spellings (DxlElements.cpp); acl and
//                          designcollection notes are not imported (a warning)
//
// A note element's attributes name="N" and alias="A" give the summary text
// item "$TITLE" = "N|A" (just "N" without an alias). A <note class='icon'>
// is a note of its own: the database's icon note is left alone. (The icon
// of a design is published as a note titled "KV-Dummy-Carrier" holding an
// "IconBitmap" item, which the program moves into the icon note.)
//
// Children of a note element:
//   <noteinfo unid='32 hex digits'>  the note's universal ID; other
//                                    attributes and its content are ignored
//   <item name='X' summary= sign= seal= sealed= names= readers= authors=
//         protected= placeholder=>   item flags, each when 'true'
//     with one value:
//       <text>  text (0x0500); <break/> a line end, <nonxmlchar value='N'/>
//               the character of decimal code N
//       <textlist> of <text>                                  (0x0501)
//       <number>  8-byte double (0x0300)
//       <numberlist> of <number> and <numberpair>             (0x0301)
//       <datetime>20261218T093740,00+01</datetime>  TimeDate (0x0400), in
//                 UTC: YYYYMMDDTHHMMSS, optional ",hh" hundredths and zone
//                 (Z, +HH, -HH, +HHMM, -HHMM; none is UTC); dst is not read
//       <datetimelist> of <datetime> and <datetimepair>       (0x0401)
//       <rawitemdata type='1000'>base64</rawitemdata>  the value's bytes
//                 (without the type word) of the hexadecimal type given
//       <formula compiled='true'>base64</formula>  formula (0x0600), the bytes
//       <formula>source</formula>  formula: the engine's compilation with the
//                 source kept (DxlFormulas.h)
//       <object><file ...>  an attached file (0x0800, DxlObjects.h)
//       anything else, an <object> that is no plain file, and a date or a
//       time alone: the value's DXL text, kept as a text item (a warning)
//     no value at all: an empty text item.
//     Lists are 65535 entries and 65535 ranges at most; number and time
//     lists are stored as uint16 count, uint16 ranges, the entries, then
//     the ranges' pairs.
//   <schedule trigger='N' search='N' intervaltype='N' interval='N'
//             first='N' second='N'/>   (agents) the fields of "$AssistInfo",
//                                    see DxlSchedule.h; missing ones are 0
//   any other element: its DXL text, kept as a text item "$DXL_<local name>"
//                      (a warning)
// Items of the document replace those made from the attributes ($TITLE,
// $Flags, $AssistInfo) when they have the same name.
//
// Refused: a document type declaration with an internal subset (in UTF-8
// before the parser sees it, so that no entity is ever declared; in UTF-16
// or UCS-4 by the parser when its subset declares anything), a start tag
// with more than 256 attributes or more than 16 namespace declarations
// (before the parser reads it), entity references, elements nested deeper
// than 128 levels, a text or kept value larger than 16 MB (libxml2's own
// limits stay on, nothing is fetched over the network, no DTD is loaded).
//
// Properties (DXLSetImporterProperty; the values at creation in brackets):
//   2  design elements: 0 not imported, 1 created as new notes (a universal
//      ID already in the database gives way to a new one), 6 a note with
//      the same universal ID is replaced, others are created  [6]
//   5  1: the import stops at the first error; 0: it goes on to report
//      every error (nothing is stored either way)  [1]
//   6  documents: 0 not imported, 1 created as new notes  [0]
//   7  ACLs: 0 not imported (the only value)  [0]
//   8  1: universal IDs of the document are kept; 0: every note gets a new one  [1]
//   9  1: warnings go into the log with the errors; 0: errors only  [1]
//   12 (read only) the SHA-256 digest of the last import's input, every
//      byte the callback gave to its end, as 64 lower-case hexadecimal digits
//   11 (read only) the result log of the last import: a memory block of
//      text lines ending in CR LF, "Error at line L, column C: ...",
//      "Warning at line L, column C: ..." and a closing line
//      "Imported N notes (R replaced), E errors, W warnings."
//
// An import stores every note or none: a logged error rolls it back. It
// returns a failure status when the input cannot be read as XML (empty,
// not well-formed, refused), and 0 otherwise; DXLImporterLoggedError tells
// whether errors were logged.
#pragma once

#include <cstdint>
#include <string>

#include "engine/EngineState.h"
#include "engine/HandleTable.h"
#include "engine/dxl/DxlLog.h"

class DxlImporter : public HandleObject {
 public:
  // Sets a property; DxlErr::Property for an unknown or read-only
  // property or a value it does not take.
  NotesStatus SetProperty(uint32_t property, int32_t value);
  // Imports into the database; see above for what the status means.
  NotesStatus Import(DxlReadCallback read, void* context, EngineState& state, store::Database& db);
  bool LoggedError() const { return Log_.Errors() > 0; }
  const DxlLog& Log() const { return Log_; }
  const std::string& InputDigest() const { return InputDigest_; }

 private:
  int32_t DesignOption_ = DesignImport::ReplaceByUnid;
  bool StopAtFirstError_ = true;
  bool ImportDocuments_ = false;
  bool KeepUnids_ = true;
  bool LogWarnings_ = true;
  DxlLog Log_;
  std::string InputDigest_;
};
