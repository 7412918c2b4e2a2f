// A fresh data directory with one open database, and helpers to import DXL
// into it and read back what the import stored.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/store/StoreDatabase.h"

// Hands a text to the importer in pieces of a fixed size.
struct PieceReader {
  std::string Text;
  size_t Piece = 1 << 20;
  size_t Offset = 0;
  static uint32_t Read(unsigned char* buffer, uint32_t length, void* context) {
    auto* self = static_cast<PieceReader*>(context);
    size_t n = std::min({static_cast<size_t>(length), self->Piece, self->Text.size() - self->Offset});
    std::copy_n(self->Text.data() + self->Offset, n, buffer);
    self->Offset += n;
    return static_cast<uint32_t>(n);
  }
};

class EngineDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tesseld-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    DataDir = buffer.data();
    setenv("NOTESDATA", DataDir.c_str(), 1);
    ASSERT_EQ(Notes.RuntimeStart(0, nullptr), 0);
    ASSERT_EQ(Notes.DbCreate("test.nsf", 0xFF01, false, 0, 0, 0), 0);
    ASSERT_EQ(Notes.DbOpen("test.nsf", &Db), 0);
  }
  void TearDown() override {
    if (Db != 0) Notes.DbClose(Db);
    EXPECT_EQ(Notes.OpenHandleCount(), 0u);
    Notes.RuntimeTerminate();
    std::error_code ignored;
    std::filesystem::remove_all(DataDir, ignored);
  }

  store::Database& Store() { return *Notes.DbStore(Db); }

  // The notes of the database other than the two every new one starts with.
  std::vector<store::StoredNote> ImportedNotes() {
    std::vector<store::NoteSummary> all;
    EXPECT_EQ(Store().ListNotes(0x7FFF, &all), 0);
    std::vector<store::StoredNote> out;
    for (const auto& summary : all) {
      if (summary.Class == 0x0010 && summary.Id == IconNoteId()) continue;
      if ((summary.Class & 0x7FFF) == 0x0020) continue;
      store::StoredNote note;
      EXPECT_EQ(Store().ReadNote(summary.Id, &note), 0);
      out.push_back(note);
    }
    return out;
  }

  NoteId IconNoteId() {
    NoteId id = 0;
    Store().SpecialNote(0x0010, &id);
    return id;
  }

  std::string DataDir;
  Engine Notes;
  DbHandle Db = 0;
};

// The text of a stored item's value.
inline std::string ValueText(const store::StoredItem& item) {
  return std::string(item.Value.begin(), item.Value.end());
}

inline const store::StoredItem* FindItem(const store::StoredNote& note, const std::string& name) {
  for (const auto& item : note.Items)
    if (item.Name == name) return &item;
  return nullptr;
}
