// The DXL writer is the importer's inverse: a note written and imported
// again has the same items, in the same order, with the same names, types,
// flags and values; what DXL cannot carry is refused by the item's name.
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/dxl/DxlWriter.h"
#include "engine/store/FileObject.h"
#include "engine/store/TextList.h"
#include "tests/engine/DxlTestFixture.h"

namespace {

// The value is the string's bytes as they stand, with no terminator and no length in front, so a
// case can hold bytes that are not UTF-8.
store::StoredItem Text(const std::string& name, const std::string& text, uint16_t flags = 0) {
  return {name, ItemType::Text, flags, std::vector<unsigned char>(text.begin(), text.end())};
}

// The double is copied bit for bit, which keeps the sign of -0.0 and the pattern of a NaN.
store::StoredItem Number(const std::string& name, double value) {
  std::vector<unsigned char> bytes(8);
  memcpy(bytes.data(), &value, 8);
  return {name, ItemType::Number, 0, bytes};
}

// Builds a list value: two counts of two bytes each, low byte first, then the doubles, single
// entries before ranges. The pairs come flat, two doubles to a range: {1, 0.1} and {10, 20} give
// 02 00 01 00 and four doubles, 36 bytes. The high bytes of the counts are fixed at zero, so a
// list must stay below 256 entries and 256 ranges.
std::vector<unsigned char> NumberList(const std::vector<double>& entries, const std::vector<double>& pairs) {
  std::vector<unsigned char> out = {static_cast<unsigned char>(entries.size()), 0,
                                    static_cast<unsigned char>(pairs.size() / 2), 0};
  for (const auto* list : {&entries, &pairs})
    for (double value : *list) {
      unsigned char bytes[8];
      memcpy(bytes, &value, 8);
      out.insert(out.end(), bytes, bytes + 8);
    }
  return out;
}

// Four consecutive numbers make the ID, so seeds used in one test must lie at least four apart to
// share no word.
UniversalId Unid(uint32_t seed) { return UniversalId{{seed, seed + 1}, {seed + 2, seed + 3}}; }

// Building on the importer's fixture lets every test read back what the writer made through the
// real importer and store, not through a second parser.
class DxlWriterTest : public DxlImporterTest {
 protected:
  // Writes the note, imports what was written and gives the note stored.
  store::StoredNote RoundTrip(const store::StoredNote& note, std::string* dxl = nullptr) {
    std::string text;
    DxlUnwritable problem;
    // The checks here are EXPECT because ASSERT returns without a value and cannot stand in a
    // function that returns a note. After a failure the function runs on and may return an empty
    // note.
    EXPECT_TRUE(WriteDxlNote(note, &text, &problem)) << problem.Item << ": " << problem.Why;
    EXPECT_EQ(Import(text), 0) << LogText();
    // The status and the logged error are asked for separately, so an error that is only logged
    // still fails the test.
    EXPECT_FALSE(Notes->DXLImporterLoggedError(Importer)) << LogText() << text;
    if (dxl != nullptr) *dxl = text;
    NoteId id = 0;
    store::StoredNote back;
    // The note is looked up by its UNID because the DXL does not carry the note ID; the store may
    // give the imported note another.
    EXPECT_EQ(Store().FindByUnid(note.Unid, &id), 0) << text;
    EXPECT_EQ(Store().ReadNote(id, &back), 0);
    return back;
  }

