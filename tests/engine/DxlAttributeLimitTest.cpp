// A start tag may carry at most 256 attributes and 16 namespace
// declarations; beyond them the document is refused before the parser
// reads the tag, whose cost grows with the square of their number.
#include "engine/dxl/DxlStatus.h"
#include "tests/engine/DxlTestFixture.h"

namespace {

using DxlAttributeLimitTest = DxlImporterTest;

// A form whose item tag carries attributes a0="v" ... and declarations xmlns:n0="urn:n0" ...
std::string FormWithItemAttributes(int attributes, int namespaces) {
  std::string tag = "<item name='Body'";
  for (int i = 0; i < namespaces; ++i) tag += " xmlns:n" + std::to_string(i) + "='urn:n" + std::to_string(i) + "'";
  for (int i = 0; i < attributes; ++i) tag += " a" + std::to_string(i) + "=\"v\"";
  return "<form name='Wide'>" + tag + "><text>x</text></item></form>";
}

TEST_F(DxlAttributeLimitTest, TagsWithinTheLimitsImport) {
  // The item's name counts: 255 more make 256 attributes, of which 16 declare namespaces.
  EXPECT_EQ(Import(FormWithItemAttributes(239, 16)), 0);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Imported 1 notes (0 replaced), 0 errors, 0 warnings."}));
}

TEST_F(DxlAttributeLimitTest, MoreAttributesOrDeclarationsAreRefusedAtTheOneTooMany) {
  struct Case {
    int Attributes;
    int Namespaces;
    std::string Error;
  };
  // The column is that of the "=" of the first attribute too many.
  const Case cases[] = {
      {256, 0, "Error at line 1, column 2226: a start tag with more than 256 attributes is not accepted"},
      {0, 17, "Error at line 1, column 346: a start tag with more than 16 namespace declarations is not accepted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Error);
    EXPECT_EQ(StatusCode(Import(FormWithItemAttributes(c.Attributes, c.Namespaces))), DxlErr::Unreadable);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{c.Error, "Imported 0 notes (0 replaced), 1 errors, 0 warnings."}));
    EXPECT_TRUE(ImportedNotes().empty());
  }
}

}  // namespace
