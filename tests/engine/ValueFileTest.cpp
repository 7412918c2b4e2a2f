// A transaction's great values (Database::OutsideValueBytes and more) past
// its first Database::OutsideAfterBytes lie in the database's values file:
// read back the same by every way of reading a note, written there once,
// cut back to what committed rows name, never misread when the file is
// damaged or gone, and their space given back once nothing can read them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineErrors.h"
#include "engine/store/Crc32c.h"
#include "engine/store/StoreDatabase.h"
#include "engine/store/StoreRecords.h"
#include "engine/store/StoreSchema.h"
#include "tests/support/DatabaseFileEdits.h"
#include "tests/support/TempDataDir.h"

namespace {

using store::Database;
using store::StoredItem;
using store::StoredNote;
using Bytes = std::vector<unsigned char>;

constexpr size_t Outside = Database::OutsideValueBytes;
// A value that goes to the values file whatever came before it.
constexpr size_t Great = Database::OutsideAfterBytes + (100 << 10);

Bytes Pattern(size_t size, unsigned seed) {
  Bytes bytes(size);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<unsigned char>(x >> 24);
  }
  return bytes;
}

StoredNote NoteOf(const std::vector<std::pair<std::string, Bytes>>& items) {
  StoredNote note;
  note.Class = NoteClass::Document;
  for (const auto& [name, value] : items) note.Items.push_back({name, ItemType::Raw, 0, value});
  return note;
}

uint64_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

uint64_t FileBlocksBytes(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_blocks) * 512 : 0;
}

class ValueFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Directory.Path().empty());
    File = Directory.Path() + "/values.nsf";
    ASSERT_EQ(Database::Create(File, 400, &Db), 0);
  }

  NotesStatus Reopen(Database::Access access = Database::Access::Write) {
    Db.reset();
    return Database::Open(File, &Db, access);
  }

  NoteId Write(StoredNote note) {
    EXPECT_EQ(Db->WriteNote(&note), 0);
    return note.Id;
  }

  std::vector<std::string> Problems() {
    std::vector<std::string> problems;
    EXPECT_EQ(Db->IntegrityCheck(&problems), 0);
    return problems;
  }

  TempDataDir Directory;
  std::string File;
  std::unique_ptr<Database> Db;
};

TEST(Crc32cTest, GivesTheCastagnoliChecksumWholeOrInPieces) {
  const std::string digits = "123456789";
  const auto* p = reinterpret_cast<const unsigned char*>(digits.data());
  EXPECT_EQ(store::Crc32c(p, digits.size()), 0xE3069283u);
  EXPECT_EQ(store::Crc32c(p + 4, 5, store::Crc32c(p, 4)), 0xE3069283u);
  const Bytes zeros(32, 0);
  EXPECT_EQ(store::Crc32c(zeros.data(), zeros.size()), 0x8A9136AAu);
  EXPECT_EQ(store::Crc32c(nullptr, 0), 0u);
}

