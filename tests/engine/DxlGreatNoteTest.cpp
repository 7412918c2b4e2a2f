// Notes too great to hold whole: the importer stores them in parts, and a
// summary open reads only part of them. What is stored must be what a small
// note of the same shape gets: the same items in the same order, the same
// identity, all or nothing.
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/EngineErrors.h"
#include "tests/engine/DxlTestFixture.h"

namespace {

constexpr size_t BigText = 200 * 1024;  // six of them pass what the importer holds

std::string BigItems(int count, const std::string& prefix = "Big") {
  std::string out;
  for (int i = 0; i < count; ++i)
    out += "<item name='" + prefix + std::to_string(i) + "'><text>" + std::string(BigText, char('a' + i % 26)) +
           "</text></item>\n";
  return out;
}

std::string Form(const std::string& inside) {
  return "<?xml version='1.0'?>\n<form xmlns='urn:quorvane:dxl' name='Great' alias='G'>\n" + inside + "</form>\n";
}

const char UnidA[] = "000000010000000200000003000000AA";

std::vector<std::string> Names(const store::StoredNote& note) {
  std::vector<std::string> names;
  for (const auto& item : note.Items) names.push_back(item.Name);
  return names;
}

std::vector<std::string> BigNames(int count, const std::string& prefix = "Big") {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i));
  return names;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class DxlGreatNoteTest : public DxlImporterTest {};

