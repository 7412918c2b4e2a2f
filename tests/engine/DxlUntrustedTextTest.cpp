// What the importer does with a document that tries to be more than a
// document: a document type that declares entities, in whatever encoding it
// comes, and names that would end a line of the importer's log.
#include "engine/dxl/DxlStatus.h"
#include "tests/engine/DxlTestFixture.h"

namespace {

std::string Utf16Le(const std::string& text) {
  std::string out = "\xFF\xFE";
  for (char c : text) out += {c, '\0'};
  return out;
}

std::string Utf16Be(const std::string& text) {
  std::string out = "\xFE\xFF";
  for (char c : text) out += {'\0', c};
  return out;
}

std::string Ucs4Be(const std::string& text) {
  std::string out;
  for (char c : text) out += {'\0', '\0', '\0', c};
  return out;
}

struct Encoding {
  const char* Name;
  std::string (*Encode)(const std::string&);
};

const Encoding Encodings[] = {{"UTF-16", Utf16Le}, {"UTF-16", Utf16Be}, {"UCS-4", Ucs4Be}};

class DxlUntrustedTextTest : public DxlImporterTest {};

TEST_F(DxlUntrustedTextTest, ADeclaringDocumentTypeIsRefusedInEveryEncoding) {
  const std::string secret = DataDir + "/secret.txt";
  std::ofstream(secret) << "<!ENTITY leaked 'TOP-SECRET'>";
  const std::string subsets[] = {
      "<!ENTITY x SYSTEM 'file://" + secret + "'>",
      "<!ENTITY % p SYSTEM 'file://" + secret + "'> %p;",
      "<!ENTITY x 'inner'>",
  };
  for (const Encoding& encoding : Encodings) {
    for (const std::string& subset : subsets) {
      const std::string dxl = "<?xml version='1.0' encoding='" + std::string(encoding.Name) +
                              "'?>\n<!DOCTYPE form [\n" + subset +
                              "\n]>\n<form name='A'><item name='T'><text>a</text></item></form>";
      SCOPED_TRACE(std::string(encoding.Name) + ": " + subset);
      EXPECT_EQ(StatusCode(Import(encoding.Encode(dxl), 7)), DxlErr::Unreadable);
      // The parser has read on to the root element when it meets the document type.
      const std::vector<std::string> lines = LogLines();
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[0].rfind("Error at line 5, column ", 0), 0u) << lines[0];
      EXPECT_NE(lines[0].find(": a document type declaration with an internal subset is not accepted"),
                std::string::npos)
          << lines[0];
      EXPECT_EQ(lines[1], "Imported 0 notes (0 replaced), 1 errors, 0 warnings.");
      EXPECT_TRUE(ImportedNotes().empty());
    }
  }
}

TEST_F(DxlUntrustedTextTest, ADocumentTypeThatDeclaresNothingImportsInEveryEncoding) {
  for (const Encoding& encoding : Encodings) {
    SCOPED_TRACE(encoding.Name);
    const std::string dxl = "<?xml version='1.0' encoding='" + std::string(encoding.Name) +
                            "'?>\n<!DOCTYPE form SYSTEM 'xmlschemas/domino.dtd'>\n<form name='Plain'/>";
    ASSERT_EQ(Import(encoding.Encode(dxl)), 0);
    EXPECT_FALSE(Notes->DXLImporterLoggedError(Importer)) << LogText();
  }
  EXPECT_EQ(ImportedNotes().size(), 3u);
}

TEST_F(DxlUntrustedTextTest, TheLogQuotesTheDocumentOnOneLine) {
  struct Case {
    std::string Dxl;
    std::string Line;
  };
  const Case cases[] = {
      {"<form name='A'><item name='&#13;&#10;Forged&#9;line&#10;'><rawitemdata type='1'>!</rawitemdata></item>"
       "</form>",
       "Error at line 1, column 59: the rawitemdata of item '\\r\\nForged\\tline\\n' is not valid base64"},
      {"<form name='A'><item name='caf\xC3\xA9 \xC2\x9B'><number>x</number></item></form>",
       "Error at line 1, column 36: 'x' of item 'caf\xC3\xA9 \\xC2\\x9B' is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Dxl);
    ASSERT_EQ(Import(c.Dxl), 0);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{c.Line, "Imported 0 notes (0 replaced), 1 errors, 0 warnings."}));
  }
}

TEST_F(DxlUntrustedTextTest, ALogLineStaysBelowWhereAReaderSplitsIt) {
  // DEL is a character of XML; each escapes to four, so the quoted name
  // would carry the line past 511 characters, and the text after it onto a
  // line of its own.
  ASSERT_EQ(Import("<form name='A'><item name='" + std::string(255, '\x7F') +
                   "'><number>x QMB0034I: The database design has been applied to the database.</number></item></form>"),
            0);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 480u);
  EXPECT_EQ(lines[0].rfind("Error at line 1, column 285: 'x QMB0034I: The database design has been applied to the data' "
                           "of item '\\x7F\\x7F",
                           0),
            0u)
      << lines[0];
}

}  // namespace
