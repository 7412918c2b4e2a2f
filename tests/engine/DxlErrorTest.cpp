// Documents the importer refuses: the lines of its log (with line and
// column), whether the import call itself fails, and that nothing is stored.
#include "engine/dxl/DxlStatus.h"
#include "tests/engine/DxlTestFixture.h"

namespace {

using DxlErrorTest = DxlImporterTest;

struct ErrorCase {
  const char* Dxl;
  NotesStatus Status;  // of the import call
  const char* Line;    // the error line of the log
};

TEST_F(DxlErrorTest, EachFaultIsLoggedWithItsPlace) {
  const ErrorCase cases[] = {
      {"", DxlErr::Unreadable, "Error at line 1, column 1: the input is empty"},
      {"<form name='A'>\n  <item name='x'><text>a</text></itm>\n</form>", DxlErr::Unreadable,
       "Error at line 2, column 38: the document is not well-formed XML: Opening and ending tag mismatch: item line 2 "
       "and itm"},
      {"<form name='A'>unfinished", DxlErr::Unreadable,
       "Error at line 1, column 26: the document is not well-formed XML: Extra content at the end of the document"},
      {"<memo name='A'/>", 0, "Error at line 1, column 1: the root element <memo> is neither a design element nor a database"},
      {"<form name='A'>\n<item name='R'>\n  <rawitemdata type='1'>AB$D</rawitemdata></item></form>", 0,
       "Error at line 3, column 3: the rawitemdata of item 'R' is not valid base64"},
      {"<form name='A'><item name='R'><rawitemdata type='1'>QUJD=QUJD</rawitemdata></item></form>", 0,
       "Error at line 1, column 31: the rawitemdata of item 'R' is not valid base64"},
      {"<form name='A'><item name='R'><rawitemdata type='1'>QUJ</rawitemdata></item></form>", 0,
       "Error at line 1, column 31: the rawitemdata of item 'R' is not valid base64"},
      {"<form name='A'><item name='R'><rawitemdata>AA==</rawitemdata></item></form>", 0,
       "Error at line 1, column 31: rawitemdata of item 'R' needs a hexadecimal type, not ''"},
      {"<form name='\xc3\xa9\xc3\xa9'><item name='R'><rawitemdata type='zz'>AA==</rawitemdata></item></form>", 0,
       "Error at line 1, column 32: rawitemdata of item 'R' needs a hexadecimal type, not 'zz'"},
      {"<form name='A'><item name='N'>\n\t<number>1.2.3</number></item></form>", 0,
       "Error at line 2, column 2: '1.2.3' of item 'N' is not a number"},
      {"<form name='A'>\r\n<item name='N'><number>x</number></item></form>", 0,
       "Error at line 2, column 16: 'x' of item 'N' is not a number"},
      {"<form name='A'><item name='D'><datetime>20261340T000000</datetime></item></form>", 0,
       "Error at line 1, column 31: '20261340T000000' of item 'D' is not a date and time"},
      {"<form name='A'><noteinfo unid='XYZ'/></form>", 0,
       "Error at line 1, column 16: the universal ID 'XYZ' is not 32 hexadecimal digits"},
      {"<form name='A'><item><text>x</text></item></form>", 0, "Error at line 1, column 16: an item needs a name"},
      {"<note class='bogus'/>", 0, "Error at line 1, column 1: <note> has the unknown class 'bogus'"},
      {"<form name='A'><item name='T'><text>a</text><text>b</text></item></form>", 0,
       "Error at line 1, column 45: item 'T' holds more than one value"},
      {"<form name='A'><item name='T'>loose</item></form>", 0, "Error at line 1, column 16: text does not belong in <item>"},
      {"<form name='A'><item name='T'><textlist><number>1</number></textlist></item></form>", 0,
       "Error at line 1, column 41: <number> does not belong in a <textlist>"},
      {"<form name='A'><item name='T'><text><b/></text></item></form>", 0,
       "Error at line 1, column 37: <b> does not belong in a <text>"},
      {"<agent name='A'><schedule trigger='x'/></agent>", 0,
       "Error at line 1, column 17: the schedule's trigger 'x' is not a whole number from 0 to 65535"},
      {"\xEF\xBB\xBF<form name='A'>\n <item name='N'><number>x</number></item></form>", 0,
       "Error at line 2, column 17: 'x' of item 'N' is not a number"},
      {"<form name='A'><p:item name='x'/></form>", 0,
       "Error at line 1, column 32: the document is not well-formed XML: Namespace prefix p on item is not defined"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.Dxl);
    EXPECT_EQ(StatusCode(Import(c.Dxl)), c.Status);
    EXPECT_TRUE(Notes->DXLImporterLoggedError(Importer));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{c.Line, "Imported 0 notes (0 replaced), 1 errors, 0 warnings."}));
  }
  EXPECT_TRUE(ImportedNotes().empty());
  EXPECT_EQ(Notes->OpenTransactionCount(), 0u);
}

