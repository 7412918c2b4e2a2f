// Importing DXL documents: the notes and items each element gives, the
// import options, and all-or-nothing imports.
#include <cstring>
#include <map>

#include "engine/EngineErrors.h"
#include "engine/dxl/DxlStatus.h"
#include "tests/engine/DxlTestFixture.h"

namespace {

using DxlImportTest = DxlImporterTest;

std::string Text(const store::StoredNote& note, const char* item) {
  const store::StoredItem* found = FindItem(note, item);
  return found == nullptr ? "<none>" : ValueText(*found);
}

struct ElementCase {
  const char* Element;
  uint16_t Class;
  const char* Flags;  // "<none>" when the note has no "$Flags"
};

TEST_F(DxlImportTest, EveryDesignElementGivesItsClassTitleAndFlags) {
  const ElementCase cases[] = {
      {"form", 0x0004, ""},         {"subform", 0x0004, "U"},      {"sharedactions", 0x0004, "y"},
      {"page", 0x0004, "W"},        {"frameset", 0x0004, "#"},     {"imageresource", 0x0004, "i"},
      {"view", 0x0008, ""},         {"folder", 0x0008, "F"},       {"sharedcolumn", 0x0008, "^"},
      {"agent", 0x0200, "f"},       {"scriptlibrary", 0x0200, "s"}, {"outline", 0x0200, "m"},
      {"sharedfield", 0x0400, ""},  {"helpaboutdocument", 0x0002, "<none>"},
      {"helpusingdocument", 0x0100, "<none>"},
  };
  for (const ElementCase& c : cases) {
    SCOPED_TRACE(c.Element);
    std::string dxl = std::string("<") + c.Element + " name='E-" + c.Element + "' alias='A1|A2'/>";
    ASSERT_EQ(Import(dxl), 0);
    EXPECT_FALSE(Notes->DXLImporterLoggedError(Importer));
  }
  auto notes = ImportedNotes();
  ASSERT_EQ(notes.size(), std::size(cases));
  for (size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE(cases[i].Element);
    EXPECT_EQ(notes[i].Class, cases[i].Class);
    EXPECT_EQ(Text(notes[i], "$TITLE"), std::string("E-") + cases[i].Element + "|A1|A2");
    EXPECT_EQ(Text(notes[i], "$Flags"), cases[i].Flags);
    EXPECT_EQ(FindItem(notes[i], "$TITLE")->Flags & ItemFlagSummary, ItemFlagSummary);
  }
}

TEST_F(DxlImportTest, NoteElementsTakeTheirClassFromTheAttribute) {
  const struct {
    const char* Class;
    uint16_t NoteClass;
  } cases[] = {{"form", 0x0004},  {"view", 0x0008},      {"filter", 0x0200},     {"field", 0x0400},
               {"icon", 0x0010},  {"helpindex", 0x0080}, {"replformula", 0x0800}, {"document", 0x0001}};
  ASSERT_EQ(Notes->DXLSetImporterProperty(Importer, 6, 1), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Class);
    ASSERT_EQ(Import(std::string("<note class='") + c.Class + "'><item name='Tag'><text>" + c.Class +
                     "</text></item></note>"),
              0);
    EXPECT_FALSE(Notes->DXLImporterLoggedError(Importer)) << LogText();
  }
  auto notes = ImportedNotes();
  ASSERT_EQ(notes.size(), std::size(cases));
  for (size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(Text(notes[i], "Tag"), cases[i].Class);
    EXPECT_EQ(notes[i].Class, cases[i].NoteClass) << cases[i].Class;
    // A generic note has only the items of the document.
    EXPECT_EQ(notes[i].Items.size(), 1u) << cases[i].Class;
  }
}

TEST_F(DxlImportTest, AboutAndUsingDocumentsTakeTheirSpecialNotes) {
  ASSERT_EQ(Import("<helpaboutdocument><item name='Body'><text>first</text></item></helpaboutdocument>"), 0);
  NoteId first = 0;
  ASSERT_EQ(Store().SpecialNote(0x0002, &first), 0);
  // A second About document replaces the first: one About document is left.
  ASSERT_EQ(Import("<helpaboutdocument><item name='Body'><text>second</text></item></helpaboutdocument>"), 0);
  NoteId second = 0;
  ASSERT_EQ(Store().SpecialNote(0x0002, &second), 0);
  EXPECT_NE(first, second);
  store::StoredNote note;
  EXPECT_EQ(StatusCode(Store().ReadNote(first, &note)), Err::NoteMissing);
  ASSERT_EQ(Store().ReadNote(second, &note), 0);
  EXPECT_EQ(Text(note, "Body"), "second");

  ASSERT_EQ(Import("<note class='helpusing'><item name='Body'><text>use</text></item></note>"), 0);
  NoteId usingId = 0;
  ASSERT_EQ(Store().SpecialNote(0x0100, &usingId), 0);
  ASSERT_EQ(Store().ReadNote(usingId, &note), 0);
  EXPECT_EQ(note.Class, 0x0100);
}

