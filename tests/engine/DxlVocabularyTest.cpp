// The item vocabulary of design exports: breaks and non-XML characters in
// texts, ranges in lists, formulas, attached files, the item attributes and
// the note class words, what is kept as DXL text (always with a warning),
// and the raw note corpus of tests/engine/fixtures/rawnotes.
#include <cstring>
#include <map>

#include "engine/formula/FormulaCompiler.h"
#include "engine/formula/FormulaImage.h"
#include "engine/store/FileObject.h"
#include "tests/engine/DxlTestFixture.h"

namespace {

using DxlVocabularyTest = DxlImporterTest;

std::vector<unsigned char> Bytes(const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); }

// Builds the expected value of a number list: the count of single entries, the count of ranges,
// then the doubles, singles first and two for each range. Only the low byte of each count is
// written, so both must stay below 256. The doubles are copied in the host's own byte order.
std::vector<unsigned char> Numbers(uint16_t count, uint16_t ranges, std::initializer_list<double> values) {
  std::vector<unsigned char> out = {static_cast<unsigned char>(count), 0, static_cast<unsigned char>(ranges), 0};
  for (double d : values) {
    unsigned char bytes[8];
    memcpy(bytes, &d, 8);
    out.insert(out.end(), bytes, bytes + 8);
  }
  return out;
}

TimeDate Utc(int y, int mo, int d, int h, int mi, int s) {
  // The store's time is built from hundredths of a second since 1970, hence the final factor of
  // 100. The day count is 64 bits wide, which carries the whole sum past the range of a 32-bit
  // int.
  return store::TimeFromUnixHundredths((DaysSinceEpoch(y, mo, d) * 86400 + h * 3600 + mi * 60 + s) * 100);
}

// The one imported note's items by name.
std::map<std::string, store::StoredItem> ItemsOf(const std::vector<store::StoredNote>& notes) {
  // If a name occurs twice, the later item wins. Tests look items up with the map's [], so an item
  // that was not imported appears as an empty one and fails the comparison rather than the lookup.
  std::map<std::string, store::StoredItem> items;
  EXPECT_EQ(notes.size(), 1u);
  if (!notes.empty())
    for (const auto& item : notes[0].Items) items[item.Name] = item;
  return items;
}

TEST_F(DxlVocabularyTest, TextsCarryTheirBreaksAndTheCharactersXmlCannot) {
  // Each <break/> becomes one line feed, and the two spaces before B must survive. The nonxmlchar
  // values are decimal character codes, and blanks around them are allowed: 1 gives the byte 01,
  // and ' 233 ' gives U+00E9, stored as the UTF-8 bytes C3 A9.
  ASSERT_EQ(Import("<note class='filter'>\n"
                   "<item name='$ScriptLib'><text>Sub A<break/>  B<break/><break/>End Sub<nonxmlchar value='1'/>"
                   "<nonxmlchar value=' 233 '/></text></item>\n"
                   "<item name='L'><textlist><text>one<break/>two</text><text><break/></text></textlist></item>\n"
                   "</note>"),
            0);
  ASSERT_FALSE(Notes->DXLImporterLoggedError(Importer)) << LogText();
  auto items = ItemsOf(ImportedNotes());
  EXPECT_EQ(items["$ScriptLib"].Type, ItemType::Text);
  EXPECT_EQ(ValueText(items["$ScriptLib"]), "Sub A\n  B\n\nEnd Sub\x01\xC3\xA9");
  // A break inside an entry does not split it, and an entry of a lone break is kept as a line
  // feed: two entries in, two entries out.
  EXPECT_EQ(items["L"].Value, store::EncodeTextList({"one\ntwo", "\n"}));
}

