// How tesseldb shows notes and items: universal IDs, titles, signers, item
// types, flags and values (long values shortened for display).
#pragma once

#include <cstddef>
#include <string>

#include "engine/store/StoreTypes.h"

// 32 upper-case hexadecimal digits, as the program prints universal IDs.
std::string UnidText(const UniversalId& unid);
// Entry 0 of "$TITLE" ("" without one).
std::string NoteTitle(const store::StoredNote& note);
// The text of "$Signer" ("" for an unsigned note).
std::string NoteSigner(const store::StoredNote& note);
// "text", "textlist", "number", ..., or "0x%04X" for a type without a name.
std::string ItemTypeName(uint16_t type);
// The flags' names separated by blanks ("summary sign"), "" for none.
std::string ItemFlagsText(uint16_t flags);
// The value readably: texts as they are, lists joined by "; " (a range as
// "low - high"), numbers, times, a formula's source, an attached file's
// name, size and time, and other values as hexadecimal bytes. A value longer
// than limit characters is cut and ends in "... (N bytes)". Texts keep their
// control characters: the writer of the output escapes them.
std::string ItemValueText(const store::StoredItem& item, size_t limit);
// A note ID given as 0x-hexadecimal or decimal; false when it is neither.
bool ParseNoteId(const std::string& text, NoteId* out);
