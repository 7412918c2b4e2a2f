// A fresh data directory with one open database, and helpers to import DXL
// into it and read back what the import stored.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/store/StoreDatabase.h"
#include "engine/store/TextList.h"
#include "engine/store/TimeDates.h"
#include "tests/support/EngineTestBed.h"

// Hands a text to the importer in pieces of a fixed size.
struct PieceReader {
  std::string Text;
  size_t Piece = 1 << 20;
  size_t Offset = 0;
  // Static, so that it fits the importer's plain function pointer; the object comes back through
  // context. Each call copies the least of the buffer's length, Piece and what is left: 10 bytes
  // in pieces of 7 arrive as 7, 3 and then 0, which marks the end. Offset never passes the size,
  // so the unsigned subtraction cannot wrap.
  static uint32_t Read(unsigned char* buffer, uint32_t length, void* context) {
    auto* self = static_cast<PieceReader*>(context);
    size_t n = std::min({static_cast<size_t>(length), self->Piece, self->Text.size() - self->Offset});
    std::copy_n(self->Text.data() + self->Offset, n, buffer);
    self->Offset += n;
    return static_cast<uint32_t>(n);
  }
};

class EngineDbTest : public EngineTestBed {
 protected:
  void SetUp() override {
    EngineTestBed::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so without this check the
    // database calls would run on a bed that was not set up.
    if (HasFatalFailure()) return;
    ASSERT_EQ(Notes->DbCreate("test.nsf", 0xFF01, false, 0, 0, 0), 0);
    ASSERT_EQ(Notes->DbOpen("test.nsf", &Db), 0);
  }
  void TearDown() override {
    // Db is still 0 if SetUp stopped early. The close comes before the count because every test
    // must end with no open handle; a handle that a test forgets fails it here.
    if (Db != 0) Notes->DbClose(Db);
    EXPECT_EQ(Notes->OpenHandleCount(), 0u);
    EngineTestBed::TearDown();
  }

  store::Database& Store() { return *Notes->DbStore(Db); }

  // The notes of the database other than the two every new one starts with.
  std::vector<store::StoredNote> ImportedNotes() {
    std::vector<store::NoteSummary> all;
    EXPECT_EQ(Store().ListNotes(0x7FFF, &all), 0);
    std::vector<store::StoredNote> out;
    for (const auto& summary : all) {
      // Both the class and the id must match, so an imported note of class 0x0010 under another id
      // stays in the result.
      if (summary.Class == 0x0010 && summary.Id == IconNoteId()) continue;
      // The top bit of the class is masked off before the comparison, and any note of class 0x0020
      // is left out whatever its id.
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

  DbHandle Db = 0;
};

// The text of a stored item's value.
inline std::string ValueText(const store::StoredItem& item) {
  return std::string(item.Value.begin(), item.Value.end());
}

// Returns the first match or null. The pointer leads into the note's own items, so the note must
// outlive it: do not pass a temporary.
inline const store::StoredItem* FindItem(const store::StoredNote& note, const std::string& name) {
  for (const auto& item : note.Items)
    if (item.Name == name) return &item;
  return nullptr;
}

// An importer on the test's database.
class DxlImporterTest : public EngineDbTest {
 protected:
  void SetUp() override {
    EngineDbTest::SetUp();
    ASSERT_EQ(Notes->DXLCreateImporter(&Importer), 0);
  }
  void TearDown() override {
    // The importer goes before the base TearDown, which closes the database and then expects no
    // open handles.
    if (Importer != 0) {
      EXPECT_EQ(Notes->DXLDeleteImporter(Importer), 0);
    }
    EngineDbTest::TearDown();
  }
  NotesStatus Import(const std::string& text, size_t piece = 1 << 20) {
    // The reader, with its copy of the text, lives only until this function returns, and each
    // import starts again at offset 0.
    PieceReader reader{text, piece};
    return Notes->DXLImport(Importer, &PieceReader::Read, Db, &reader);
  }
  std::string LogText() {
    MemHandle log = 0;
    EXPECT_EQ(Notes->DXLGetImporterProperty(Importer, 11, &log), 0);
    // The text is copied while the block is locked; after the unlock and the free the pointer is
    // dead. The caller owns the handle the property returns, so each call frees its own.
    std::string text(static_cast<const char*>(Notes->MemLock(log)));
    Notes->MemUnlock(log);
    Notes->MemFree(log);
    return text;
  }
  // The log's lines, each of which must end in CR LF.
  std::vector<std::string> LogLines() {
    std::string text = LogText();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(text.substr(start, end - start));
    // After the loop start is just past the last CR LF, so it equals the size only if nothing
    // trails. For "a\r\nb" start is 3 and the size 4, and the check fails.
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
  }
  ImporterHandle Importer = 0;
};

inline std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(TESSELD_SOURCE_DIR) + "/tests/engine/fixtures/dxl/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_FALSE(text.str().empty()) << name;
  return text.str();
}

// Counts whole years from 1970, then whole months, then days, so it holds for 1970 and later only.
// For 2 January 2026 that is 56 years of 365 days plus 14 leap days, 20454, and one day more:
// 20455.
inline int64_t DaysSinceEpoch(int y, int m, int d) {
  int64_t days = 0;
  for (int year = 1970; year < y; ++year) days += (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 366 : 365;
  static const int Month[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int month = 1; month < m; ++month)
    days += Month[month - 1] + (month == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0));
  return days + d - 1;
}

// Time values as the items keep them: one TimeDate, or a list of them.
inline std::vector<unsigned char> TimeBytes(const std::vector<TimeDate>& times, bool list) {
  std::vector<unsigned char> out;
  // A list starts with its count in two bytes, low byte first, and two zero bytes where the number
  // of ranges stands; two times give 02 00 00 00. The words follow low byte first, whatever the
  // host's order.
  if (list) out = {static_cast<unsigned char>(times.size()), static_cast<unsigned char>(times.size() >> 8), 0, 0};
  for (const TimeDate& t : times)
    for (uint32_t word : t.Words)
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(word >> (8 * i)));
  return out;
}
