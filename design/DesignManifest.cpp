// The element type table: TYPE names, the note class each type is searched
// under, and which types are searched for at all.
#include "design/DesignManifest.h"

#include <cstring>

#include "platform/NotesTypes.h"

namespace {

// One row answers three questions about a type: the TYPE text it matches, the class its design
// search uses, and whether DecideElement searches at all. With LookedFor false, as for DBICON,
// DecideElement returns Add without a search.
struct ElementTypeRow {
  const char* Name;
  uint16_t NoteClass;
  bool LookedFor;
};

// Indexed by type number; row 0 is an element line without TYPE.
constexpr ElementTypeRow ElementTypes[] = {
    {"", NoteClass::All, true},
    {"PAGE", NoteClass::All, true},
    {"VIEW", NoteClass::View, true},
    {"FORM", NoteClass::Form, true},
    {"SUBFORM", NoteClass::Form, true},
    {"FRAMESET", NoteClass::All, true},
    {"AGENT", NoteClass::Filter, true},
    {"IMAGERESOURCE", NoteClass::All, true},
    {"SHAREDFIELD", NoteClass::Field, true},
    {"SHAREDACTION", NoteClass::Form, true},
    {"LIBRARY", NoteClass::Filter, true},
    {"FOLDER", NoteClass::View, true},
    {"OUTLINE", NoteClass::Filter, true},
    {"DBICON", NoteClass::All, false},
    {"SHAREDCOLUMN", NoteClass::All, true},
    {"HELPABOUT", NoteClass::All, false},
    {"HELPUSING", NoteClass::All, false},
};

// Taken from the table, so the range checks below follow it: 17 rows allow types 0 to 16. A new
// row must sit at the index its ElementType constant gives.
constexpr int32_t ElementTypeCount = sizeof(ElementTypes) / sizeof(ElementTypes[0]);

// A block of texts holds the names and URLs of a thousand elements or so;
// at most a text's length is left unused at its end.
constexpr size_t TextBlockBytes = 64 * 1024;

}  // namespace

const char* ManifestTexts::Keep(const char* text, size_t length) {
  if (length == 0) return "";
  if (length + 1 > Free_) {
    Free_ = length + 1 > TextBlockBytes ? length + 1 : TextBlockBytes;
    Blocks_.push_back(std::make_unique_for_overwrite<char[]>(Free_));
    Next_ = Blocks_.back().get();
  }
  char* kept = Next_;
  std::memcpy(kept, text, length);
  kept[length] = '\0';
  Next_ += length + 1;
  Free_ -= length + 1;
  return kept;
}

int32_t ElementTypeFromName(const char* upperName) {
  if (upperName == nullptr || *upperName == '\0') return ElementType::None;
  for (int32_t type = 1; type < ElementTypeCount; ++type) {
    // The first letter tells most names apart without a call.
    if (*upperName == ElementTypes[type].Name[0] && std::strcmp(upperName, ElementTypes[type].Name) == 0) return type;
  }
  return ElementType::None;
}

const char* ElementTypeName(int32_t type) {
  if (type < 0 || type >= ElementTypeCount) return "";
  return ElementTypes[type].Name;
}

uint16_t ElementNoteClass(int32_t type) {
  // An out-of-range type gets the same answer as row 0, here and in ElementIsLookedFor: any class,
  // and searched for.
  if (type < 0 || type >= ElementTypeCount) return NoteClass::All;
  return ElementTypes[type].NoteClass;
}

bool ElementIsLookedFor(int32_t type) {
  if (type < 0 || type >= ElementTypeCount) return true;
  return ElementTypes[type].LookedFor;
}