  // The size is asserted first because the loop indexes both lists by the wanted count. That
  // ASSERT leaves only this function; the calling test goes on.
  static void ExpectSameItems(const store::StoredNote& want, const store::StoredNote& got, const std::string& dxl) {
    ASSERT_EQ(got.Items.size(), want.Items.size()) << dxl;
    for (size_t i = 0; i < want.Items.size(); ++i) {
      SCOPED_TRACE("item " + want.Items[i].Name);
      EXPECT_EQ(got.Items[i].Name, want.Items[i].Name);
      EXPECT_EQ(got.Items[i].Type, want.Items[i].Type);
      EXPECT_EQ(got.Items[i].Flags, want.Items[i].Flags);
      // Values are compared as bytes, not as numbers: a NaN equals itself here, and -0.0 read back
      // as 0.0 would fail.
      EXPECT_EQ(got.Items[i].Value, want.Items[i].Value) << dxl;
    }
  }
};

TEST_F(DxlWriterTest, EveryKindOfValueReadsBackAsItWas) {
  store::StoredNote note;
  note.Class = NoteClass::Form;
  note.Unid = Unid(0x10);
  TimeDate when = store::TimeFromUnixHundredths(178'000'000'012LL);
  // The counts in front of these three times are rewritten below to one entry and one range. These
  // need 1 + 2 * 1 = 3 times, so the length of the value still fits its counts.
  std::vector<unsigned char> timeList = TimeBytes({when, when, store::TimeFromUnixHundredths(1)}, true);
  timeList[2] = 1;  // the last two entries are one range
  timeList[0] = 1;
  store::FileObject file{"logo.gif", when, when, {'G', 'I', 'F', 0, 1}};
  // The order matters as much as the values: ExpectSameItems compares by position, so the two
  // items called Lines would fail if either side merged or regrouped items by name.
  note.Items = {
      Text("$TITLE", "Ré sumé 100% 'x'|\"Alias\" <a&b>", ItemFlagSummary),
      Text("$Flags", "", ItemFlagSummary),
      Text("Lines", "one\ntwo\r\nthree\rfour\tfive  "),
      Text("Controls", std::string("a\x01\x1f\x7f", 4) + "\xC2\x85 \xEF\xBF\xBF end"),
      Text("NotUtf8", "caf\xE9 \xFF"),
      Text("Blanks", "   "),
      Text("Empty", ""),
      Text("Markup", "<richtext><par def=\"1\">a &amp; b<break/>c</par></richtext>"),
      Text("NotMarkup", "<b>not closed"),
      Text("TextOfATag", "<text>x</text>"),
      Text("$DXL_x", "<x/><noteinfo unid=\"000000000000000000000000000000FF\"/>"),
      {"List", ItemType::TextList, ItemFlagNames | ItemFlagReaders, store::EncodeTextList({"a|b", "", "ü\nx"})},
      {"EmptyList", ItemType::TextList, 0, store::EncodeTextList({})},
      Number("Half", 2.5),
      Number("Tiny", 5e-324),
      Number("Huge", -1.7976931348623157e308),
      Number("MinusZero", -0.0),
      Number("NotANumber", std::numeric_limits<double>::quiet_NaN()),
      {"Numbers", ItemType::NumberRange, 0, NumberList({1, 0.1}, {10, 20})},
      {"NoNumbers", ItemType::NumberRange, 0, NumberList({}, {})},
      {"When", ItemType::Time, 0, TimeBytes({when}, false)},
      {"Times", ItemType::TimeRange, 0, timeList},
      {"Raw", ItemType::Raw, ItemFlagSign, std::vector<unsigned char>(200, 0xA5)},
      {"Odd", 0x1234, 0, {}},
      {"$FILE", ItemType::Object, 0, store::EncodeFileObject(file)},
      {"Unnamed", ItemType::Object, 0, store::EncodeFileObject({"", {}, {}, {1, 2}})},
      {"NoTimes", ItemType::Object, 0, store::EncodeFileObject({"a b.txt", {}, {}, {}})},
      {"Owners", ItemType::Text, ItemFlagReadWriters | ItemFlagNames | ItemFlagProtected | ItemFlagPlaceholder |
                                     ItemFlagSeal | ItemFlagSummary,
       {'x'}},
      Text("Lines", "a second item of a name keeps its place"),
  };
  std::string dxl;
  store::StoredNote back = RoundTrip(note, &dxl);
  ExpectSameItems(note, back, dxl);
  // The title is split at its bar into name and alias. Inside the double-quoted attributes the
  // quotes, the ampersand and the angle brackets are escaped, while the apostrophes can stay.
  EXPECT_NE(dxl.find("<form xmlns=\"urn:quorvane:dxl\" name=\"Ré sumé 100% 'x'\" alias=\"&quot;Alias&quot; "
                     "&lt;a&amp;b&gt;\">"),
            std::string::npos)
      << dxl;
  // Text that is itself a well-formed richtext element goes out as markup, not escaped, and must
  // still come back as the same text.
  EXPECT_NE(dxl.find("<item name=\"Markup\"><richtext><par def=\"1\">"), std::string::npos) << dxl;
  EXPECT_NE(dxl.find("<item name=\"Half\"><number>2.5</number></item>"), std::string::npos) << dxl;
  // XML 1.0 has no way to write 0x01, 0x1F or U+FFFF, even as a character reference, so each
  // becomes an element with its decimal code: 1, 31 and 65535. 0x7F and U+0085 are allowed and
  // stay as bytes.
  EXPECT_NE(dxl.find("<item name=\"Controls\"><text>a<nonxmlchar value=\"1\"/><nonxmlchar value=\"31\"/>\x7f\xC2\x85 "
                     "<nonxmlchar value=\"65535\"/> end</text>"),
            std::string::npos)
      << dxl;
  // The size counts the file's content alone: G, I, F, 0 and 1 are five bytes, the zero included.
  EXPECT_NE(dxl.find("<item name=\"$FILE\"><object><file name=\"logo.gif\" size=\"5\" compression=\"none\" "
                     "encoding=\"none\"><created><datetime>"),
            std::string::npos)
      << dxl;
  // A lone E9 or FF byte is not UTF-8, so the value cannot be a text element and goes out as raw
  // data together with its type in hex.
  EXPECT_NE(dxl.find("<item name=\"NotUtf8\"><rawitemdata type=\"0500\">"), std::string::npos) << dxl;
  // A line feed becomes a break element. A carriage return has to be a character reference, since
  // an XML parser turns a literal one into a line feed; so "\r\n" gives both, one after the other.
  EXPECT_NE(dxl.find("<text>one<break/>two&#13;<break/>three&#13;four\tfive  </text>"), std::string::npos) << dxl;
}

// The same class can give either root. A form with $Flags becomes a subform or a form, but without
// that item it stays a plain note; an Info note needs no $Flags. The round trip in each case shows
// that the chosen root neither adds nor loses an item.
TEST_F(DxlWriterTest, TheRootIsTheDesignElementOnlyWhenItsAttributesMakeNothingNew) {
  // Root is the start tag up to its closing bracket, so an attribute too many or too few makes the
  // search fail. The title "|only an alias" therefore has to give a sharedfield with neither name
  // nor alias.
  struct Case {
    uint16_t Class;
    std::vector<store::StoredItem> Items;
    const char* Root;
  } cases[] = {
      {NoteClass::Form, {Text("$TITLE", "S|s"), Text("$Flags", "U")}, "<subform xmlns=\"urn:quorvane:dxl\" name=\"S\" alias=\"s\">"},
      {NoteClass::Form, {Text("$TITLE", "No flags")}, "<note class=\"form\" xmlns=\"urn:quorvane:dxl\">"},
      {NoteClass::View, {Text("$Flags", "F"), Text("$TITLE", "Folder")}, "<folder xmlns=\"urn:quorvane:dxl\" name=\"Folder\">"},
      {NoteClass::Filter, {Text("$TITLE", "A"), Text("$Flags", "f")}, "<note class=\"filter\" xmlns=\"urn:quorvane:dxl\">"},
      {NoteClass::Filter, {Text("$TITLE", "L"), Text("$Flags", "s")}, "<scriptlibrary xmlns=\"urn:quorvane:dxl\" name=\"L\">"},
      {NoteClass::Info, {Text("$TITLE", "About")}, "<helpaboutdocument xmlns=\"urn:quorvane:dxl\" name=\"About\">"},
      {NoteClass::Replformula, {Text("$TITLE", "R")}, "<note class=\"replicationformula\" xmlns=\"urn:quorvane:dxl\">"},
      {NoteClass::Field, {Text("$Flags", ""), Text("$TITLE", "|only an alias")}, "<sharedfield xmlns=\"urn:quorvane:dxl\">"},
  };
  uint32_t seed = 0x100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Root);
    store::StoredNote note;
    note.Class = c.Class;
    // The step of 8 is wider than the four numbers Unid takes from a seed, so no two cases share
    // an ID and each lookup finds its own note.
    note.Unid = Unid(seed += 8);
    note.Items = c.Items;
    std::string dxl;
    store::StoredNote back = RoundTrip(note, &dxl);
    EXPECT_EQ(back.Class, c.Class);
    ExpectSameItems(note, back, dxl);
    EXPECT_NE(dxl.find(c.Root), std::string::npos) << dxl;
  }
}

