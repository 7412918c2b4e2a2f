#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "runtime/DatabaseServices.h"
#include "runtime/ExecEnvironment.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/FaultInjectingNotesApi.h"
#include "tests/support/TempDataDir.h"

namespace {

using Lines = std::vector<std::string>;

class DatabaseTitleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    System.ProgramFunctions = true;
    Environment =
        std::make_unique<ExecEnvironment>(0, nullptr, &Settings, Platform{&Faults, nullptr, &System, &Written});
    Written.Forget();
    ASSERT_EQ(Environment->Initialised, 1);
  }
  void TearDown() override {
    Environment.reset();
    EXPECT_EQ(Notes.OpenHandleCount(), 0u);
  }
  std::string IconTitle() {
    NoteHandle icon = 0;
    EXPECT_EQ(Notes.NoteOpen(Environment->RepositoryDatabase, SpecialNote::Icon, 0, &icon), 0);
    char title[128] = {};
    uint16_t length = Notes.ItemTextListEntry(icon, "$TITLE", 0, title, sizeof title);
    Notes.NoteClose(icon);
    return std::string(title, length);
  }

  TempDataDir DataDir;
  Engine Notes;
  FaultInjectingNotesApi Faults{&Notes};
  FakeSystemApi System;
  KeptLines Written;
  TestRunSettings Settings;
  std::unique_ptr<ExecEnvironment> Environment;
};

TEST_F(DatabaseTitleTest, TitleGoesToTheInformationBufferAndTheIconNote) {
  Written.Forget();
  EXPECT_EQ(SetDatabaseTitle(Environment.get(), "Customer Relations 2.1"), 1);
  EXPECT_EQ(Written.Take(), Lines{});
  char info[128] = {};
  ASSERT_EQ(Notes.DbInfoGet(Environment->RepositoryDatabase, info), 0);
  EXPECT_EQ(std::string(info).substr(0, std::strcspn(info, "\n")), "Customer Relations 2.1");
  EXPECT_EQ(IconTitle(), "Customer Relations 2.1");
}

struct TitleFailureCase {
  const char* Name;
  NotesOp Op;
  const char* Message;
};

class DatabaseTitleFailureTest : public DatabaseTitleTest, public ::testing::WithParamInterface<TitleFailureCase> {};

TEST_P(DatabaseTitleFailureTest, FailedStepIsReportedAndNoNoteStaysOpen) {
  Faults.FailCall(GetParam().Op, Faults.Calls(GetParam().Op) + 1, 0x0211);
  Written.Forget();
  EXPECT_EQ(SetDatabaseTitle(Environment.get(), "Title"), 0);
  Lines lines = Written.Take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], GetParam().Message);
  EXPECT_EQ(lines[1].rfind("API ERROR: LCL (0x0211 - PKG_NSF+17), means: ", 0), 0u);
  EXPECT_EQ(Notes.OpenHandleCount(), 1u);  // the target database
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DatabaseTitleFailureTest,
    ::testing::Values(
        TitleFailureCase{"InfoGet", NotesOp::DbInfoGet,
                         "KVR0045E: Unable to get the current database information buffer."},
        TitleFailureCase{"InfoSet", NotesOp::DbInfoSet,
                         "KVR0046E: Unable to set the current database information buffer."},
        TitleFailureCase{"IconOpen", NotesOp::NoteOpen,
                         "KVR0047E: Unable to open the Db Icon note to modify the title."},
        TitleFailureCase{"IconItem", NotesOp::ItemSetText, "KVR0048E: Unable to update the Db title in the Icon note."},
        TitleFailureCase{"IconUpdate", NotesOp::NoteUpdate,
                         "KVR0049E: Unable to update the Db Icon note to modify the title."}),
    [](const ::testing::TestParamInfo<TitleFailureCase>& info) { return std::string(info.param.Name); });

TEST_F(DatabaseTitleTest, DefaultViewSlotTakesTheNote) {
  NoteHandle view = 0;
  ASSERT_EQ(Notes.NoteCreate(Environment->RepositoryDatabase, &view), 0);
  uint16_t viewClass = NoteClass::View;
  Notes.NoteSetInfo(view, NoteField::Class, &viewClass);
  ASSERT_EQ(Notes.ItemSetText(view, "$TITLE", "All", 0xFFFF), 0);
  ASSERT_EQ(Notes.NoteUpdate(view, 0), 0);
  NoteId id = 0;
  Notes.NoteGetInfo(view, NoteField::Id, &id);
  Notes.NoteClose(view);

  EXPECT_EQ(SetDefaultViewNote(Environment.get(), Environment->RepositoryDatabase, id), 0);
  NoteHandle opened = 0;
  ASSERT_EQ(Notes.NoteOpen(Environment->RepositoryDatabase, SpecialNote::DefaultView, 0, &opened), 0);
  NoteId openedId = 0;
  Notes.NoteGetInfo(opened, NoteField::Id, &openedId);
  Notes.NoteClose(opened);
  EXPECT_EQ(openedId, id);
}

TEST(DefaultViewLibraryTest, MissingLibraryOrFunctionIsReported) {
  FakePlatform fakes;
  TestRunSettings settings;
  FaultInjectingNotesApi faults(&fakes.Notes);
  {
    ExecEnvironment environment(0, nullptr, &settings, Platform{&faults, nullptr, &fakes.System, &fakes.Lines});
    EXPECT_EQ(SetDefaultViewNote(&environment, environment.RepositoryDatabase, 0x21A), Err::NotFound);
    faults.FailCall(NotesOp::LibraryLoad, 2, 0x0107);
    EXPECT_EQ(SetDefaultViewNote(&environment, environment.RepositoryDatabase, 0x21A), 0x0107);
  }
  EXPECT_EQ(fakes.Lines.Take(), (Lines{"KVR0060E: Unable to find 'NSFDbSetSpecialNoteID' in library 'nnotes.dll'.",
                                       "KVR0059E: Unable to load the Notes API library nnotes.dll."}));
  EXPECT_EQ(fakes.Notes.LoadedLibraries, 0);
}

}  // namespace