TEST_F(DxlGreatNoteTest, ItemsKeepTheirOrderAndValuesWhereverTheAttributesAreReplaced) {
  struct Case {
    const char* Label;
    std::string Inside;
    std::vector<std::string> Names;
  };
  const std::vector<Case> cases = {
      {"items only", BigItems(8), Join({"$TITLE", "$Flags"}, BigNames(8))},
      {"noteinfo first", std::string("<noteinfo unid='") + UnidA + "'/>\n" + BigItems(8),
       Join({"$TITLE", "$Flags"}, BigNames(8))},
      {"a title item after the first part", BigItems(8) + "<item name='$TITLE'><text>Great|G</text></item>\n",
       Join(Join({"$Flags"}, BigNames(8)), {"$TITLE"})},
      {"small items between great ones", BigItems(6) + "<item name='Small'><text>s</text></item>\n" +
                                             BigItems(6, "More"),
       Join(Join(Join({"$TITLE", "$Flags"}, BigNames(6)), {"Small"}), BigNames(6, "More"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    for (const auto& old : ImportedNotes()) ASSERT_EQ(Store().DeleteNote(old.Id), 0);
    ASSERT_EQ(Import(Form(c.Inside)), 0);
    EXPECT_EQ(LogLines().back(), "Imported 1 notes (0 replaced), 0 errors, 0 warnings.");
    auto notes = ImportedNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(Names(notes[0]), c.Names);
    for (const auto& item : notes[0].Items) {
      if (item.Name.rfind("Big", 0) != 0) continue;
      int i = std::stoi(item.Name.substr(3));
      EXPECT_EQ(ValueText(item), std::string(BigText, char('a' + i % 26))) << item.Name;
    }
  }
}

TEST_F(DxlGreatNoteTest, AUniversalIdAfterTheFirstPartStillDecidesTheNote) {
  // A note of that ID to be replaced.
  ASSERT_EQ(Import(Form(std::string("<noteinfo unid='") + UnidA + "'/><item name='Old'><text>1</text></item>")), 0);
  auto before = ImportedNotes();
  ASSERT_EQ(before.size(), 1u);

  ASSERT_EQ(Import(Form(BigItems(8) + "<noteinfo unid='" + UnidA + "'/>\n")), 0);
  EXPECT_EQ(LogLines().back(), "Imported 1 notes (1 replaced), 0 errors, 0 warnings.");
  auto replaced = ImportedNotes();
  ASSERT_EQ(replaced.size(), 1u);
  EXPECT_EQ(replaced[0].Id, before[0].Id);
  EXPECT_EQ(Names(replaced[0]), Join({"$TITLE", "$Flags"}, BigNames(8)));
  EXPECT_GT(replaced[0].Sequence, before[0].Sequence);

  const char unidB[] = "000000010000000200000003000000BB";
  ASSERT_EQ(Import(Form(BigItems(8) + "<noteinfo unid='" + unidB + "'/>\n")), 0);
  EXPECT_EQ(LogLines().back(), "Imported 1 notes (0 replaced), 0 errors, 0 warnings.");
  auto notes = ImportedNotes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1].Unid.Note[0], 0xBBu);
}

TEST_F(DxlGreatNoteTest, AnErrorAfterTheFirstPartStoresNothing) {
  std::string bad = Form(BigItems(8) + "<item name='Raw'><rawitemdata type='0001'>!!</rawitemdata></item>\n");
  EXPECT_EQ(Import(bad), 0);
  EXPECT_TRUE(Notes->DXLImporterLoggedError(Importer));
  EXPECT_TRUE(ImportedNotes().empty());
  std::string database = "<?xml version='1.0'?>\n<database xmlns='urn:quorvane:dxl'>\n<form name='Great'>" +
                         BigItems(8) + "</form>\n<form name='Small'><item name='S'><text>s</text></item></form>\n" +
                         "</database>\n";
  ASSERT_EQ(Import(database), 0);
  auto notes = ImportedNotes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(Names(notes[0]), Join({"$TITLE", "$Flags"}, BigNames(8)));
  EXPECT_EQ(Names(notes[1]), (std::vector<std::string>{"$TITLE", "$Flags", "S"}));
}

// A part may be stored while the parser reads on; a part the store refuses
// must still end the import there, whatever the input does after it.
// A trigger's RAISE(ABORT) is a constraint of the tables: the store names it so (EngineErr::Refused).
TEST_F(DxlGreatNoteTest, APartTheStoreRefusesEndsTheImportWhereItWasGiven) {
  ASSERT_EQ(sqlite3_exec(Store().Handle(),
                         "CREATE TEMP TRIGGER refuse_big2 BEFORE INSERT ON main.items WHEN NEW.name = 'Big2' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  char failure[160];
  snprintf(failure, sizeof failure, "Error at line 2, column 1: the <form> note could not be stored (status 0x%04X)",
           unsigned(EngineErr::Refused));
  const struct {
    const char* Label;
    std::string Text;
  } cases[] = {
      {"more parts follow", Form(BigItems(14))},
      {"the note ends", Form(BigItems(8))},
      {"an invalid value follows", Form(BigItems(8) + "<item name='Raw'><rawitemdata type='0001'>!!</rawitemdata></item>\n")},
      {"markup that is not well-formed follows", Form(BigItems(8) + "<item name='X'><text>x</txt></item>\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(StatusCode(Import(c.Text)), EngineErr::Refused);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{failure, "Imported 0 notes (0 replaced), 1 errors, 0 warnings."}));
    EXPECT_TRUE(ImportedNotes().empty());
  }
}

TEST_F(DxlGreatNoteTest, ASummaryOpenOfAGreatNoteReadsPartAndCannotSave) {
  ASSERT_EQ(Import(Form(BigItems(8))), 0);
  NoteId id = ImportedNotes()[0].Id;
  NoteHandle note = 0;
  ASSERT_EQ(Notes->NoteOpen(Db, id, 5, &note), 0);
  BlockId item{}, value{};
  uint16_t type = 0;
  uint32_t length = 0;
  EXPECT_EQ(Notes->ItemInfo(note, "$TITLE", &item, &type, &value, &length), 0);
  EXPECT_EQ(StatusCode(Notes->ItemInfo(note, "Big7", &item, &type, &value, &length)), EngineErr::ItemMissing);
  EXPECT_EQ(StatusCode(Notes->NoteUpdate(note, 1)), EngineErr::PartialNote);
  EXPECT_EQ(StatusCode(Notes->NoteSign(note)), EngineErr::PartialNote);
  EXPECT_EQ(Notes->NoteClose(note), 0);

  // A whole open reads every item, and a small note opens whole either way.
  ASSERT_EQ(Notes->NoteOpen(Db, id, 0, &note), 0);
  EXPECT_EQ(Notes->ItemInfo(note, "Big7", &item, &type, &value, &length), 0);
  EXPECT_EQ(length, BigText + 2);
  EXPECT_EQ(Notes->NoteClose(note), 0);
  ASSERT_EQ(Import(Form("<item name='Small'><text>s</text></item>")), 0);
  ASSERT_EQ(Notes->NoteOpen(Db, ImportedNotes()[1].Id, 1, &note), 0);
  EXPECT_EQ(Notes->ItemInfo(note, "Small", &item, &type, &value, &length), 0);
  EXPECT_EQ(Notes->NoteUpdate(note, 1), 0);
  EXPECT_EQ(Notes->NoteClose(note), 0);
}

}  // namespace