TEST_F(DxlImportTest, IconCarrierIsANoteOfItsOwn) {
  NoteId icon = IconNoteId();
  ASSERT_EQ(Import("<note class='icon'><item name='$TITLE'><text>KV-Dummy-Carrier</text></item>"
                   "<item name='IconBitmap'><rawitemdata type='6'>AAECAw==</rawitemdata></item></note>"),
            0);
  EXPECT_EQ(IconNoteId(), icon);
  auto notes = ImportedNotes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].Class, 0x0010);
  EXPECT_EQ(Text(notes[0], "$TITLE"), "KV-Dummy-Carrier");
  const store::StoredItem* bitmap = FindItem(notes[0], "IconBitmap");
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Type, 0x0006);
  EXPECT_EQ(bitmap->Value, (std::vector<unsigned char>{0, 1, 2, 3}));
}

TEST_F(DxlImportTest, ItemValuesOfEveryKind) {
  ASSERT_EQ(Import("<form name='Values' xmlns='http://example.com/dxl'>\n"
                   "<item name='T' summary='true' sign='true'><text>a &amp; b</text></item>\n"
                   "<item name='TL'><textlist><text>one</text><text></text><text>three</text></textlist></item>\n"
                   "<item name='N'><number>-2.5</number></item>\n"
                   "<item name='NL'><numberlist><number>1</number><number>2e3</number></numberlist></item>\n"
                   "<item name='D'><datetime>20261218T093740,25+01</datetime></item>\n"
                   "<item name='DL'><datetimelist><datetime>19700101T000000,00Z</datetime>"
                   "<datetime>19700102T000000</datetime></datetimelist></item>\n"
                   "<item name='R'><rawitemdata type='0x1A'> AQID\n BA== </rawitemdata></item>\n"
                   "<item name='Rich'><richtext><par def='1'>Hi <run>there</run></par></richtext></item>\n"
                   "<item name='Empty'/>\n"
                   "<item name='$TITLE'><text>Explicit</text></item>\n"
                   "<body><richtext><par>kept</par></richtext></body>\n"
                   "</form>"),
            0);
  ASSERT_FALSE(Notes->DXLImporterLoggedError(Importer)) << LogText();
  auto notes = ImportedNotes();
  ASSERT_EQ(notes.size(), 1u);
  const store::StoredNote& note = notes[0];
  std::map<std::string, const store::StoredItem*> items;
  for (const auto& item : note.Items) items[item.Name] = &item;

  EXPECT_EQ(items["T"]->Type, ItemType::Text);
  EXPECT_EQ(ValueText(*items["T"]), "a & b");
  EXPECT_EQ(items["T"]->Flags, ItemFlagSummary | ItemFlagSign);

  EXPECT_EQ(items["TL"]->Type, ItemType::TextList);
  EXPECT_EQ(items["TL"]->Value, store::EncodeTextList({"one", "", "three"}));

  auto number = [](double d) {
    std::vector<unsigned char> v(8);
    memcpy(v.data(), &d, 8);
    return v;
  };
  EXPECT_EQ(items["N"]->Type, ItemType::Number);
  EXPECT_EQ(items["N"]->Value, number(-2.5));

  std::vector<unsigned char> list = {2, 0, 0, 0};
  for (double d : {1.0, 2000.0}) {
    auto v = number(d);
    list.insert(list.end(), v.begin(), v.end());
  }
  EXPECT_EQ(items["NL"]->Type, ItemType::NumberRange);
  EXPECT_EQ(items["NL"]->Value, list);

  // 09:37:40.25 at +01 is 08:37:40.25 UTC.
  TimeDate expected = store::TimeFromUnixHundredths((DaysSinceEpoch(2026, 12, 18) * 86400 + 8 * 3600 + 37 * 60 + 40) * 100 + 25);
  EXPECT_EQ(items["D"]->Type, ItemType::Time);
  EXPECT_EQ(items["D"]->Value, TimeBytes({expected}, false));
  EXPECT_EQ(items["DL"]->Type, ItemType::TimeRange);
  EXPECT_EQ(items["DL"]->Value,
            TimeBytes({store::TimeFromUnixHundredths(0), store::TimeFromUnixHundredths(86400 * 100)}, true));

  EXPECT_EQ(items["R"]->Type, 0x001A);
  EXPECT_EQ(items["R"]->Value, (std::vector<unsigned char>{1, 2, 3, 4}));

  EXPECT_EQ(items["Rich"]->Type, ItemType::Text);
  EXPECT_EQ(ValueText(*items["Rich"]), "<richtext><par def=\"1\">Hi <run>there</run></par></richtext>");
  EXPECT_EQ(ValueText(*items["$DXL_body"]), "<body><richtext><par>kept</par></richtext></body>");

  EXPECT_EQ(items["Empty"]->Type, ItemType::Text);
  EXPECT_TRUE(items["Empty"]->Value.empty());

  // The item of the document replaced the title made from the name.
  EXPECT_EQ(Text(note, "$TITLE"), "Explicit");
  size_t titles = 0;
  for (const auto& item : note.Items) titles += item.Name == "$TITLE";
  EXPECT_EQ(titles, 1u);
}

