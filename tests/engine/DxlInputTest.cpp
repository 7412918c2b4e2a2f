// The input reads the callback well ahead of the parser: what it finds
// there must be reported only where the parser reaches it, so that the log
// is the same whatever the input has read.
#include "engine/dxl/DxlStatus.h"
#include "tests/engine/DxlTestFixture.h"

namespace {

using DxlInputTest = DxlImporterTest;

// An item of some kilobytes of text: the bytes after it come in a later read
// of the parser's, in the same read of the callback's.
const std::string Filler = "<item name='F'><text>" + std::string(3000, 'f') + "</text></item>\n";
// A start tag the input refuses (the 257th attribute).
std::string RefusedTag() {
  std::string tag = "<item name='W'";
  for (int i = 0; i < 256; ++i) tag += " a" + std::to_string(i) + "=''";
  return tag + "/>";
}

TEST_F(DxlInputTest, WhatTheInputRefusesAheadIsReportedOnlyWhereTheParserReachesIt) {
  struct Case {
    const char* Name;
    std::string Dxl;
    NotesStatus Status;
    std::vector<std::string> Lines;
    bool StopAtFirstError = true;
  };
  const Case cases[] = {
      {"an error of the importer before the refusal",
       "<form name='A'><item name='N'><number>x</number></item>\n" + Filler + RefusedTag() + "</form>",
       0,
       {"Error at line 1, column 31: 'x' of item 'N' is not a number",
        "Imported 0 notes (0 replaced), 1 errors, 0 warnings."}},
      {"an error of the importer before the refusal, the import going on after it",
       "<form name='A'><item name='N'><number>x</number></item>\n" + Filler + RefusedTag() + "</form>",
       DxlErr::Unreadable,
       {"Error at line 1, column 31: 'x' of item 'N' is not a number",
        "Error at line 3, column 1950: a start tag with more than 256 attributes is not accepted",
        "Imported 0 notes (0 replaced), 2 errors, 0 warnings."},
       false},
      {"an error of the parser before the refusal",
       "<form name='A'>\n" + Filler + "</frm>\n" + Filler + RefusedTag() + "</form>",
       DxlErr::Unreadable,
       {"Error at line 3, column 7: the document is not well-formed XML: Opening and ending tag mismatch: form line "
        "1 and frm",
        "Imported 0 notes (0 replaced), 1 errors, 0 warnings."}},
      {"the refusal after the document's end, where the parser finds extra content first",
       "<form name='A'/>" + std::string(3000, ' ') + RefusedTag(),
       DxlErr::Unreadable,
       {"Error at line 1, column 3017: the document is not well-formed XML: Extra content at the end of the document",
        "Imported 0 notes (0 replaced), 1 errors, 0 warnings."}},
      {"the refusal reached",
       "<form name='A'>\n" + Filler + RefusedTag() + "</form>",
       DxlErr::Unreadable,
       {"Error at line 3, column 1950: a start tag with more than 256 attributes is not accepted",
        "Imported 0 notes (0 replaced), 1 errors, 0 warnings."}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Notes->DXLSetImporterProperty(Importer, 5, c.StopAtFirstError ? 1 : 0), 0);
    for (size_t piece : {size_t{1} << 20, size_t{333}, size_t{7}}) {
      SCOPED_TRACE(std::string(c.Name) + ", pieces of " + std::to_string(piece));
      EXPECT_EQ(StatusCode(Import(c.Dxl, piece)), c.Status);
      EXPECT_EQ(LogLines(), c.Lines);
    }
  }
}

}  // namespace