TEST_F(DxlErrorTest, WithoutStopAtFirstErrorEveryErrorIsReported) {
  ASSERT_EQ(Notes->DXLSetImporterProperty(Importer, 5, 0), 0);
  ASSERT_EQ(Import("<database>\n"
                   "<form name='A'><item name='N'><number>x</number></item></form>\n"
                   "<form name='B'/>\n"
                   "<view name='C'><item name='R'><rawitemdata type='1'>*</rawitemdata></item></view>\n"
                   "</database>"),
            0);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Error at line 2, column 31: 'x' of item 'N' is not a number",
                            "Error at line 4, column 31: the rawitemdata of item 'R' is not valid base64",
                            "Imported 0 notes (0 replaced), 2 errors, 0 warnings.",
                        }));
  EXPECT_TRUE(ImportedNotes().empty());
}

TEST_F(DxlErrorTest, ALaterImportStartsWithAnEmptyLog) {
  ASSERT_EQ(Import("<memo/>"), 0);
  ASSERT_TRUE(Notes->DXLImporterLoggedError(Importer));
  ASSERT_EQ(Import("<form name='A'/>"), 0);
  EXPECT_FALSE(Notes->DXLImporterLoggedError(Importer));
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Imported 1 notes (0 replaced), 0 errors, 0 warnings."});
}

uint32_t Overrun(unsigned char*, uint32_t length, void*) { return length + 1; }

TEST_F(DxlErrorTest, ACallbackThatReturnsTooMuchFailsTheImport) {
  EXPECT_EQ(StatusCode(Notes->DXLImport(Importer, &Overrun, Db, nullptr)), DxlErr::Unreadable);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Error at line 1, column 1: the read callback returned more bytes than were asked for",
                            "Imported 0 notes (0 replaced), 1 errors, 0 warnings.",
                        }));
}

// Pieces of a document, then more bytes than were asked for.
struct OverrunAfter {
  std::string Text;
  size_t Offset = 0;
  static uint32_t Read(unsigned char* buffer, uint32_t length, void* context) {
    auto* self = static_cast<OverrunAfter*>(context);
    if (self->Offset == self->Text.size()) return length + 1;
    size_t n = std::min<size_t>({length, 5, self->Text.size() - self->Offset});
    std::copy_n(self->Text.data() + self->Offset, n, buffer);
    self->Offset += n;
    return static_cast<uint32_t>(n);
  }
};

TEST_F(DxlErrorTest, ACallbackThatReturnsTooMuchAfterSomePiecesFailsTheImport) {
  OverrunAfter reader{"<form name='A'><item name='B'><text>b</text></item>"};
  EXPECT_EQ(StatusCode(Notes->DXLImport(Importer, &OverrunAfter::Read, Db, &reader)), DxlErr::Unreadable);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Error at line 1, column 1: the read callback returned more bytes than were asked for",
                            "Imported 0 notes (0 replaced), 1 errors, 0 warnings.",
                        }));
}

// The parser is given whole buffers whatever the callback's pieces: where it
// places an error inside a long text must not depend on them.
TEST_F(DxlErrorTest, AnErrorInsideALongTextHasOnePlaceWhateverThePieces) {
  const std::string dxl = "<form name='A'><item name='B'><text>" + std::string(10'100'000, 'a') + "</text></item></form>";
  ASSERT_EQ(StatusCode(Import(dxl)), DxlErr::Unreadable);
  const std::vector<std::string> whole = LogLines();
  ASSERT_EQ(whole.size(), 2u);
  EXPECT_NE(whole[0].find("huge text node"), std::string::npos) << whole[0];
  for (size_t piece : {4097u, 333u}) {
    EXPECT_EQ(StatusCode(Import(dxl, piece)), DxlErr::Unreadable);
    EXPECT_EQ(LogLines(), whole) << piece;
  }
}