// 102 bytes of 7.
constexpr const char* AssistInfoBase64 =
    "BwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcH";

TEST_F(DxlImportTest, AgentScheduleBecomesAssistInfo) {
  ASSERT_EQ(Import("<agent name='Nightly'><schedule trigger='1' intervaltype='3' first='0' second='5'/></agent>"
                   "<!-- no schedule: all fields 0 -->"),
            0);
  ASSERT_EQ(Import("<agent name='Manual'/>"), 0);
  // An $AssistInfo item of the document takes the place of the schedule's.
  std::string raw(AssistInfoBase64);
  ASSERT_EQ(Import("<agent name='Raw'><schedule trigger='1'/><item name='$AssistInfo'><rawitemdata type='1000'>" + raw +
                   "</rawitemdata></item></agent>"),
            0);
  auto notes = ImportedNotes();
  ASSERT_EQ(notes.size(), 3u);
  const store::StoredItem* rawInfo = FindItem(notes[2], "$AssistInfo");
  ASSERT_NE(rawInfo, nullptr);
  EXPECT_EQ(rawInfo->Type, 0x1000);
  EXPECT_EQ(rawInfo->Value, std::vector<unsigned char>(102, 7));
  size_t infos = 0;
  for (const auto& item : notes[2].Items) infos += item.Name == "$AssistInfo";
  EXPECT_EQ(infos, 1u);
  const store::StoredItem* info = FindItem(notes[0], "$AssistInfo");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Type, 0x1000);
  ASSERT_EQ(info->Value.size(), 102u);
  auto u16 = [&](size_t at) { return info->Value[at] | (info->Value[at + 1] << 8); };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | (u16(at + 2) << 16)); };
  EXPECT_EQ(u16(2), 1);
  EXPECT_EQ(u16(6), 3);
  EXPECT_EQ(u32(10), 0u);
  EXPECT_EQ(u32(14), 5u);
  const store::StoredItem* manual = FindItem(notes[1], "$AssistInfo");
  ASSERT_NE(manual, nullptr);
  EXPECT_EQ(manual->Value.size(), 102u);
  EXPECT_EQ(manual->Value[2], 0);
}

TEST_F(DxlImportTest, DatabaseRootHoldsManyElements) {
  ASSERT_EQ(Import("<?xml version='1.0' encoding='utf-8'?>\n"
                   "<!DOCTYPE database SYSTEM 'xmlschemas/dxl.dtd'>\n"
                   "<d:database xmlns:d='http://example.com/dxl' title='T'>\n"
                   "<d:databaseinfo dbid='1'/>\n"
                   "<d:form name='One'/>\n"
                   "<d:view name='Two'/>\n"
                   "<d:document form='Memo'><d:item name='Subject'><d:text>x</d:text></d:item></d:document>\n"
                   "</d:database>\n"),
            0);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Warning at line 4, column 1: the <databaseinfo> element of the database is not imported",
                            "Warning at line 7, column 1: <document> is not imported: the import options leave "
                            "documents out",
                            "Imported 2 notes (0 replaced), 0 errors, 2 warnings.",
                        }));
  auto notes = ImportedNotes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(Text(notes[0], "$TITLE"), "One");
  EXPECT_EQ(Text(notes[1], "$TITLE"), "Two");
}