TEST_F(DxlVocabularyTest, ListsHoldRangesAfterTheirEntries) {
  ASSERT_EQ(Import("<form name='R'>\n"
                   "<item name='N'><numberlist><number>1</number>\n"
                   "  <numberpair><number>2</number><number>5</number></numberpair>\n"
                   "  <number>9</number></numberlist></item>\n"
                   "<item name='D'><datetimelist>\n"
                   "  <datetimepair><datetime dst='true'>20260701T080000,00-04</datetime>"
                   "<datetime dst='true'>20260701T170000,00-04</datetime></datetimepair>\n"
                   "  <datetime>20261218T093740,00+0130</datetime></datetimelist></item>\n"
                   "</form>"),
            0);
  ASSERT_FALSE(Notes->DXLImporterLoggedError(Importer)) << LogText();
  auto items = ItemsOf(ImportedNotes());
  EXPECT_EQ(items["N"].Type, ItemType::NumberRange);
  // The document has 1, the pair 2 to 5, then 9. The value has both single entries first and the
  // pair last, so document order holds only within each kind.
  EXPECT_EQ(items["N"].Value, Numbers(2, 1, {1, 9, 2, 5}));
  // One single entry and one range, two bytes each with the low byte first. TimeBytes writes only
  // the form without ranges, so the header is laid out here.
  std::vector<unsigned char> times = {1, 0, 1, 0};
  // The single time comes first although the document puts it after the pair. The offset is taken
  // off to reach UTC: 09:37:40 at +01:30 is 08:07:40, and 08:00 at -04 is 12:00. The dst attribute
  // adds no further hour, because the offset given already covers it.
  for (const TimeDate& t : {Utc(2026, 12, 18, 8, 7, 40), Utc(2026, 7, 1, 12, 0, 0), Utc(2026, 7, 1, 21, 0, 0)}) {
    auto bytes = TimeBytes({t}, false);
    times.insert(times.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(items["D"].Type, ItemType::TimeRange);
  EXPECT_EQ(items["D"].Value, times);
}

TEST_F(DxlVocabularyTest, AFormulaBecomesAFormulaItem) {
  ASSERT_EQ(Import("<note class='view'>\n"
                   "<item name='$Formula'><formula>SELECT Form = \"Order\"</formula></item>\n"
                   "<item name='$Compiled'><formula compiled='true'>\n  AAECAw==\n</formula></item>\n"
                   "<item name='$Wide'><formula>@Unknown(1)</formula></item>\n"
                   "</note>"),
            0);
  ASSERT_FALSE(Notes->DXLImporterLoggedError(Importer)) << LogText();
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Warning at line 6, column 20: the formula of item '$Wide' is kept as its source, which the "
                            "engine does not compile: Formula error: unknown @function at line 1, column 1",
                            "Imported 1 notes (0 replaced), 0 errors, 1 warnings.",
                        }));
  auto items = ItemsOf(ImportedNotes());

  // Compiled by the engine, with the source beside the code.
  EXPECT_EQ(items["$Formula"].Type, ItemType::Formula);
  FormulaImage image;
  ASSERT_TRUE(DecodeFormula(std::string(items["$Formula"].Value.begin(), items["$Formula"].Value.end()), &image));
  std::string code;
  FormulaError error{};
  // The expected code comes from the engine's own compiler, so this checks that the importer
  // stores what the compiler yields, and it keeps holding when the code format changes.
  ASSERT_TRUE(CompileFormula("SELECT Form = \"Order\"", &code, &error));
  EXPECT_EQ(image.Code, code);
  EXPECT_EQ(image.Source, "SELECT Form = \"Order\"");

  EXPECT_EQ(items["$Compiled"].Type, ItemType::Formula);
  // The base64 text decodes to these four bytes and they are stored as they are: no image is
  // wrapped around them and nothing is compiled. The line breaks and blanks around the text do not
  // count.
  EXPECT_EQ(items["$Compiled"].Value, (std::vector<unsigned char>{0, 1, 2, 3}));

  EXPECT_EQ(items["$Wide"].Type, ItemType::Formula);
  // The type is still Formula, but the value is the bare source text and not an encoded image, so
  // code that reads formula items must be ready for both.
  EXPECT_EQ(ValueText(items["$Wide"]), "@Unknown(1)");
}

