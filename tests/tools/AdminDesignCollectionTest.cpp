// tesseldb admin design-collection: the states it puts a database into are
// the ones an open of the design collection reports, and it repairs them.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/EngineTestBed.h"

namespace {

class AdminDesignCollectionTest : public EngineTestBed {
 protected:
  void SetUp() override {
    EngineTestBed::SetUp();
    ASSERT_TRUE(std::filesystem::exists(std::string(TESSELD_BIN_DIR) + "/tesseldb")) << "build tesseldb first";
    ASSERT_EQ(Notes->DbCreate("app.nsf", 0xFF01, false, 0x0804, 0, 0), 0);
  }

  // The status of an open of the design collection with flags, in a new engine
  // so that what the tool wrote is read from the file.
  NotesStatus OpenStatus(uint16_t flags) {
    RestartEngine();
    DbHandle db = 0;
    EXPECT_EQ(Notes->DbOpen("app.nsf", &db), 0);
    CollectionHandle c = 0;
    NotesStatus status = Notes->CollectionOpen(db, db, SpecialNote::DesignCollection, flags, &c);
    if (c != 0) Notes->CollectionClose(c);
    Notes->DbClose(db);
    return StatusCode(status);
  }
};

TEST_F(AdminDesignCollectionTest, DropIndexMakesTheCollectionOneToBeCreated) {
  ProgramRunResult run = RunTool({"admin", "design-collection", "app.nsf", "--drop-index"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Lines, (std::vector<std::string>{"Design collection note: 0x0008",
                                                 "Design collection index: dropped (must be created)"}));
  EXPECT_EQ(OpenStatus(4), Err::CollectionMissing);
  EXPECT_EQ(OpenStatus(0), 0) << "an open with flags 0 creates it";
  EXPECT_EQ(OpenStatus(4), 0);

  RunTool({"admin", "design-collection", "app.nsf", "--drop-index"});
  run = RunTool({"admin", "design-collection", "app.nsf", "--create-index"});
  EXPECT_EQ(run.Lines.back(), "Design collection index: kept");
  EXPECT_EQ(OpenStatus(4), 0);
}

TEST_F(AdminDesignCollectionTest, DeleteNoteLeavesTheCollectionWithoutItsNote) {
  ProgramRunResult run = RunTool({"admin", "design-collection", "app.nsf", "--delete-note"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Lines,
            (std::vector<std::string>{"Design collection note: missing", "Design collection index: kept"}));
  EXPECT_EQ(OpenStatus(4), Err::NoteMissing);
  EXPECT_EQ(OpenStatus(0), Err::NoteMissing);
}

TEST_F(AdminDesignCollectionTest, RefusesTwoStatesAtOnceAndAMissingDatabase) {
  EXPECT_EQ(RunTool({"admin", "design-collection", "app.nsf", "--drop-index", "--delete-note"}).ExitCode, 2);
  EXPECT_EQ(RunTool({"admin", "design-collection", "missing.nsf", "--drop-index"}).ExitCode, 1);
  EXPECT_EQ(OpenStatus(4), 0);
}

}  // namespace
