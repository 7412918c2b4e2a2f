// tesseldb upgrade on files of layout 1 made by the version before layout 2:
// every record kept, the file then read and updated as one that this version
// made from the same design; the files it cannot convert left as they were.
//
// The fixtures (tests/engine/fixtures/layouts/):
// - layout1.nsf: one form applied by a run (tests/hostile/EarlierLayoutFileTest.cpp).
// - layout1-fieldservice.nsf: made by the version of commit e1db349, built in
//   a worktree of its own, in a new data directory: `tesseldb init --user
//   "CN=Fixture User/O=Quorvane"`, then `tesseld Local fieldservice.nsf URL -S`
//   with examples/fieldservice published as file URLs (every element signed;
//   the icon's carrier note, the highest ID given, deleted after the import),
//   then `tesseldb admin fixup fieldservice.nsf --needs on --in-progress 2`.
//   FixtureSigner is the public key that init recorded.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/EngineErrors.h"
#include "engine/sign/UserKey.h"
#include "engine/store/SchemaCheck.h"
#include "engine/store/StoreDatabase.h"
#include "engine/store/StoreSchema.h"
#include "tests/support/DatabaseFileEdits.h"
#include "tests/support/DesignSnapshot.h"
#include "tests/support/EngineTestBed.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const char* const FixtureUser = "CN=Fixture User/O=Quorvane";
const char* const FixtureSigner = "qzBg3cWv0tnM4ijLtScWChiHd9hBzzEzOmJ8F7a1rqQ= CN=Fixture User/O=Quorvane";

// Every record of a file, a line a row, in a form that both layouts give:
// what an upgrade must keep. The schema record alone is left out.
Lines Records(const std::string& file, bool layout1) {
  const char* const common[] = {
      "SELECT 'note', id, hex(unid), sequence, sequence_time, class, modified FROM notes ORDER BY id",
      "SELECT 'item', note, ord, name, type, flags, hex(value) FROM items ORDER BY note, ord",
      "SELECT 'special', slot, note FROM special ORDER BY slot",
      "SELECT 'acl', ord, name, level, flags, hex(privileges), is_default FROM acl ORDER BY ord",
      "SELECT 'meta', key, typeof(value), hex(value) FROM meta WHERE key != 'schema' ORDER BY key",
      "SELECT 'design key', key, note, class FROM design_keys ORDER BY key, note",
  };
  const char* const queue = layout1 ? "SELECT 'queued', note FROM design_queue ORDER BY note"
                                    : "SELECT 'queued', id FROM design_state WHERE id > 0 ORDER BY id";
  const char* const token = layout1 ? "SELECT 'token', token FROM design_state"
                                    : "SELECT 'token', token FROM design_state WHERE id = 0";
  std::vector<const char*> queries(std::begin(common), std::end(common));
  queries.push_back(queue);
  queries.push_back(token);
  Lines out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) out.push_back("not opened");
  for (const char* sql : queries) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
      out.push_back(std::string("not read: ") + sql);
      continue;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const unsigned char* text = sqlite3_column_text(statement, i);
        row += (i == 0 ? "" : "|") + std::string(text == nullptr ? "NULL" : reinterpret_cast<const char*>(text));
      }
      out.push_back(row);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return out;
}

// A tool's lines with what two databases of one design differ in masked:
// universal IDs, the replica ID, times, and the values of the signature and
// of the import record (which takes in the universal ID).
Lines Comparable(Lines lines) {
  static const std::regex unid("[0-9A-F]{32}");
  static const std::regex replica("[0-9A-F]{8}:[0-9A-F]{8}");
  static const std::regex time("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} UTC");
  for (std::string& line : lines) {
    line = std::regex_replace(line, unid, "(unid)");
    line = std::regex_replace(line, replica, "(replica)");
    line = std::regex_replace(line, time, "(time)");
    for (const char* item : {"  $Signature ", "  $DxlItems "})
      if (line.rfind(item, 0) == 0) line = line.substr(0, 57) + "(value)";
  }
  return lines;
}