TEST_F(DxlVocabularyTest, AnImageResourcesFileBecomesAnAttachedFile) {
  // The base64 is broken over two lines and decodes to the four bytes "GIF8", which must agree
  // with size='4'. With another size the whole object would be kept as text, as the case with
  // size='9' in the next test shows.
  ASSERT_EQ(Import("<note class='form'>\n"
                   "<item name='$FILE' summary='true' sign='true'><object><file hosttype='bytearrayext' "
                   "compression='none' flags='storedindoc' encoding='none' name='dot.gif' size='4'>\n"
                   "<created><datetime dst='true'>20260619T110000,00+01</datetime></created>\n"
                   "<modified><datetime>20260620T110000,00+01</datetime></modified>\n"
                   "<filedata>\nR0lG\nOA==\n</filedata></file></object></item>\n"
                   "</note>"),
            0);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Imported 1 notes (0 replaced), 0 errors, 0 warnings."});
  auto items = ItemsOf(ImportedNotes());
  EXPECT_EQ(items["$FILE"].Type, ItemType::Object);
  EXPECT_EQ(items["$FILE"].Flags, ItemFlagSummary | ItemFlagSign);
  store::FileObject file;
  ASSERT_TRUE(store::DecodeFileObject(items["$FILE"].Value, &file));
  EXPECT_EQ(file.Name, "dot.gif");
  EXPECT_EQ(file.Data, Bytes("GIF8"));
  // Both times are 11:00 at +01 and so 10:00 UTC, one with the dst attribute and one without it.
  // They are compared by the bytes an item would hold.
  EXPECT_EQ(TimeBytes({file.Created}, false), TimeBytes({Utc(2026, 6, 19, 10, 0, 0)}, false));
  EXPECT_EQ(TimeBytes({file.Modified}, false), TimeBytes({Utc(2026, 6, 20, 10, 0, 0)}, false));
}

// One item that the importer understands as XML but cannot store in its own type, with the exact
// warning and text it must leave behind.
struct KeptCase {
  const char* Item;     // the <item> element
  const char* Warning;  // the log's warning line
  const char* Kept;     // the text item's value
};

