// The DXL elements that become notes: each design element's note class,
// its "$Flags" and the special note it stands for, and the classes that a
// generic <note class='...'> names.
#pragma once

#include <cstdint>
#include <string_view>

// ACL notes and the design collection are the database's own: a document
// never imports them.
enum class DxlNoteKind { Design, Document, Acl, DesignCollection };

struct DxlElementKind {
  const char* Name;     // the element's local name
  uint16_t Class;       // the note class it becomes
  const char* Flags;    // "$Flags" of the note, nullptr for none
  uint16_t Slot;        // the special note it becomes (a class bit), 0 for none
  DxlNoteKind Kind;
};

// The element of that local name, or nullptr when it is no note element.
// "note" is not among them: its class attribute names its kind (FindNoteClass).
const DxlElementKind* FindDxlElement(std::string_view localName);

// The kind of a <note class='...'> element; nullptr for an unknown class.
const DxlElementKind* FindNoteClass(std::string_view className);
