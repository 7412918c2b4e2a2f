// The sample design's DXL imports cleanly, one element at a time as a run
// brings it in.
#include "tests/engine/DxlTestFixture.h"

namespace {

using DxlExamplesTest = DxlImporterTest;

TEST_F(DxlExamplesTest, EverySampleElementImportsWithoutErrors) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::string(TESSELD_SOURCE_DIR) + "/examples"))
    if (entry.path().extension() == ".dxl") files.push_back(entry.path());
  ASSERT_FALSE(files.empty());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(Import(text.str(), 4096), 0);
    EXPECT_FALSE(Notes->DXLImporterLoggedError(Importer)) << LogText();
  }
  // One note per file: none of them is a database of several.
  EXPECT_EQ(ImportedNotes().size(), files.size());
}

}  // namespace