// The updatedby and body elements are children of the note, not items. The inner comment and the
// escapes must survive; the quotes round an attribute may change from single to double.
TEST_F(DxlWriterTest, ANotesChildKeptAsDxlTextIsWrittenBackAsThatChild) {
  ASSERT_EQ(Import("<note class='form' xmlns='urn:quorvane:dxl'><noteinfo unid='00000000000000000000000000000ABC'/>"
                   "<item name='$TITLE'><text>Kept</text></item>"
                   "<updatedby><name>CN=Jane Doe/O=Acme</name><!-- c --></updatedby>"
                   "<body a='1&amp;2'>x &lt; y</body></note>"),
            0)
      << LogText();
  NoteId id = 0;
  store::StoredNote imported;
  // In the text of a UNID the second number of each pair comes first, so the last eight digits,
  // 00000ABC, are the first number of the second pair.
  UniversalId unid{{0, 0}, {0xABC, 0}};
  ASSERT_EQ(Store().FindByUnid(unid, &id), 0);
  ASSERT_EQ(Store().ReadNote(id, &imported), 0);
  std::string dxl;
  DxlUnwritable problem;
  ASSERT_TRUE(WriteDxlNote(imported, &dxl, &problem));
  // The line breaks in the searched text show that the child stands on a line of its own and is
  // not wrapped in an item.
  EXPECT_NE(dxl.find("\n<updatedby><name>CN=Jane Doe/O=Acme</name><!-- c --></updatedby>\n"), std::string::npos)
      << dxl;
  EXPECT_NE(dxl.find("\n<body a=\"1&amp;2\">x &lt; y</body>\n"), std::string::npos) << dxl;
  // The first note must go before the round trip, so that the lookup by UNID can find only the
  // note made from the written text.
  ASSERT_EQ(Store().DeleteNote(id), 0);
  ExpectSameItems(imported, RoundTrip(imported), dxl);
}

