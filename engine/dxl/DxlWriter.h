// The inverse of the DXL parser and the store writer: a stored note written
// as the DXL that the importer reads back to the same items, in the same
// order, with the same names, types, flags and values (DxlImporter.h has the
// dialect). The note's ID, sequence and times are the store's and are not
// written, so that the same note always gives the same bytes; a note with
// no universal ID (zero) is written without one, to get a new one.
//
// The root is the design element that the note's class and "$Flags" name
// (<form>, <subform>, <view>, <agent>, ...) with its title as name and alias,
// or <note class='...'> when the attributes would make items the note does
// not have. Each value is written readably when it reads back to the same
// bytes (text, text lists, numbers, times and their lists, a formula's
// source), and as <rawitemdata> of its type otherwise; a text item that the
// importer kept as DXL text is written back as that markup, and an item
// "$DXL_<name>" the importer made of a note's child as that child.
#pragma once

#include <string>

#include "engine/store/StoreTypes.h"

// The design element a note is by its class and "$Flags" ("form",
// "subform", ..., "helpaboutdocument", "icon"), nullptr for a note of no
// design element (a document, the design collection, an ACL ...).
const char* DxlDesignElementOf(const store::StoredNote& note);

struct DxlUnwritable {
  std::string Item;  // the item's name
  std::string Why;
};

// Appends the DXL document of the note to out. False when an item cannot be
// expressed in DXL (a name that XML cannot carry, flags the dialect has no
// attribute for, a value larger than the importer takes): out is then
// unchanged and problem says which item and why.
bool WriteDxlNote(const store::StoredNote& note, std::string* out, DxlUnwritable* problem);
