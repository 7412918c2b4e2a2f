#include "engine/dxl/DxlElements.h"

#include "platform/NotesTypes.h"

namespace {

// Pages, framesets and image resources are forms told apart by their flags,
// and a shared column is a view, so that the searches of the program (any
// class for these types) and of the designer agree on one note class each.
constexpr DxlElementKind Elements[] = {
    {"form", NoteClass::Form, "", 0, DxlNoteKind::Design},
    {"subform", NoteClass::Form, "U", 0, DxlNoteKind::Design},
    {"sharedactions", NoteClass::Form, "y", 0, DxlNoteKind::Design},
    {"page", NoteClass::Form, "W", 0, DxlNoteKind::Design},
    {"frameset", NoteClass::Form, "#", 0, DxlNoteKind::Design},
    {"imageresource", NoteClass::Form, "i", 0, DxlNoteKind::Design},
    {"view", NoteClass::View, "", 0, DxlNoteKind::Design},
    {"folder", NoteClass::View, "F", 0, DxlNoteKind::Design},
    {"sharedcolumn", NoteClass::View, "^", 0, DxlNoteKind::Design},
    {"agent", NoteClass::Filter, "f", 0, DxlNoteKind::Design},
    {"scriptlibrary", NoteClass::Filter, "s", 0, DxlNoteKind::Design},
    {"outline", NoteClass::Filter, "m", 0, DxlNoteKind::Design},
    {"sharedfield", NoteClass::Field, "", 0, DxlNoteKind::Design},
    {"helpaboutdocument", NoteClass::Info, nullptr, NoteClass::Info, DxlNoteKind::Design},
    {"helpusingdocument", NoteClass::Help, nullptr, NoteClass::Help, DxlNoteKind::Design},
    {"document", NoteClass::Document, nullptr, 0, DxlNoteKind::Document},
};

// The words of the DXL vocabulary for every note class, and the shorter
// spellings the importer took before them. A note of class icon is imported
// as a note of its own: the database's icon note stays as it is (the
// program moves the bitmap over itself).
constexpr DxlElementKind NoteClasses[] = {
    {"document", NoteClass::Document, nullptr, 0, DxlNoteKind::Document},
    {"helpaboutdocument", NoteClass::Info, nullptr, NoteClass::Info, DxlNoteKind::Design},
    {"helpabout", NoteClass::Info, nullptr, NoteClass::Info, DxlNoteKind::Design},
    {"info", NoteClass::Info, nullptr, NoteClass::Info, DxlNoteKind::Design},
    {"form", NoteClass::Form, nullptr, 0, DxlNoteKind::Design},
    {"view", NoteClass::View, nullptr, 0, DxlNoteKind::Design},
    {"icon", NoteClass::Icon, nullptr, 0, DxlNoteKind::Design},
    {"designcollection", NoteClass::Design, nullptr, 0, DxlNoteKind::DesignCollection},
    {"acl", NoteClass::Acl, nullptr, 0, DxlNoteKind::Acl},
    {"helpindex", NoteClass::HelpIndex, nullptr, 0, DxlNoteKind::Design},
    {"helpusingdocument", NoteClass::Help, nullptr, NoteClass::Help, DxlNoteKind::Design},
    {"helpusing", NoteClass::Help, nullptr, NoteClass::Help, DxlNoteKind::Design},
    {"help", NoteClass::Help, nullptr, NoteClass::Help, DxlNoteKind::Design},
    {"filter", NoteClass::Filter, nullptr, 0, DxlNoteKind::Design},
    {"sharedfield", NoteClass::Field, nullptr, 0, DxlNoteKind::Design},
    {"field", NoteClass::Field, nullptr, 0, DxlNoteKind::Design},
    {"replicationformula", NoteClass::Replformula, nullptr, 0, DxlNoteKind::Design},
    {"replformula", NoteClass::Replformula, nullptr, 0, DxlNoteKind::Design},
};

}  // namespace

const DxlElementKind* FindDxlElement(std::string_view localName) {
  for (const DxlElementKind& kind : Elements)
    if (localName == kind.Name) return &kind;
  return nullptr;
}

const DxlElementKind* FindNoteClass(std::string_view className) {
  for (const DxlElementKind& kind : NoteClasses)
    if (className == kind.Name) return &kind;
  return nullptr;
}