TEST_F(DxlImportTest, OnePieceAndOneByteAtATimeGiveTheSameNotes) {
  std::string dxl = ReadFixture("database.dxl");
  ASSERT_EQ(Import(dxl), 0);
  ASSERT_FALSE(Notes->DXLImporterLoggedError(Importer)) << LogText();
  auto whole = ImportedNotes();
  ASSERT_GE(whole.size(), 5u);
  for (const auto& note : whole) ASSERT_EQ(Store().DeleteNote(note.Id), 0);

  ASSERT_EQ(Import(dxl, 1), 0);
  ASSERT_FALSE(Notes->DXLImporterLoggedError(Importer)) << LogText();
  auto bytewise = ImportedNotes();
  ASSERT_EQ(bytewise.size(), whole.size());
  for (size_t i = 0; i < whole.size(); ++i) {
    EXPECT_EQ(bytewise[i].Class, whole[i].Class);
    if (Text(whole[i], "$TITLE") == "Main|MainAlias") {
      EXPECT_EQ(whole[i].Unid.File[1], 0x4C1D0A7Eu);
      EXPECT_EQ(memcmp(&bytewise[i].Unid, &whole[i].Unid, sizeof(UniversalId)), 0);
    }
    ASSERT_EQ(bytewise[i].Items.size(), whole[i].Items.size());
    for (size_t k = 0; k < whole[i].Items.size(); ++k) {
      EXPECT_EQ(bytewise[i].Items[k].Name, whole[i].Items[k].Name);
      EXPECT_EQ(bytewise[i].Items[k].Type, whole[i].Items[k].Type);
      EXPECT_EQ(bytewise[i].Items[k].Flags, whole[i].Items[k].Flags);
      EXPECT_EQ(bytewise[i].Items[k].Value, whole[i].Items[k].Value);
    }
  }
}

constexpr const char* MainV1 =
    "<form name='Main'><noteinfo unid='00000001000000020000000300000004'/>"
    "<item name='Version'><text>1</text></item></form>";
constexpr const char* MainV2 =
    "<form name='Main'><noteinfo unid='00000001000000020000000300000004'/>"
    "<item name='Version'><text>2</text></item></form>";

TEST_F(DxlImportTest, SameUniversalIdReplacesTheNoteAndKeepsItsId) {
  ASSERT_EQ(Import(MainV1), 0);
  auto before = ImportedNotes();
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(Import(MainV2), 0);
  EXPECT_EQ(LogLines().back(), "Imported 1 notes (1 replaced), 0 errors, 0 warnings.");
  auto after = ImportedNotes();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].Id, before[0].Id);
  EXPECT_EQ(after[0].Unid.Note[0], 4u);
  EXPECT_EQ(Text(after[0], "Version"), "2");
  EXPECT_GT(after[0].Sequence, before[0].Sequence);
}

TEST_F(DxlImportTest, CreateOptionGivesANewUniversalIdAndIgnoreImportsNothing) {
  ASSERT_EQ(Import(MainV1), 0);
  ASSERT_EQ(Notes->DXLSetImporterProperty(Importer, 2, 1), 0);
  ASSERT_EQ(Import(MainV2), 0);
  auto notes = ImportedNotes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NE(memcmp(&notes[0].Unid, &notes[1].Unid, sizeof(UniversalId)), 0);
  EXPECT_EQ(Text(notes[1], "Version"), "2");

  ASSERT_EQ(Notes->DXLSetImporterProperty(Importer, 2, 0), 0);
  ASSERT_EQ(Notes->DXLSetImporterProperty(Importer, 9, 0), 0);
  ASSERT_EQ(Import("<view name='V'/>"), 0);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Imported 0 notes (0 replaced), 0 errors, 1 warnings."});
  EXPECT_EQ(ImportedNotes().size(), 2u);
}

TEST_F(DxlImportTest, DocumentsAndFreshUniversalIdsByOption) {
  ASSERT_EQ(Notes->DXLSetImporterProperty(Importer, 6, 1), 0);
  ASSERT_EQ(Notes->DXLSetImporterProperty(Importer, 8, 0), 0);
  ASSERT_EQ(Import("<database><document form='Memo'><noteinfo unid='00000001000000020000000300000004'/>"
                   "<item name='Subject'><text>Hi</text></item></document></database>"),
            0);
  auto notes = ImportedNotes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].Class, 0x0001);
  EXPECT_NE(notes[0].Unid.Note[0], 4u);
}

