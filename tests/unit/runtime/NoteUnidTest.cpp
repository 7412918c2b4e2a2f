#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "engine/Engine.h"
#include "runtime/ExecEnvironment.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TempDataDir.h"

namespace {

TEST(NoteUnidTest, NoteUnidIsTheOriginatorIdAsText) {
  TempDataDir dataDir;
  Engine notes;
  FakeSystemApi system;
  TestRunSettings settings;
  DroppedLines lines;
  ExecEnvironment environment(0, nullptr, &settings, Platform{&notes, nullptr, &system, &lines});
  ASSERT_EQ(environment.Initialised, 1);
  NoteHandle note = 0;
  ASSERT_EQ(notes.NoteCreate(environment.RepositoryDatabase, &note), 0);
  ASSERT_EQ(notes.NoteUpdate(note, 0), 0);

  char text[33] = {};
  EXPECT_EQ(environment.GetNoteUNID(note, text), 1);
  OriginatorId originator = {};
  notes.NoteGetInfo(note, NoteField::Originator, &originator);
  char expected[33];
  environment.GetUNIDString(&originator.Unid, expected);
  EXPECT_STREQ(text, expected);
  ASSERT_EQ(std::strlen(text), 32u);
  for (char digit : std::string(text)) EXPECT_TRUE(std::isxdigit(digit) && !std::islower(digit)) << text;
  EXPECT_EQ(environment.GetNoteUNID(note, nullptr), 1);
  notes.NoteClose(note);
}

}  // namespace
