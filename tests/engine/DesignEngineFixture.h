// A started engine on a data directory of its own with one new database
// open, and helpers that save design notes and documents into it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/store/TextList.h"
#include "tests/support/EngineTestBed.h"

class DesignEngineTest : public EngineTestBed {
 protected:
  void SetUp() override {
    EngineTestBed::SetUp();
    if (HasFatalFailure()) return;
    Db = OpenNew("design.nsf");
  }

  void TearDown() override {
    for (DbHandle db : Opened) Notes->DbClose(db);
    EXPECT_EQ(Notes->OpenHandleCount(), 0u) << "a test left handles open";
    EngineTestBed::TearDown();
  }

  DbHandle OpenNew(const char* path) {
    DbHandle db = CreateAndOpen(path);
    Opened.push_back(db);
    return db;
  }

  // Saves a note of a class with "$TITLE" as a one-entry text list (as the
  // importer writes it) and the given text items; returns its note ID.
  NoteId Save(DbHandle db, uint16_t noteClass, const char* title,
              const std::vector<std::pair<std::string, std::string>>& items = {}) {
    NoteHandle note = 0;
    EXPECT_EQ(Notes->NoteCreate(db, &note), 0);
    Notes->NoteSetInfo(note, NoteField::Class, &noteClass);
    if (title != nullptr) {
      std::vector<unsigned char> list = store::EncodeTextList({title});
      EXPECT_EQ(Notes->ItemAppend(note, ItemFlagSummary, "$TITLE", ItemType::TextList, list.data(), list.size()), 0);
    }
    for (const auto& [name, value] : items)
      EXPECT_EQ(Notes->ItemAppend(note, ItemFlagSummary, name.c_str(), ItemType::Text, value.data(), value.size()), 0);
    EXPECT_EQ(Notes->NoteUpdate(note, 1), 0);
    NoteId id = 0;
    Notes->NoteGetInfo(note, NoteField::Id, &id);
    EXPECT_EQ(Notes->NoteClose(note), 0);
    return id;
  }
  NoteId Save(uint16_t noteClass, const char* title) { return Save(Db, noteClass, title); }

  // Gives a saved note another title, saved.
  void Retitle(DbHandle db, NoteId id, const char* title) {
    NoteHandle note = 0;
    ASSERT_EQ(Notes->NoteOpen(db, id, 0, &note), 0);
    EXPECT_EQ(Notes->ItemSetText(note, "$TITLE", title, 0xFFFF), 0);
    EXPECT_EQ(Notes->NoteUpdate(note, 1), 0);
    Notes->NoteClose(note);
  }

  DbHandle Db = 0;
  std::vector<DbHandle> Opened;
};