TEST_F(DxlVocabularyTest, WhatIsNotRepresentedIsKeptAsDxlTextWithAWarning) {
  const KeptCase cases[] = {
      {"<item name='Body'><richtext><par>Hi<break/>there</par></richtext></item>",
       "Warning at line 2, column 19: the <richtext> of item 'Body' is kept as its DXL text",
       "<richtext><par>Hi<break/>there</par></richtext>"},
      {"<item name='$FILE'><object><file name='a.txt' compression='huff'><filedata>AA==</filedata></file></object></item>",
       "Warning at line 2, column 20: the <object> of item '$FILE' is kept as its DXL text: a file of compression "
       "'huff' is not represented",
       "<object><file name=\"a.txt\" compression=\"huff\"><filedata>AA==</filedata></file></object>"},
      {"<item name='$FILE'><object><embeddedobject/></object></item>",
       "Warning at line 2, column 20: the <object> of item '$FILE' is kept as its DXL text: <embeddedobject> in "
       "<object> is not represented",
       "<object><embeddedobject/></object>"},
      {"<item name='$FILE'><object><file name='a.txt' size='9'><filedata>AA==</filedata></file></object></item>",
       "Warning at line 2, column 20: the <object> of item '$FILE' is kept as its DXL text: a file whose data is not "
       "of its size is not represented",
       "<object><file name=\"a.txt\" size=\"9\"><filedata>AA==</filedata></file></object>"},
      {"<item name='D'><datetime>20261218</datetime></item>",
       "Warning at line 2, column 16: the <datetime> of item 'D' is kept as its DXL text: a date without a time, or a "
       "time without a date, is not represented",
       "<datetime>20261218</datetime>"},
      {"<item name='L'><datetimelist><datetime dst='true'>20261218T093740,00+01</datetime><datetimepair>"
       "<datetime>T080000</datetime><datetime>T170000,00-05</datetime></datetimepair></datetimelist></item>",
       "Warning at line 2, column 16: the <datetimelist> of item 'L' is kept as its DXL text: a date without a time, "
       "or a time without a date, is not represented",
       "<datetimelist><datetime dst=\"true\">20261218T093740,00+01</datetime><datetimepair><datetime>T080000</datetime>"
       "<datetime>T170000,00-05</datetime></datetimepair></datetimelist>"},
      {"<item name='$FILE'><object><file name='a.txt'/></object></item>",
       "Warning at line 2, column 20: the <object> of item '$FILE' is kept as its DXL text: a file without its data "
       "is not represented",
       "<object><file name=\"a.txt\"/></object>"},
  };
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(c.Item);
    ASSERT_EQ(Import(std::string("<note class='form'>\n") + c.Item + "\n</note>"), 0);
    ASSERT_FALSE(Notes->DXLImporterLoggedError(Importer)) << LogText();
    EXPECT_EQ(LogLines(), (std::vector<std::string>{c.Warning, "Imported 1 notes (0 replaced), 0 errors, 1 warnings."}));
    auto notes = ImportedNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].Items[0].Type, ItemType::Text);
    // The kept text is written anew from the parsed elements and not copied from the input:
    // attributes quoted with ' in the document come back quoted with ".
    EXPECT_EQ(ValueText(notes[0].Items[0]), c.Kept);
    // Deleting the note lets the next round, and the import after the loop, start with no imported
    // notes; the size check above counts on that.
    ASSERT_EQ(Notes->NoteDelete(Db, notes[0].Id, 1), 0);
  }
  // Content of the note outside any item.
  ASSERT_EQ(Import("<form name='F'>\n  <updatedby><name>CN=A/O=B</name></updatedby></form>"), 0);
  // An element outside any item has no item to stay in, so it gets one named '$DXL_' plus the
  // element's name. The column is 3 because of the two blanks before the tag.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Warning at line 2, column 3: <updatedby> is kept as its DXL text in the item '$DXL_updatedby'",
                            "Imported 1 notes (0 replaced), 0 errors, 1 warnings.",
                        }));
}

TEST_F(DxlVocabularyTest, ItemAttributesBecomeItemFlags) {
  // Both 'seal' and 'sealed' set the same flag, an attribute of 'false' sets none, and a
  // placeholder needs no value element.
  ASSERT_EQ(Import("<note class='form'>"
                   "<item name='P' placeholder='true'/>"
                   "<item name='S' seal='true'><text>a</text></item>"
                   "<item name='Z' sealed='true'><text>b</text></item>"
                   "<item name='A' authors='true' names='true' protected='true' summary='false'><text>c</text></item>"
                   "<item name='R' readers='true' sign='true' summary='true'><text>d</text></item>"
                   "</note>"),
            0);
  auto items = ItemsOf(ImportedNotes());
  // The flags are compared whole and not bit by bit, so a flag that the importer added by itself
  // would fail these lines too.
  EXPECT_EQ(items["P"].Flags, ItemFlagPlaceholder);
  EXPECT_EQ(items["S"].Flags, ItemFlagSeal);
  EXPECT_EQ(items["Z"].Flags, ItemFlagSeal);
  EXPECT_EQ(items["A"].Flags, ItemFlagReadWriters | ItemFlagNames | ItemFlagProtected);
  EXPECT_EQ(items["R"].Flags, ItemFlagReaders | ItemFlagSign | ItemFlagSummary);
}