TEST_F(DxlImportTest, PropertiesTakeOnlyTheirValues) {
  struct Case {
    uint32_t Property;
    int32_t Value;
    NotesStatus Status;
  } cases[] = {{2, 6, 0}, {2, 1, 0}, {2, 0, 0}, {2, 3, DxlErr::Property}, {5, 0, 0}, {5, 2, DxlErr::Property},
               {6, 1, 0}, {7, 0, 0},  {7, 1, DxlErr::Property}, {8, 0, 0}, {9, 1, 0}, {9, -1, DxlErr::Property},
               {11, 0, DxlErr::Property}, {1, 0, DxlErr::Property}, {12, 0, DxlErr::Property}};
  for (const Case& c : cases)
    EXPECT_EQ(StatusCode(Notes->DXLSetImporterProperty(Importer, c.Property, c.Value)), c.Status)
        << c.Property << "=" << c.Value;
  MemHandle block = 0;
  EXPECT_EQ(StatusCode(Notes->DXLGetImporterProperty(Importer, 2, &block)), DxlErr::Property);
  EXPECT_EQ(StatusCode(Notes->DXLSetImporterProperty(Importer + 1000, 2, 6)), EngineErr::InvalidHandle);
  EXPECT_FALSE(Notes->DXLImporterLoggedError(Importer + 1000));
  char text[200];
  EXPECT_GT(Notes->ErrorText(DxlErr::Property, text, sizeof(text)), 0);
  EXPECT_GT(Notes->ErrorText(DxlErr::Unreadable, text, sizeof(text)), 0);
}

TEST_F(DxlImportTest, AnErrorStoresNothingOfTheDocument) {
  ASSERT_EQ(Import("<database><form name='Good'/>"
                   "<form name='Bad'><item name='R'><rawitemdata type='1'>!!</rawitemdata></item></form>"
                   "</database>"),
            0);
  EXPECT_TRUE(Notes->DXLImporterLoggedError(Importer));
  EXPECT_TRUE(ImportedNotes().empty());
  EXPECT_EQ(Notes->OpenTransactionCount(), 0u);
}

TEST_F(DxlImportTest, InsideTheCallersTransactionOnlyTheImportIsUndone) {
  ASSERT_EQ(Notes->TransactionBegin(Db), 0);
  ASSERT_EQ(Import("<form name='Kept'/>"), 0);
  ASSERT_EQ(Import("<form name='Dropped'><item name='N'><number>x</number></item></form>"), 0);
  EXPECT_TRUE(Notes->DXLImporterLoggedError(Importer));
  EXPECT_EQ(Notes->OpenTransactionCount(), 1u);
  ASSERT_EQ(Notes->TransactionCommit(Db), 0);
  auto notes = ImportedNotes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(Text(notes[0], "$TITLE"), "Kept");

  // A rollback of the caller's transaction takes the import with it.
  ASSERT_EQ(Notes->TransactionBegin(Db), 0);
  ASSERT_EQ(Import("<form name='Undone'/>"), 0);
  ASSERT_EQ(Notes->TransactionRollback(Db), 0);
  EXPECT_EQ(ImportedNotes().size(), 1u);
}

TEST_F(DxlImportTest, LogBlockBelongsToTheCaller) {
  ASSERT_EQ(Import("<form name='A'/>"), 0);
  size_t blocks = Notes->OpenBlockCount();
  MemHandle log = 0;
  ASSERT_EQ(Notes->DXLGetImporterProperty(Importer, 11, &log), 0);
  EXPECT_EQ(Notes->OpenBlockCount(), blocks + 1);
  const char* text = static_cast<const char*>(Notes->MemLock(log));
  EXPECT_EQ(std::string(text, Notes->MemSize(log) - 1), "Imported 1 notes (0 replaced), 0 errors, 0 warnings.\r\n");
  EXPECT_EQ(text[Notes->MemSize(log) - 1], '\0');
  Notes->MemUnlock(log);
  EXPECT_EQ(Notes->MemFree(log), 0);
  EXPECT_EQ(Notes->OpenBlockCount(), blocks);
}

}  // namespace

namespace {

TEST_F(DxlImportTest, ImportedDesignNotesAreInTheDesignCollection) {
  ASSERT_EQ(Import("<database><form name='Main' alias='MainAlias'/><note class='icon'>"
                   "<item name='$TITLE'><text>KV-Dummy-Carrier</text></item></note></database>"),
            0);
  CollectionHandle collection = 0;
  ASSERT_EQ(Notes->CollectionOpen(Db, Db, SpecialNote::DesignCollection, 0, &collection), 0);
  // The collection lists a note under its title and each alias.
  const struct {
    const char* Name;
    uint32_t Matches;
  } cases[] = {{"main", 2}, {"MainAlias", 1}, {"KV-Dummy-Carrier", 1}};
  for (const auto& c : cases) {
    CollectionPosition position{};
    uint32_t matches = 0;
    EXPECT_EQ(Notes->CollectionFindByName(collection, c.Name, 0x002B, &position, &matches), 0) << c.Name;
    EXPECT_EQ(matches, c.Matches) << c.Name;
  }
  EXPECT_EQ(Notes->CollectionClose(collection), 0);
}

}  // namespace
