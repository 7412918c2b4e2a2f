// A started engine on a data directory of its own with one new database
// open, and helpers that save design notes and documents into it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/store/TextList.h"

class DesignEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/tesseld-design-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    Dir = buffer.data();
    setenv("NOTESDATA", Dir.c_str(), 1);
    ASSERT_EQ(Notes.RuntimeStart(0, nullptr), 0);
    Db = OpenNew("design.nsf");
  }

  void TearDown() override {
    for (DbHandle db : Opened) Notes.DbClose(db);
    EXPECT_EQ(Notes.OpenHandleCount(), 0u) << "a test left handles open";
    Notes.RuntimeTerminate();
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
  }

  DbHandle OpenNew(const char* path) {
    DbHandle db = 0;
    EXPECT_EQ(Notes.DbCreate(path, 0xFF01, false, 0x0804, 0, 0), 0);
    EXPECT_EQ(Notes.DbOpen(path, &db), 0);
    Opened.push_back(db);
    return db;
  }

  // Saves a note of a class with "$TITLE" as a one-entry text list (as the
  // importer writes it) and the given text items; returns its note ID.
  NoteId Save(DbHandle db, uint16_t noteClass, const char* title,
              const std::vector<std::pair<std::string, std::string>>& items = {}) {
    NoteHandle note = 0;
    EXPECT_EQ(Notes.NoteCreate(db, &note), 0);
    Notes.NoteSetInfo(note, NoteField::Class, &noteClass);
    if (title != nullptr) {
      std::vector<unsigned char> list = store::EncodeTextList({title});
      EXPECT_EQ(Notes.ItemAppend(note, ItemFlagSummary, "$TITLE", ItemType::TextList, list.data(), list.size()), 0);
    }
    for (const auto& [name, value] : items)
      EXPECT_EQ(Notes.ItemAppend(note, ItemFlagSummary, name.c_str(), ItemType::Text, value.data(), value.size()), 0);
    EXPECT_EQ(Notes.NoteUpdate(note, 1), 0);
    NoteId id = 0;
    Notes.NoteGetInfo(note, NoteField::Id, &id);
    EXPECT_EQ(Notes.NoteClose(note), 0);
    return id;
  }
  NoteId Save(uint16_t noteClass, const char* title) { return Save(Db, noteClass, title); }

  Engine Notes;
  std::string Dir;
  DbHandle Db = 0;
  std::vector<DbHandle> Opened;
};