TEST_F(DxlVocabularyTest, EveryNoteClassWordOfTheVocabulary) {
  const struct {
    // Several words may lead to one class: 'field' and 'sharedfield' do, and so do 'replformula'
    // and 'replicationformula'.
    const char* Word;
    uint16_t Class;
  } cases[] = {
      {"form", NoteClass::Form},          {"view", NoteClass::View},
      {"filter", NoteClass::Filter},      {"sharedfield", NoteClass::Field},
      {"field", NoteClass::Field},        {"icon", NoteClass::Icon},
      {"helpindex", NoteClass::HelpIndex}, {"replicationformula", NoteClass::Replformula},
      {"replformula", NoteClass::Replformula}, {"helpaboutdocument", NoteClass::Info},
      {"helpusingdocument", NoteClass::Help},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Word);
    ASSERT_EQ(Import(std::string("<note class='") + c.Word + "'><item name='$TITLE'><text>T</text></item></note>"), 0);
    ASSERT_FALSE(Notes->DXLImporterLoggedError(Importer)) << LogText();
    auto notes = ImportedNotes();
    ASSERT_EQ(notes.size(), 1u);
    // The mask leaves only the class bits, so any other bit the stored class carries does not
    // disturb the comparison.
    EXPECT_EQ(notes[0].Class & NoteClass::All, c.Class);
    // Each word must leave exactly one imported note, so this one goes before the next is read.
    // The 'icon' word passes the size check because ImportedNotes leaves out only the database's
    // own icon note, by its id.
    ASSERT_EQ(Notes->NoteDelete(Db, notes[0].Id, 1), 0);
  }
  // The ACL and the design collection are the database's own.
  ASSERT_EQ(Import("<database><note class='acl'/>\n<note class='designcollection'/></database>"), 0);
  // Both notes are skipped for different reasons, one by the import options and one by a fixed
  // rule. Skipping is a warning, so the import succeeds with a count of 0.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Warning at line 1, column 11: <note> is not imported: the import options leave ACLs out",
                            "Warning at line 2, column 1: <note> is not imported: the design collection is the database's own",
                            "Imported 0 notes (0 replaced), 0 errors, 2 warnings.",
                        }));
  EXPECT_TRUE(ImportedNotes().empty());
}

TEST_F(DxlVocabularyTest, FaultsInTheNewElementsAreErrors) {
  // Here the content itself is faulty, so the whole note is dropped, unlike content that is merely
  // not represented. The date 20261218 without a time is kept with a warning, while 20261340, with
  // month 13 and day 40, is an error. The value 55296 is D800 in hex, the first surrogate, which
  // is no character by itself.
  const struct {
    const char* Item;
    const char* Line;
  } cases[] = {
      {"<item name='T'><text>a<nonxmlchar value='x'/></text></item>",
       "Error at line 1, column 42: the nonxmlchar value 'x' of item 'T' is no character code"},
      {"<item name='T'><text>a<nonxmlchar value='55296'/></text></item>",
       "Error at line 1, column 42: the nonxmlchar value '55296' of item 'T' is no character code"},
      {"<item name='T'><text><break>x</break></text></item>", "Error at line 1, column 41: text does not belong in <break>"},
      {"<item name='N'><numberlist><numberpair><number>1</number></numberpair></numberlist></item>",
       "Error at line 1, column 47: a <numberpair> of item 'N' holds two values, not 1"},
      {"<item name='N'><numberlist><numberpair><text>1</text></numberpair></numberlist></item>",
       "Error at line 1, column 59: <text> does not belong in a <numberpair>"},
      {"<item name='N'><textlist><numberpair/></textlist></item>",
       "Error at line 1, column 45: <numberpair> does not belong in a <textlist>"},
      {"<item name='D'><datetime>20261340</datetime></item>",
       "Error at line 1, column 35: '20261340' of item 'D' is not a date and time"},
      {"<item name='D'><datetime>T256000</datetime></item>",
       "Error at line 1, column 35: 'T256000' of item 'D' is not a date and time"},
      {"<item name='F'><formula compiled='true'>@@</formula></item>",
       "Error at line 1, column 35: the compiled formula of item 'F' is not valid base64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Item);
    // All is on one line: the note tag takes 19 characters and an item tag with a one-letter name
    // 15, so the item's content starts at column 35. The call returns 0 even so; only the log
    // tells of the error.
    EXPECT_EQ(Import(std::string("<note class='form'>") + c.Item + "</note>"), 0);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{c.Line, "Imported 0 notes (0 replaced), 1 errors, 0 warnings."}));
    EXPECT_TRUE(ImportedNotes().empty());
  }
}

