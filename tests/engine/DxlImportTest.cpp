// Importing DXL documents: what notes and items each element gives.
#include <cstring>

#include "tests/engine/DxlTestFixture.h"

namespace {

class DxlImportTest : public EngineDbTest {
 protected:
  void SetUp() override {
    EngineDbTest::SetUp();
    ASSERT_EQ(Notes.DXLCreateImporter(&Importer), 0);
  }
  void TearDown() override {
    if (Importer != 0) {
      EXPECT_EQ(Notes.DXLDeleteImporter(Importer), 0);
    }
    EngineDbTest::TearDown();
  }
  NotesStatus Import(const std::string& text, size_t piece = 1 << 20) {
    PieceReader reader{text, piece};
    return Notes.DXLImport(Importer, &PieceReader::Read, Db, &reader);
  }
  std::vector<std::string> LogLines() {
    MemHandle log = 0;
    EXPECT_EQ(Notes.DXLGetImporterProperty(Importer, 11, &log), 0);
    std::string text(static_cast<const char*>(Notes.MemLock(log)));
    Notes.MemUnlock(log);
    Notes.MemFree(log);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
  }
  ImporterHandle Importer = 0;
};

TEST_F(DxlImportTest, FormGivesTitleFlagsAndItems) {
  ASSERT_EQ(Import("<?xml version='1.0'?>\n"
                   "<form name='Main' alias='MainAlias'>\n"
                   " <noteinfo unid='0123456789ABCDEF0011223344556677'/>\n"
                   " <item name='Text' summary='true'><text>Hello</text></item>\n"
                   "</form>\n"),
            0);
  EXPECT_FALSE(Notes.DXLImporterLoggedError(Importer));
  auto notes = ImportedNotes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].Class, 0x0004);
  ASSERT_NE(FindItem(notes[0], "$TITLE"), nullptr);
  EXPECT_EQ(ValueText(*FindItem(notes[0], "$TITLE")), "Main|MainAlias");
  EXPECT_EQ(notes[0].Unid.File[1], 0x01234567u);
  EXPECT_EQ(notes[0].Unid.File[0], 0x89ABCDEFu);
  EXPECT_EQ(notes[0].Unid.Note[1], 0x00112233u);
  EXPECT_EQ(notes[0].Unid.Note[0], 0x44556677u);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Imported 1 notes (0 replaced), 0 errors, 0 warnings."});
}

}  // namespace