TEST_F(ValueFileTest, EveryWayOfReadingANoteGivesTheValueThatWasWritten) {
  // The first great values of a transaction go into its pages while they
  // come to OutsideAfterBytes; from the one that passes it on, even a value
  // at the bound goes outside.
  const std::vector<std::pair<std::string, Bytes>> items = {
      {"Small", Pattern(10, 1)},      {"JustUnder", Pattern(Outside - 1, 2)}, {"AtTheBound", Pattern(Outside, 3)},
      {"Great", Pattern(3 << 20, 4)}, {"Empty", {}},                          {"AfterGreat", Pattern(Outside, 5)},
      {"Under", Pattern(Outside - 1, 6)},
  };
  const NoteId id = Write(NoteOf(items));
  for (bool restarted : {false, true}) {
    SCOPED_TRACE(restarted ? "after a reopen" : "as written");
    if (restarted) {
      ASSERT_EQ(Reopen(Database::Access::Read), 0);
    }
    StoredNote whole;
    ASSERT_EQ(Db->ReadNote(id, &whole), 0);
    ASSERT_EQ(whole.Items.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(whole.Items[i].Value, items[i].second) << items[i].first;

    StoredNote deferring;
    ASSERT_EQ(Db->ReadNoteDeferring(id, 4096, 1 << 20, &deferring), 0);
    ASSERT_EQ(deferring.Items.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      const StoredItem& item = deferring.Items[i];
      EXPECT_EQ(item.ValueLength(), items[i].second.size()) << items[i].first;
      EXPECT_EQ(item.Deferred, items[i].second.size() > 4096) << items[i].first;
      Bytes streamed;
      ASSERT_EQ(Db->ReadValue(id, item.Ord, [&](const unsigned char* p, size_t n) {
        streamed.insert(streamed.end(), p, p + n);
      }), 0);
      EXPECT_EQ(streamed, items[i].second) << items[i].first;
      Bytes loaded;
      ASSERT_EQ(Db->LoadValue(id, item.Ord, &loaded), 0);
      EXPECT_EQ(loaded, items[i].second) << items[i].first;
      if (!item.Deferred) {
        EXPECT_EQ(item.Value, items[i].second) << items[i].first;
      }
    }

    StoredNote summary;
    size_t omitted = 0;
    ASSERT_EQ(Db->ReadNoteSummary(id, 1 << 20, &summary, &omitted), 0);
    EXPECT_EQ(omitted, 1u);  // the great value is past the budget
    ASSERT_EQ(summary.Items.size(), items.size() - 1);
    EXPECT_EQ(summary.Items[4].Value, items[5].second);  // the value after it, kept outside
    EXPECT_EQ(summary.Items[2].Value, items[2].second);
    EXPECT_TRUE(Problems().empty()) << testing::PrintToString(Problems());
  }
  // The great value and the one after it were written to the values file
  // once, and not into the database's pages.
  EXPECT_EQ(FileSize(File + "-values"), (3u << 20) + Outside);
  EXPECT_LT(FileSize(File) + FileSize(File + "-wal"), 1u << 20);

  // Great values that come to no more than OutsideAfterBytes in their
  // transaction stay in its pages: a small element's commit syncs nothing more.
  ASSERT_EQ(Reopen(), 0);
  Write(NoteOf({{"Image", Pattern(40 << 10, 7)}, {"Other", Pattern(Database::OutsideAfterBytes - (40 << 10), 8)}}));
  EXPECT_EQ(FileSize(File + "-values"), (3u << 20) + Outside);
}

// What a transaction appended and did not commit, rolled back or killed, is
// no value of the file: the next append cuts it off.
TEST_F(ValueFileTest, WhatNoCommitNamesIsCutOffAtTheNextAppend) {
  const NoteId kept = Write(NoteOf({{"Kept", Pattern(Great, 5)}}));
  const uint64_t committed = FileSize(File + "-values");
  ASSERT_EQ(committed, Great);
  ASSERT_EQ(Db->Begin(), 0);
  StoredNote lost = NoteOf({{"Lost", Pattern(2 * Great, 6)}});
  ASSERT_EQ(Db->WriteNote(&lost), 0);
  ASSERT_EQ(Db->Rollback(), 0);
  EXPECT_EQ(FileSize(File + "-values"), committed + 2 * Great);

  // A process killed in the middle of its transaction.
  Db.reset();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<Database> db;
    if (Database::Open(File, &db) != 0 || db->Begin() != 0) _exit(1);
    StoredNote note = NoteOf({{"Killed", Pattern(3 * Great, 7)}});
    if (db->WriteNote(&note) != 0) _exit(1);
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(FileSize(File + "-values"), committed + 3 * Great);
  ASSERT_EQ(Reopen(), 0);

  const NoteId next = Write(NoteOf({{"Next", Pattern(Great + 1, 8)}}));
  EXPECT_EQ(FileSize(File + "-values"), committed + Great + 1);
  Bytes value;
  ASSERT_EQ(Db->LoadValue(kept, 0, &value), 0);
  EXPECT_EQ(value, Pattern(Great, 5));
  ASSERT_EQ(Db->LoadValue(next, 0, &value), 0);
  EXPECT_EQ(value, Pattern(Great + 1, 8));
  EXPECT_TRUE(Problems().empty()) << testing::PrintToString(Problems());
}

// A values file changed, cut short or gone is named on reading and by the
// check; its bytes are never taken for the value.
struct DamageCase {
  const char* Name;
  std::function<void(const std::string& file)> Damage;
  NotesStatus Read;
  const char* Problem;
};

class ValueFileDamageTest : public ValueFileTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(ValueFileDamageTest, IsNamedAndNeverMisread) {
  const NoteId id = Write(NoteOf({{"Great", Pattern(Great, 9)}}));
  Db.reset();
  GetParam().Damage(File);
  ASSERT_EQ(Reopen(), 0);
  StoredNote note;
  EXPECT_EQ(StatusCode(Db->ReadNote(id, &note)), GetParam().Read);
  Bytes value;
  EXPECT_EQ(StatusCode(Db->LoadValue(id, 0, &value)), GetParam().Read);
  EXPECT_TRUE(value.empty());
  const std::string place = std::to_string(int64_t{id} * 2147483648);
  EXPECT_EQ(Problems(), std::vector<std::string>{"values: row " + place + " of table items names a value " +
                                                 GetParam().Problem});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueFileDamageTest,
    testing::Values(
        DamageCase{"AByteChanged",
                   [](const std::string& file) {
                     std::string bytes = ReadFileBytes(file + "-values");
                     bytes[1000] ^= 0x20;
                     WriteFileBytes(file + "-values", bytes);
                   },
                   EngineErr::Corrupt, "that the values file does not hold"},
        DamageCase{"CutShort",
                   [](const std::string& file) {
                     ASSERT_EQ(truncate((file + "-values").c_str(), 4096), 0);
                   },
                   EngineErr::Corrupt, "that the values file does not hold"},
        DamageCase{"Gone", [](const std::string& file) { std::filesystem::remove(file + "-values"); },
                   EngineErr::StoreIo, "that cannot be read"},
        DamageCase{"ARowNamingBytesNoCommitWrote",
                   [](const std::string& file) {
                     ASSERT_TRUE(RunSqlOnFile(file, "UPDATE meta SET value = 4096 WHERE key = 'values_end'"));
                   },
                   EngineErr::Corrupt, "that the values file does not hold"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.Name); });

// The space of values that went is given back at a run's open or close,
// not while a reader whose snapshot may still read them is open.
TEST_F(ValueFileTest, TheSpaceOfValuesThatWentIsGivenBackOnceNoReaderMayReadThem) {
  const NoteId kept = Write(NoteOf({{"Kept", Pattern(Great, 10)}}));
  const NoteId dropped = Write(NoteOf({{"Dropped", Pattern(8 << 20, 11)}, {"Also", Pattern(1 << 20, 12)}}));
  const uint64_t before = FileBlocksBytes(File + "-values");
  ASSERT_GE(before, 10u << 20);
  ASSERT_EQ(Db->DeleteNote(dropped), 0);

  std::unique_ptr<Database> reader;
  ASSERT_EQ(Database::Open(File, &reader, Database::Access::Read), 0);
  ASSERT_EQ(Reopen(Database::Access::Run), 0);
  Db.reset();
  EXPECT_EQ(FileBlocksBytes(File + "-values"), before) << "given back under a reader";
  reader.reset();

  ASSERT_EQ(Reopen(Database::Access::Run), 0);
  EXPECT_LT(FileBlocksBytes(File + "-values"), before - (8u << 20));
  Bytes meta;
  bool present = true;
  ASSERT_EQ(Db->GetMeta("values_dropped", &meta, &present), 0);
  EXPECT_FALSE(present);
  Bytes value;
  ASSERT_EQ(Db->LoadValue(kept, 0, &value), 0);
  EXPECT_EQ(value, Pattern(Great, 10));
  EXPECT_TRUE(Problems().empty()) << testing::PrintToString(Problems());
}

// A note saved again (its import recorded, its signature added) keeps the
// values it did not change where they lie: only a changed one is written.
TEST_F(ValueFileTest, ANoteSavedAgainWritesOnlyTheValuesThatChanged) {
  const NoteId id = Write(NoteOf({{"First", Pattern(Great, 13)}, {"Second", Pattern(Great, 14)}}));
  const uint64_t written = FileSize(File + "-values");
  ASSERT_EQ(written, 2 * Great);
  constexpr size_t Loaded = 4 << 20;  // every value read with the note
  StoredNote note;
  ASSERT_EQ(Db->ReadNoteDeferring(id, Loaded, Loaded, &note), 0);
  ASSERT_FALSE(note.Items[0].Deferred);
  note.Items.push_back({"Recorded", ItemType::Text, 0, Pattern(5, 15)});
  ASSERT_EQ(Db->WriteNote(&note), 0);
  EXPECT_EQ(FileSize(File + "-values"), written);

  // One of the same length and another checksum, then one that differs
  // only past its first bytes: each is written anew, and the old one goes.
  for (size_t at : {size_t{0}, Great - 1}) {
    ASSERT_EQ(Db->ReadNoteDeferring(id, Loaded, Loaded, &note), 0);
    note.Items[1].Value[at] ^= 1;
    const Bytes changed = note.Items[1].Value;
    const uint64_t size = FileSize(File + "-values");
    ASSERT_EQ(Db->WriteNote(&note), 0);
    EXPECT_EQ(FileSize(File + "-values"), size + Great);
    Bytes value;
    ASSERT_EQ(Db->LoadValue(id, 1, &value), 0);
    EXPECT_EQ(value, changed);
  }
  Bytes dropped;
  bool present = false;
  ASSERT_EQ(Db->GetMeta("values_dropped", &dropped, &present), 0);
  EXPECT_EQ(dropped.size(), 2 * store::EncodeExtent({}).size());
}

// A file of layout 2 has the tables of layout 3: it is read as it is, and
// takes layout 3's record with its first value kept outside, which a
// version that reads layout 2 then refuses rather than misreads.
TEST_F(ValueFileTest, AFileOfTheLayoutBeforeIsReadAsItIsUntilAValueGoesOutside) {
  const NoteId small = Write(NoteOf({{"Small", Pattern(100, 16)}}));
  Db.reset();
  ASSERT_TRUE(RunSqlOnFile(File, "UPDATE meta SET value = X'0200000000000000' WHERE key = 'schema'"));
  const auto layout = [this] {
    Bytes schema;
    bool present = false;
    int64_t version = 0;
    EXPECT_EQ(Db->GetMeta("schema", &schema, &present), 0);
    EXPECT_TRUE(present && store::DecodeRecord(schema, &version));
    return version;
  };
  ASSERT_EQ(Reopen(), 0);
  EXPECT_EQ(layout(), 2);
  Bytes value;
  ASSERT_EQ(Db->LoadValue(small, 0, &value), 0);
  Write(NoteOf({{"InItsPages", Pattern(Database::OutsideAfterBytes, 17)}}));
  EXPECT_EQ(layout(), 2);
  EXPECT_TRUE(Problems().empty()) << testing::PrintToString(Problems());
  Write(NoteOf({{"Great", Pattern(Great, 18)}}));
  EXPECT_EQ(layout(), store::SchemaVersion);
  EXPECT_EQ(store::SchemaVersion, 3);
}

}  // namespace