TEST_F(DxlWriterTest, AnItemDxlCannotCarryIsRefusedByName) {
  // The name of 256 bytes is one over the limit. The great value has 12,582,913 bytes, one more
  // than three quarters of 16 MiB: at four characters for three bytes it would pass 16 MiB.
  struct Case {
    store::StoredItem Item;
    const char* Why;
  } cases[] = {
      {Text(std::string("Bell\x07", 5), "x"), "its name holds bytes that XML cannot carry"},
      {Text("Caf\xE9", "x"), "its name holds bytes that XML cannot carry"},
      {Text(std::string(256, 'n'), "x"), "its name is empty or longer than 255 bytes"},
      {Text("Flagged", "x", 0x0008), "its flags 0x0008 have no attribute in DXL"},
      {{"Great", ItemType::Raw, 0, std::vector<unsigned char>((16u << 20) / 4 * 3 + 1)},
       "its value is larger than the importer takes"},
  };
  for (const Case& c : cases) {
    store::StoredNote note;
    note.Class = NoteClass::Form;
    note.Unid = Unid(0x200);
    note.Items = {Text("$TITLE", "T"), c.Item};
    // The title in front of the refused item could be written, so text put out piece by piece
    // would show here: a refused note must leave the caller's string untouched.
    std::string out = "before";
    DxlUnwritable problem;
    EXPECT_FALSE(WriteDxlNote(note, &out, &problem));
    EXPECT_EQ(problem.Item, c.Item.Name);
    EXPECT_EQ(problem.Why, c.Why);
    EXPECT_EQ(out, "before");
  }
}

TEST_F(DxlWriterTest, TheSameNoteGivesTheSameBytesWithoutItsIdSequenceOrTimes) {
  store::StoredNote note;
  note.Class = NoteClass::View;
  note.Unid = Unid(0x300);
  note.Items = {Text("$TITLE", "V"), Text("$Flags", "")};
  std::string first, second;
  DxlUnwritable problem;
  ASSERT_TRUE(WriteDxlNote(note, &first, &problem));
  // These three fields differ between two writes of an otherwise equal note, so if one of them
  // reached the text the comparison would fail.
  note.Id = 0x44;
  note.Sequence = 9;
  note.Modified = store::TimeFromUnixHundredths(12345);
  ASSERT_TRUE(WriteDxlNote(note, &second, &problem));
  EXPECT_EQ(first, second);
  // The whole text is fixed here, line breaks included. Seed 0x300 shows the order of the UNID's
  // numbers, 301, 300, 303, 302, and an empty text item is an empty element.
  EXPECT_EQ(first,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<view xmlns=\"urn:quorvane:dxl\" name=\"V\">\n"
            "<noteinfo unid=\"00000301000003000000030300000302\"/>\n"
            "<item name=\"$TITLE\"><text>V</text></item>\n"
            "<item name=\"$Flags\"><text/></item>\n"
            "</view>\n");
}

}  // namespace