// The parser reads ahead of the nodes the importer is given: a fault of the
// XML within the bytes it has read when an importer's error comes is
// reported instead of it, one further on is reached only when the import
// goes on after an error. Nodes the parser has read but not yet given on are
// never given once it has found a fault, so an import that goes on reports
// no error of the importer about them. Which lines are logged does not
// depend on the callback's pieces.
TEST_F(DxlErrorTest, AnXmlFaultReadBeforeAnImportersErrorIsReportedInItsPlace) {
  const std::string start = "<form name='A'><item name='N'><number>x</number></item>";
  const auto textThenFault = [&](size_t bytes) {
    return start + "\n<item name='F'><text>" + std::string(bytes, 'f') + "</text></item></frm>";
  };
  const std::string importerError = "Error at line 1, column 31: 'x' of item 'N' is not a number";
  const auto fault = [](const char* place) {
    return std::string("Error at line ") + place +
           ": the document is not well-formed XML: Opening and ending tag mismatch: form line 1 and frm";
  };
  struct Outcome {
    NotesStatus Status;
    std::vector<std::string> Lines;
  };
  struct Case {
    const char* Name;
    std::string Dxl;
    Outcome Stopping;  // at the first error, as by default
    Outcome GoingOn;
  };
  const std::string oneError = "Imported 0 notes (0 replaced), 1 errors, 0 warnings.";
  const Case cases[] = {
      {"the fault right after", start + "</frm>", {DxlErr::Unreadable, {fault("1, column 62"), oneError}},
       {DxlErr::Unreadable, {fault("1, column 62"), oneError}}},
      {"the fault in the parser's next read", textThenFault(300),
       {DxlErr::Unreadable, {fault("2, column 342"), oneError}},
       {DxlErr::Unreadable, {fault("2, column 342"), oneError}}},
      {"the fault further on", textThenFault(3000), {0, {importerError, oneError}},
       {DxlErr::Unreadable,
        {importerError, fault("2, column 3042"), "Imported 0 notes (0 replaced), 2 errors, 0 warnings."}}},
  };
  for (const Case& c : cases) {
    for (bool stopping : {true, false}) {
      ASSERT_EQ(Notes->DXLSetImporterProperty(Importer, 5, stopping ? 1 : 0), 0);
      const Outcome& expected = stopping ? c.Stopping : c.GoingOn;
      for (size_t piece : {size_t{1} << 20, size_t{7}}) {
        SCOPED_TRACE(std::string(c.Name) + (stopping ? ", stopping" : ", going on") + ", pieces of " +
                     std::to_string(piece));
        EXPECT_EQ(StatusCode(Import(c.Dxl, piece)), expected.Status);
        EXPECT_EQ(LogLines(), expected.Lines);
      }
    }
  }
}

// An XML error that lets the parser go on (an undeclared namespace prefix)
// stops the import at the first error as the importer's own do: a fault
// the parser finds within the same read is logged with it, one in a later
// read is never reached.
TEST_F(DxlErrorTest, AnXmlErrorThatLetsTheParserGoOnStopsTheImportAfterTheRead) {
  const std::string prefixError =
      "Error at line 1, column 32: the document is not well-formed XML: Namespace prefix p on item is not defined";
  struct Case {
    const char* Name;
    std::string Dxl;
    NotesStatus Status;
    std::vector<std::string> Lines;
  };
  const Case cases[] = {
      {"a fault in the same read", "<form name='A'><p:item name='x'/></frm>", DxlErr::Unreadable,
       {prefixError,
        "Error at line 1, column 40: the document is not well-formed XML: Opening and ending tag mismatch: form line 1 "
        "and frm",
        "Imported 0 notes (0 replaced), 2 errors, 0 warnings."}},
      {"a fault in a later read",
       "<form name='A'><p:item name='x'/>\n<item name='F'><text>" + std::string(3000, 'f') + "</text></item></frm>",
       0,
       {prefixError, "Imported 0 notes (0 replaced), 1 errors, 0 warnings."}},
  };
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1} << 20, size_t{7}}) {
      SCOPED_TRACE(std::string(c.Name) + ", pieces of " + std::to_string(piece));
      EXPECT_EQ(StatusCode(Import(c.Dxl, piece)), c.Status);
      EXPECT_EQ(LogLines(), c.Lines);
    }
  }
}

// A warning of the XML parser about a tag it has read comes before the
// importer's warnings about the elements before that tag that it had not yet
// given on.
TEST_F(DxlErrorTest, AnXmlWarningReadAheadComesBeforeTheImportersWarnings) {
  ASSERT_EQ(Import("<database><databaseinfo/><x xmlns='rel'/></database>"), 0);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Warning at line 1, column 40: xmlns: URI rel is not absolute",
                            "Warning at line 1, column 11: the <databaseinfo> element of the database is not imported",
                            "Warning at line 1, column 26: the <x> element of the database is not imported",
                            "Imported 0 notes (0 replaced), 0 errors, 3 warnings.",
                        }));
}

}  // namespace