TEST(FormulaImageSource, TheSourceTravelsWithTheCodeAndACutImageIsRefused) {
  FormulaImage image;
  // Code, one column and the source are all filled, so that the cuts below fall into each part of
  // the encoded image.
  image.Code = "\x08";
  image.Columns.push_back({"C", "\x01"});
  image.Source = "SELECT @All";
  const std::string bytes = EncodeFormula(image);
  FormulaImage decoded;
  ASSERT_TRUE(DecodeFormula(bytes, &decoded));
  EXPECT_EQ(decoded.Source, "SELECT @All");
  EXPECT_EQ(decoded.Columns.size(), 1u);
  // Tries each proper prefix, from the empty string to all but the last byte. The decoder must
  // notice a missing end wherever it falls, even inside the source, which comes beside the code.
  // The fields of decoded are checked before this loop because it hands the same object to every
  // failing call.
  for (size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_FALSE(DecodeFormula(bytes.substr(0, cut), &decoded));
}

TEST(FileObjectValue, RoundTripsAndRefusesAnythingElse) {
  // The two times differ in every field but the year, so a decoder that swapped them would be
  // caught by the check of Modified.
  store::FileObject file{"a.gif", Utc(2026, 1, 2, 3, 4, 5), Utc(2026, 2, 3, 4, 5, 6), Bytes("GIF89a")};
  const std::vector<unsigned char> value = store::EncodeFileObject(file);
  store::FileObject decoded;
  ASSERT_TRUE(store::DecodeFileObject(value, &decoded));
  EXPECT_EQ(decoded.Name, "a.gif");
  EXPECT_EQ(decoded.Data, file.Data);
  EXPECT_EQ(TimeBytes({decoded.Modified}, false), TimeBytes({file.Modified}, false));
  // As with the formula image, each shorter value down to the empty one must be refused, so a
  // truncated item cannot pass for a file with less data.
  for (size_t cut = 0; cut < value.size(); ++cut)
    EXPECT_FALSE(store::DecodeFileObject(std::vector<unsigned char>(value.begin(), value.begin() + cut), &decoded));
}

// Every file of the corpus imports on its own with no error; the only
// warning of each is its <updatedby>, and the form's rich text.
TEST_F(DxlVocabularyTest, TheRawNoteCorpusImports) {
  const char* files[] = {"agent",    "dbicon",  "folder",        "form",         "frameset",     "helpabout",
                         "helpusing", "imageresource", "library", "outline",      "page",         "sharedaction",
                         "sharedcolumn", "sharedfield", "subform", "view"};
  for (const char* name : files) {
    SCOPED_TRACE(name);
    std::string text;
    {
      std::ifstream in(std::string(TESSELD_SOURCE_DIR) + "/tests/engine/fixtures/rawnotes/" + name + ".dxl");
      std::stringstream all;
      all << in.rdbuf();
      text = all.str();
    }
    // A file that cannot be opened also reads as empty text, so this stops a wrong name or path
    // here, before it looks like a fault of the importer.
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(Import(text), 0);
    ASSERT_FALSE(Notes->DXLImporterLoggedError(Importer)) << LogText();
    std::vector<std::string> lines = LogLines();
    // Only the last line is compared, so the wording of the warnings is free but their number is
    // not. The count of replaced notes must be 0, so no file may take the place of a note from an
    // earlier one.
    EXPECT_EQ(lines.back(), std::string("Imported 1 notes (0 replaced), 0 errors, ") +
                                (std::string(name) == "form" ? "2" : "1") + " warnings.");
  }
  // Nothing is deleted between the files, so the notes add up to one for each of the 16 names. A
  // file added to the list changes this number too.
  EXPECT_EQ(ImportedNotes().size(), 16u);
}

}  // namespace
