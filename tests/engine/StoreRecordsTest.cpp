// The fixed records of a database file (the meta table's records and the
// notes' universal IDs) are bytes of their own: 32-bit words least
// significant byte first, without padding. Records as the store has always
// written them read back, and what the store writes is exactly those bytes.
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/store/StoreDatabase.h"
#include "engine/store/StoreRecords.h"
#include "engine/store/StoreSchema.h"
#include "tests/support/EngineTestBed.h"

namespace {

// The words as the file holds them, in upper-case hexadecimal.
std::string WordsHex(const std::vector<uint32_t>& words) {
  std::string hex;
  char byte[3];
  for (uint32_t word : words)
    for (int shift = 0; shift < 32; shift += 8) {
      std::snprintf(byte, sizeof byte, "%02X", (word >> shift) & 0xFF);
      hex += byte;
    }
  return hex;
}

const TimeDate Replica = {{0x11223344, 0x00556677}};
const TimeDate Fixed = {{0x0070430C, 0x00258EDE}};
const UniversalId Unid = {{0x01020304, 0x05060708}, {0x090A0B0C, 0x0D0E0F10}};
const VersionRecord Version = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
constexpr uint16_t Build = 400;
constexpr uint32_t InProgress = 3;

// Each record: its key and its bytes.
struct RecordCase {
  const char* Key;
  std::string Hex;
};

const std::vector<RecordCase>& EarlierRecords() {
  static const std::vector<RecordCase> cases = {
      {"schema", WordsHex({static_cast<uint32_t>(store::SchemaVersion), 0})},
      {"replica", "4433221177665500"},
      {"version", WordsHex({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
      {"build", "90010000"},
      {"needs_fixup", "01000000"},
      {"fixup_in_progress", "03000000"},
      {"last_fixup", "0C437000DE8E2500"},
  };
  return cases;
}

class StoreRecordsTest : public EngineTestBed {
 protected:
  void SetUp() override {
    EngineTestBed::SetUp();
    Db = CreateAndOpen("app.nsf");
    ASSERT_NE(Db, 0u);
    ASSERT_EQ(Notes->DbSpecialNoteId(Db, NoteClass::Icon, &Icon), 0);
  }
  void TearDown() override {
    if (Db != 0) Notes->DbClose(Db);
    EngineTestBed::TearDown();
  }
  store::Database& Store() { return *Notes->DbStore(Db); }

  std::string Hex(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    std::string hex;
    if (sqlite3_prepare_v2(Store().Handle(), sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      hex = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return hex;
  }
  std::string MetaHex(const std::string& key) { return Hex("SELECT hex(value) FROM meta WHERE key = '" + key + "'"); }
  std::string UnidHex() { return Hex("SELECT hex(unid) FROM notes WHERE id = " + std::to_string(Icon)); }
  void Exec(const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(Store().Handle(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }

  DbHandle Db = 0;
  NoteId Icon = 0;
};

TEST_F(StoreRecordsTest, RecordsOfAnEarlierFileReadBack) {
  for (const RecordCase& record : EarlierRecords())
    Exec("INSERT OR REPLACE INTO meta(key, value) VALUES('" + std::string(record.Key) + "', X'" + record.Hex + "')");
  Exec("UPDATE notes SET unid = X'" + WordsHex({0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10}) +
       "' WHERE id = " + std::to_string(Icon));
  Notes->DbClose(Db);
  RestartEngine();
  ASSERT_EQ(Notes->DbOpen("app.nsf", &Db), 0);

  TimeDate replica{}, fixed{};
  VersionRecord version{};
  uint16_t build = 0;
  bool needs = false, present = false;
  uint32_t inProgress = 0;
  NoteId found = 0;
  ASSERT_EQ(Store().ReplicaId(&replica), 0);
  ASSERT_EQ(Store().Version(&version), 0);
  ASSERT_EQ(Store().BuildNumber(&build), 0);
  ASSERT_EQ(Store().NeedsFixup(&needs), 0);
  ASSERT_EQ(Store().FixupInProgress(&inProgress), 0);
  ASSERT_EQ(Store().LastFixup(&fixed, &present), 0);
  ASSERT_EQ(Store().FindByUnid(Unid, &found), 0);
  EXPECT_EQ(WordsHex({replica.Words[0], replica.Words[1]}), WordsHex({Replica.Words[0], Replica.Words[1]}));
  EXPECT_EQ(std::vector<uint32_t>(version.Field, version.Field + 10),
            std::vector<uint32_t>(Version.Field, Version.Field + 10));
  EXPECT_EQ(build, Build);
  EXPECT_TRUE(needs);
  EXPECT_EQ(inProgress, InProgress);
  EXPECT_TRUE(present);
  EXPECT_EQ(WordsHex({fixed.Words[0], fixed.Words[1]}), WordsHex({Fixed.Words[0], Fixed.Words[1]}));
  EXPECT_EQ(found, Icon);
  store::StoredNote note;
  ASSERT_EQ(Store().ReadNote(Icon, &note), 0);
  EXPECT_EQ(note.Unid.Note[1], Unid.Note[1]);
}

TEST_F(StoreRecordsTest, WrittenRecordsAreTheEarlierBytes) {
  ASSERT_EQ(Store().SetNeedsFixup(true), 0);
  ASSERT_EQ(Store().SetFixupInProgress(InProgress), 0);
  ASSERT_EQ(Store().SetLastFixup(Fixed), 0);
  ASSERT_EQ(Store().SetUnid(Icon, Unid), 0);
  TimeDate replica{};
  uint16_t build = 0;
  ASSERT_EQ(Store().ReplicaId(&replica), 0);
  ASSERT_EQ(Store().BuildNumber(&build), 0);

  EXPECT_EQ(MetaHex("schema"), WordsHex({static_cast<uint32_t>(store::SchemaVersion), 0}));
  EXPECT_EQ(MetaHex("replica"), WordsHex({replica.Words[0], replica.Words[1]}));
  EXPECT_EQ(MetaHex("version"), WordsHex({1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(MetaHex("build"), WordsHex({build}));
  EXPECT_EQ(MetaHex("needs_fixup"), "01000000");
  EXPECT_EQ(MetaHex("fixup_in_progress"), "03000000");
  EXPECT_EQ(MetaHex("last_fixup"), "0C437000DE8E2500");
  EXPECT_EQ(UnidHex(), WordsHex({0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10}));
}

// A record of another size is none of its type, and leaves the value as it was.
TEST(StoreRecordEncoding, EachTypeHasItsSizeAndNoOther) {
  EXPECT_EQ(store::EncodeRecord(Version).size(), 40u);
  EXPECT_EQ(store::EncodeRecord(Unid).size(), 16u);
  EXPECT_EQ(store::EncodeRecord(Fixed).size(), 8u);
  EXPECT_EQ(store::EncodeRecord(int64_t{-2}), (store::RecordBytes{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  store::RecordBytes word = store::EncodeRecord(uint32_t{7});
  uint32_t counter = 9;
  int64_t schema = 9;
  TimeDate time = {{9, 9}};
  EXPECT_FALSE(store::DecodeRecord(store::RecordBytes{}, &counter));
  EXPECT_FALSE(store::DecodeRecord(word, &schema));
  EXPECT_FALSE(store::DecodeRecord(word, &time));
  EXPECT_EQ(counter, 9u);
  EXPECT_EQ(schema, 9);
  EXPECT_EQ(time.Words[0], 9u);
  int64_t back = 0;
  ASSERT_TRUE(store::DecodeRecord(store::EncodeRecord(int64_t{-2}), &back));
  EXPECT_EQ(back, -2);
}

}  // namespace