// Holds a file's run lock as a run of another process would.
class HeldRunLock {
 public:
  explicit HeldRunLock(const std::string& file) : Fd_(open(file.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(1) << 40;
    lock.l_len = 1;
    Held_ = Fd_ >= 0 && fcntl(Fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~HeldRunLock() {
    if (Fd_ >= 0) close(Fd_);
  }
  HeldRunLock(const HeldRunLock&) = delete;
  HeldRunLock& operator=(const HeldRunLock&) = delete;
  bool Held() const { return Held_; }

 private:
  int Fd_;
  bool Held_ = false;
};

class UpgradeCommandTest : public EngineTestBed {
 protected:
  void SetUp() override {
    EngineTestBed::SetUp();
    WriteIni(std::string("UserName=") + FixtureUser + "\n");
    WriteFileBytes(DataDir + "/signers.keys", std::string(FixtureSigner) + "\n");
  }
  std::string Copy(const std::string& fixture, const std::string& name) {
    const std::string file = DataDir + "/" + name;
    WriteFileBytes(file, ReadFileBytes(LayoutFixturePath(fixture)));
    return file;
  }
  // Standard output and standard error, as a shell's 2>&1 shows them.
  ProgramRunResult Run(const std::vector<std::string>& arguments) {
    return RunTool(arguments, StandardError::InLines);
  }
  // The sample design published as file URLs under the test's root; the manifest's URL.
  std::string PublishSampleDesign() {
    const fs::path site = fs::path(Root) / "site";
    std::error_code error;
    fs::copy(fs::path(TESSELD_SOURCE_DIR) / "examples" / "fieldservice", site, fs::copy_options::recursive, error);
    EXPECT_FALSE(error) << error.message();
    std::string manifest = ReadFileBytes((site / "manifest.xml").string());
    const std::string base = "file://" + site.string();
    for (size_t at = manifest.find("@BASE@"); at != std::string::npos; at = manifest.find("@BASE@", at))
      manifest.replace(at, 6, base);
    WriteFileBytes((site / "manifest.xml").string(), manifest);
    return base + "/manifest.xml";
  }
};

struct FixtureCase {
  const char* Name;
  const char* Fixture;
  Lines Verify;
  Lines Fixup;      // admin fixup's lines
  NoteId NextNote;  // the ID a new note gets after the upgrade
};

void PrintTo(const FixtureCase& c, std::ostream* out) { *out << c.Name; }

class UpgradeFixtureTest : public UpgradeCommandTest, public testing::WithParamInterface<FixtureCase> {};

TEST_P(UpgradeFixtureTest, KeepsEveryRecordAndIsHarmlessTwice) {
  const FixtureCase& c = GetParam();
  const std::string file = Copy(c.Fixture, "old.nsf");
  const Lines before = Records(file, true);
  ASSERT_GT(before.size(), 10u);

  ProgramRunResult run = Run({"upgrade", "old.nsf"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Lines, Lines{"old.nsf: upgraded from layout 1 to layout 3"});
  EXPECT_EQ(Records(file, false), before);
  std::vector<std::string> differences;
  EXPECT_EQ(store::CheckSchemaOfFile(file, &differences), 0);
  EXPECT_EQ(differences, Lines{});
  EXPECT_FALSE(fs::exists(file + "-wal") && fs::file_size(file + "-wal") > 0) << "the commit was left in the log";

  run = Run({"verify", "old.nsf"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Lines, c.Verify);
  run = Run({"admin", "fixup", "old.nsf"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Lines, c.Fixup);

  const std::string upgraded = ReadFileBytes(file);
  run = Run({"upgrade", "old.nsf"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Lines, Lines{"old.nsf: already of layout 3, left as it is"});
  EXPECT_TRUE(ReadFileBytes(file) == upgraded) << "the file of the present layout was changed";

  // No ID is given twice: not the one of a note that layout 1 deleted.
  std::unique_ptr<store::Database> db;
  ASSERT_EQ(store::Database::Open(file, &db), 0);
  store::StoredNote note;
  note.Class = NoteClass::Document;
  ASSERT_EQ(db->WriteNote(&note), 0);
  EXPECT_EQ(note.Id, c.NextNote);
}

INSTANTIATE_TEST_SUITE_P(
    Layout1, UpgradeFixtureTest,
    testing::Values(FixtureCase{"OneForm", "layout1.nsf", {"old.nsf: 4 notes, 0 signed, 0 problems"},
                                {"Needs fixup: off", "Fixup in progress for: 0 opens", "Last fixup: never"}, 0x14},
                    FixtureCase{"SignedSampleDesign", "layout1-fieldservice.nsf",
                                {"old.nsf: 17 notes, 16 signed, 0 problems"},
                                {"Needs fixup: on", "Fixup in progress for: 2 opens", "Last fixup: never"}, 0x4C}),
    [](const testing::TestParamInfo<FixtureCase>& info) { return std::string(info.param.Name); });

// The sample design as the earlier version applied it, upgraded, against the
// same design applied by this version to a new database: what the tool reads
// of both and what an update run does to both are the same.
TEST_F(UpgradeCommandTest, TheUpgradedDesignReadsAndUpdatesAsANewOne) {
  const std::string manifest = PublishSampleDesign();
  const std::string fresh = Root + "/fresh";
  ASSERT_TRUE(fs::create_directories(fresh));
  WriteFileBytes(fresh + "/notes.ini", std::string("UserName=") + FixtureUser + "\n");
  ASSERT_EQ(CreateUserKeyPair(fresh, FixtureUser), 0);
  ProgramRunResult made =
      RunBuiltProgram("tesseld", {"Local", "fieldservice.nsf", manifest, "-S"}, fresh, StandardError::InLines);
  ASSERT_EQ(made.ExitCode, 0) << testing::PrintToString(made.Lines);

  const std::string file = Copy("layout1-fieldservice.nsf", "fieldservice.nsf");
  ASSERT_EQ(Run({"upgrade", "fieldservice.nsf"}).ExitCode, 0);

  auto expectSameDesign = [&](const char* when) {
    DesignSnapshot reference;
    DesignSnapshot upgraded;
    std::string error;
    ASSERT_TRUE(ReadDesignSnapshot(fresh + "/fieldservice.nsf", &reference, &error)) << error;
    ASSERT_TRUE(ReadDesignSnapshot(file, &upgraded, &error)) << error;
    EXPECT_EQ(CompareDesign(reference, upgraded, true), Lines{}) << when;
  };
  expectSameDesign("after the upgrade");

  auto both = [&](const std::vector<std::string>& arguments) {
    ProgramRunResult ours = Run(arguments);
    ProgramRunResult theirs = RunBuiltProgram("tesseldb", arguments, fresh, StandardError::InLines);
    EXPECT_EQ(ours.ExitCode, theirs.ExitCode) << arguments[0];
    EXPECT_EQ(Comparable(ours.Lines), Comparable(theirs.Lines)) << arguments[0];
    return ours;
  };
  both({"verify", "fieldservice.nsf"});
  both({"acl", "fieldservice.nsf"});
  both({"info", "fieldservice.nsf"});
  ProgramRunResult notes = both({"notes", "fieldservice.nsf"});
  ASSERT_EQ(notes.Lines.size(), 18u);
  for (size_t i = 1; i < notes.Lines.size(); ++i) both({"show", "fieldservice.nsf", notes.Lines[i].substr(0, 10)});

  // An update signs with the user's own ID, as the new database's run did.
  ASSERT_EQ(CreateUserKeyPair(DataDir, FixtureUser), 0);
  ProgramRunResult ours = RunBuiltProgram("tesseld", {"Local", "fieldservice.nsf", manifest, "-U", "-S"}, DataDir,
                                          StandardError::InLines);
  ProgramRunResult theirs = RunBuiltProgram("tesseld", {"Local", "fieldservice.nsf", manifest, "-U", "-S"}, fresh,
                                            StandardError::InLines);
  EXPECT_EQ(ours.ExitCode, 0);
  EXPECT_EQ(ours.Lines, theirs.Lines);
  expectSameDesign("after an update");
  both({"verify", "fieldservice.nsf"});
  both({"notes", "fieldservice.nsf"});
}

// names.nsf and catalog.nsf are databases like any other, and a server's
// databases are reached by --server as the other commands reach them.
TEST_F(UpgradeCommandTest, TakesTheDirectorysOwnDatabasesAndAServersToo) {
  Copy("layout1.nsf", "names.nsf");
  Copy("layout1.nsf", "catalog.nsf");
  const std::string server = Root + "/server";
  ASSERT_TRUE(fs::create_directories(server));
  WriteFileBytes(server + "/old.nsf", ReadFileBytes(LayoutFixturePath("layout1.nsf")));
  ASSERT_EQ(Run({"server", "add", "CN=Srv/O=Org", server}).ExitCode, 0);

  for (const char* name : {"names.nsf", "catalog.nsf"}) {
    ProgramRunResult run = Run({"upgrade", name});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Lines, Lines{std::string(name) + ": upgraded from layout 1 to layout 3"});
  }
  ProgramRunResult run = Run({"upgrade", "old.nsf", "--server", "CN=Srv/O=Org"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Lines, Lines{"old.nsf: upgraded from layout 1 to layout 3"});
  run = Run({"verify", "old.nsf", "--server", "CN=Srv/O=Org"});
  EXPECT_EQ(run.Lines, Lines{"old.nsf: 4 notes, 0 signed, 0 problems"});
  EXPECT_EQ(Run({"upgrade"}).ExitCode, 2);
  EXPECT_EQ(Run({"upgrade", "a.nsf", "b.nsf"}).ExitCode, 2);
}

struct RefusalCase {
  const char* Name;
  const char* Fixture;  // the file's start, or nullptr for a database this version makes
  const char* Plant;    // SQL run on it first, or nullptr
  bool HoldRunLock;
  Lines Expected;
  bool LaterUpgrades;  // whether the file upgrades once the cause is gone (a file of layout 1 as it was)
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.Name; }

class UpgradeRefusalTest : public UpgradeCommandTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(UpgradeRefusalTest, LeavesTheFileByteForByte) {
  const RefusalCase& c = GetParam();
  std::string file = DataDir + "/old.nsf";
  if (c.Fixture != nullptr) {
    Copy(c.Fixture, "old.nsf");
  } else {
    DbHandle db = CreateAndOpen("old.nsf");
    ASSERT_EQ(Notes->DbClose(db), 0);
  }
  if (c.Plant != nullptr) {
    ASSERT_TRUE(RunSqlOnFile(file, c.Plant));
  }
  const std::string before = ReadFileBytes(file);
  {
    std::unique_ptr<HeldRunLock> lock;
    if (c.HoldRunLock) {
      lock = std::make_unique<HeldRunLock>(file);
      ASSERT_TRUE(lock->Held());
    }
    ProgramRunResult run = Run({"upgrade", "old.nsf"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Lines, c.Expected);
  }
  EXPECT_TRUE(ReadFileBytes(file) == before) << "the file was changed";
  if (c.LaterUpgrades) {
    EXPECT_EQ(Run({"upgrade", "old.nsf"}).Lines, Lines{"old.nsf: upgraded from layout 1 to layout 3"});
  } else {
    std::vector<std::string> differences;
    EXPECT_NE(store::CheckSchemaOfFile(file, &differences), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeRefusalTest,
    testing::Values(
        RefusalCase{"RunLockHeldByAnotherProcess", "layout1.nsf", nullptr, true,
                    {"tesseldb: old.nsf: The database is in use by another process (0x0257)"}, true},
        // Found only once the items are being copied: the transaction has
        // written the new tables when it fails.
        RefusalCase{"AnItemNoPlaceHolds", "layout1.nsf", "UPDATE items SET ord = 2147483648 WHERE note = 12 AND ord = 5",
                    false, {"tesseldb: old.nsf: The change breaks a rule of the database's tables (0x025B)"}, false},
        RefusalCase{"PresentLayoutWithAnIndexOfItsOwn", nullptr, "CREATE INDEX acl_by_level ON acl(level)", false,
                    {"schema: index 'acl_by_level' on 'acl' is not one this engine writes",
                     "old.nsf: not upgraded, 1 problems"},
                    false},
        RefusalCase{"EarlierLayoutWithATriggerOfItsOwn", "layout1.nsf",
                    "CREATE TRIGGER evil AFTER INSERT ON acl BEGIN DELETE FROM notes; END", false,
                    [] {
                      Lines lines = Layout1DifferencesWith("schema: trigger 'evil' on 'acl' is not one this engine writes");
                      lines.push_back("old.nsf: not upgraded, 11 problems");
                      return lines;
                    }(),
                    false}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.Name); });

// A file of layout 1 as the earlier version laid it out, great enough (4,000
// notes of 8 items, every note queued by the design index's trigger) that
// converting it takes long enough to be killed at many moments.
bool MakeGreatLayout1File(const std::string& file) {
  const store::EarlierLayout& layout = store::EarlierLayouts[0];
  sqlite3* db = nullptr;
  bool made = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
  for (const char* sql :
       {"PRAGMA journal_mode=WAL", layout.BaseSchemaSql, layout.DesignIndexSchemaSql,
        "INSERT INTO meta VALUES('schema', X'0100000000000000'), ('replica', X'0102030405060708'), "
        "('info', zeroblob(128)), ('version', zeroblob(40)), ('build', X'90010000'), ('last_note_id', 16004)",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
        "INSERT INTO notes SELECT i * 4, randomblob(16), 1, i, 4, i FROM n",
        "WITH RECURSIVE k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < 7) "
        "INSERT INTO items SELECT id, j, 'Item' || j, 1280, 4, randomblob(200) FROM notes, k",
        "INSERT INTO design_state VALUES(1, 7)",
        "INSERT INTO design_keys SELECT 'form ' || id, id, 4 FROM notes"})
    made = made && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return made;
}

// Killed at any moment, an upgrade leaves the file of layout 1 with every
// record as it was, or of the present layout with every record kept; the next upgrade
// then ends the work.
TEST_F(UpgradeCommandTest, KilledAtAnyMomentLeavesOneLayoutOrTheOther) {
  const std::string file = DataDir + "/great.nsf";
  ASSERT_TRUE(MakeGreatLayout1File(file));
  const Lines before = Records(file, true);
  ASSERT_EQ(before.size(), 4000u * 11 + 6);
  for (useconds_t delayMs : {0, 5, 10, 20, 30, 45, 60, 80, 110, 150, 200}) {
    SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
    StartedProgram started = StartBuiltProgram("tesseldb", {"upgrade", "great.nsf"}, {"NOTESDATA=" + DataDir});
    ASSERT_GT(started.Pid, 0);
    usleep(delayMs * 1000);
    kill(started.Pid, SIGKILL);
    FinishBuiltProgram(started);
    std::vector<std::string> differences;
    NotesStatus schema = store::CheckSchemaOfFile(file, &differences);
    if (StatusCode(schema) == EngineErr::EarlierLayout) {
      EXPECT_EQ(Records(file, true), before);
    } else {
      EXPECT_EQ(schema, 0) << testing::PrintToString(differences);
      EXPECT_EQ(Records(file, false), before);
    }
  }
  ProgramRunResult run = Run({"upgrade", "great.nsf"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(Records(file, false), before);
  run = Run({"verify", "great.nsf"});
  EXPECT_EQ(run.Lines, Lines{"great.nsf: 4000 notes, 0 signed, 0 problems"});
}

// A file of layout 2 has the tables of layout 3: only its record changes,
// so that a version that reads layout 2 no longer takes it for its own.
TEST_F(UpgradeCommandTest, AFileOfLayout2TakesTheRecordOfLayout3) {
  const std::string file = DataDir + "/two.nsf";
  {
    std::unique_ptr<store::Database> db;
    ASSERT_EQ(store::Database::Create(file, 400, &db), 0);
  }
  ASSERT_TRUE(RunSqlOnFile(file, "UPDATE meta SET value = X'0200000000000000' WHERE key = 'schema'"));
  const Lines before = Records(file, false);
  ProgramRunResult run = Run({"upgrade", "two.nsf"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Lines, Lines{"two.nsf: upgraded from layout 2 to layout 3"});
  run = Run({"upgrade", "two.nsf"});
  EXPECT_EQ(run.Lines, Lines{"two.nsf: already of layout 3, left as it is"});
  run = Run({"verify", "two.nsf"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Lines, Lines{"two.nsf: 2 notes, 0 signed, 0 problems"});
  EXPECT_EQ(Records(file, false), before);
}

TEST_F(UpgradeCommandTest, NamesWhatIsNoDatabase) {
  WriteFileBytes(DataDir + "/junk.nsf", "not a database, only some text");
  ProgramRunResult run = Run({"upgrade", "junk.nsf"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Lines, Lines{"tesseldb: junk.nsf: The database file is damaged or not a database (0x0206)"});
  EXPECT_EQ(ReadFileBytes(DataDir + "/junk.nsf"), "not a database, only some text");
  run = Run({"upgrade", "missing.nsf"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Lines, Lines{"tesseldb: missing.nsf: The database file does not exist (0x0203)"});
}

}  // namespace
