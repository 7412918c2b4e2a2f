// The element type table: names, the note class searched, and whether a type
// is searched for; and the texts a manifest keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/DesignManifest.h"
#include "platform/NotesTypes.h"

namespace {

struct TypeRow {
  const char* Name;
  int32_t Type;
  uint16_t NoteClass;
  bool LookedFor;
};

TEST(ElementTypes, NamesClassesAndSearchesFollowTheTable) {
  const TypeRow rows[] = {
      {"PAGE", 1, 0x7FFF, true},          {"VIEW", 2, 0x0008, true},          {"FORM", 3, 0x0004, true},
      {"SUBFORM", 4, 0x0004, true},       {"FRAMESET", 5, 0x7FFF, true},      {"AGENT", 6, 0x0200, true},
      {"IMAGERESOURCE", 7, 0x7FFF, true}, {"SHAREDFIELD", 8, 0x0400, true},   {"SHAREDACTION", 9, 0x0004, true},
      {"LIBRARY", 10, 0x0200, true},      {"FOLDER", 11, 0x0008, true},       {"OUTLINE", 12, 0x0200, true},
      {"DBICON", 13, 0x7FFF, false},      {"SHAREDCOLUMN", 14, 0x7FFF, true}, {"HELPABOUT", 15, 0x7FFF, false},
      {"HELPUSING", 16, 0x7FFF, false},
  };
  for (const TypeRow& row : rows) {
    EXPECT_EQ(ElementTypeFromName(row.Name), row.Type) << row.Name;
    EXPECT_STREQ(ElementTypeName(row.Type), row.Name);
    EXPECT_EQ(ElementNoteClass(row.Type), row.NoteClass) << row.Name;
    EXPECT_EQ(ElementIsLookedFor(row.Type), row.LookedFor) << row.Name;
  }
  // An element line without TYPE is searched under any class.
  EXPECT_EQ(ElementNoteClass(ElementType::None), NoteClass::All);
  EXPECT_TRUE(ElementIsLookedFor(ElementType::None));
  EXPECT_STREQ(ElementTypeName(ElementType::None), "");
  EXPECT_STREQ(ElementTypeName(17), "");
}

TEST(ElementTypes, OnlyExactUpperCaseNamesAreTypes) {
  for (const char* name : {"", "form", "Form", "FORMS", "FOR", " FORM", "FORM "}) {
    EXPECT_EQ(ElementTypeFromName(name), ElementType::None) << '"' << name << '"';
  }
}

// Texts of every length up to past a block, kept in turn: each reads back
// as given however many blocks came after it, and an empty one is "".
TEST(ManifestTextBlocks, EveryKeptTextStaysAsGivenWhileMoreAreKept) {
  ManifestTexts texts;
  std::vector<std::string> given;
  std::vector<const char*> kept;
  for (size_t length : {size_t(0), size_t(1), size_t(59), size_t(255), size_t(64 * 1024 - 1), size_t(64 * 1024),
                        size_t(200 * 1024)}) {
    // Enough of the short ones to fill several blocks.
    for (int copy = 0; copy < (length < 1024 ? 300 : 3); ++copy) {
      given.push_back(std::string(length, static_cast<char>('a' + (copy + length) % 26)));
      kept.push_back(texts.Keep(given.back().data(), given.back().size()));
    }
  }
  for (size_t i = 0; i < given.size(); ++i) ASSERT_EQ(std::string(kept[i]), given[i]) << i;
  EXPECT_STREQ(texts.Keep("x", 0), "");
}

}  // namespace
