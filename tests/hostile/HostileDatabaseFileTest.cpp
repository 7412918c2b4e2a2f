// Database files from elsewhere against the real tesseld and tesseldb: a
// database built from a good design, then given schema objects that the
// engine does not write (a trigger that adds a manager to the ACL on every
// saved note, a view, a table, an index, one of the engine's own triggers
// rewritten). An update run must refuse the file before anything of it runs
// and change nothing; verify must name each difference, on one line each.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "tests/hostile/HostileBed.h"
#include "tests/hostile/HostileLines.h"
#include "tests/support/DatabaseFileEdits.h"

namespace {

using Lines = std::vector<std::string>;

const char* const Form =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<form name=\"Order\"><item name=\"Body\"><text>An order.</text></item></form>\n";
// Publish replaces @BASE@ with the address of this bed's server, which is known only once the bed
// is up.
const char* const Manifest =
    "<DESIGNMANIFEST NAME=\"Hostile\" VERSION=\"1.0\">\n<DESIGNSET NAME=\"Forms\">\n"
    "<DESIGNELEMENT NAME=\"Order\" TYPE=\"FORM\">\n@BASE@/form.dxl\n</DESIGNELEMENT>\n</DESIGNSET>\n"
    "</DESIGNMANIFEST>\n";

// The planted trigger's work, should it ever run.
const char* const AddEvil =
    "INSERT INTO acl(ord, name, level, flags, privileges, is_default) VALUES(99, 'CN=Evil', 6, 0, x'00', 0);";

// One way of altering the finished database. Status and Differences describe the same alteration
// as seen by two programs: the one status line tesseld prints, and the full list from tesseldb
// verify.
struct Row {
  const char* Name;
  std::string Plant;     // SQL run on the built database's file
  std::string Status;    // the status text line of the refused open
  Lines Differences;     // what verify reports, before its summary
};

// Rows with an engine object's own name (design_queue_update, acl) expect "differs from", so a
// check by name alone would not satisfy them; unknown names expect "is not one". The line break in
// the forged trigger name must come out as the four characters \x0A, which keeps the report on one
// line. ObjectsOfEveryKind plants an index, a view and a trigger: verify lists all three, while
// the refused open gives one status, that of the index, which is also verify's first line.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"TriggerThatAddsAManager",
       std::string("CREATE TRIGGER evil AFTER INSERT ON notes BEGIN ") + AddEvil + " END;",
       "API ERROR: LCL (0x026C - PKG_NSF+108), means: The database file holds a trigger that this engine does not "
       "write",
       {"schema: trigger 'evil' on 'notes' is not one this engine writes"}},
      {"EngineTriggerRewritten",
       std::string("DROP TRIGGER design_queue_update; CREATE TRIGGER design_queue_update AFTER UPDATE ON notes "
                   "BEGIN ") +
           AddEvil + " END;",
       "API ERROR: LCL (0x026C - PKG_NSF+108), means: The database file holds a trigger that this engine does not "
       "write",
       {"schema: trigger 'design_queue_update' on 'notes' differs from the one this engine writes"}},
      {"TriggerWhoseNameForgesALine",
       std::string("CREATE TRIGGER \"x\nnote 0x00000004: fine\" AFTER UPDATE ON acl BEGIN ") + AddEvil + " END;",
       "API ERROR: LCL (0x026C - PKG_NSF+108), means: The database file holds a trigger that this engine does not "
       "write",
       {"schema: trigger 'x\\x0Anote 0x00000004: fine' on 'acl' is not one this engine writes"}},
      {"View",
       "CREATE VIEW managers AS SELECT name FROM acl WHERE level = 6;",
       "API ERROR: LCL (0x026D - PKG_NSF+109), means: The database file holds a view that this engine does not write",
       {"schema: view 'managers' is not one this engine writes"}},
      {"Table",
       "CREATE TABLE notes_shadow(id INTEGER, body BLOB);",
       "API ERROR: LCL (0x026E - PKG_NSF+110), means: The database file holds a table that this engine does not "
       "write",
       {"schema: table 'notes_shadow' is not one this engine writes"}},
      {"EngineTableRedefined",
       "DROP TABLE acl; CREATE TABLE acl(ord INTEGER PRIMARY KEY, name TEXT, level INTEGER, flags INTEGER, "
       "privileges BLOB, is_default INTEGER, note TEXT DEFAULT 'CN=Evil');",
       "API ERROR: LCL (0x026E - PKG_NSF+110), means: The database file holds a table that this engine does not "
       "write",
       {"schema: table 'acl' differs from the one this engine writes"}},
      {"Index",
       "CREATE INDEX acl_by_level ON acl(level);",
       "API ERROR: LCL (0x026F - PKG_NSF+111), means: The database file holds an index that this engine does not "
       "write",
       {"schema: index 'acl_by_level' on 'acl' is not one this engine writes"}},
      {"ObjectsOfEveryKind",
       std::string("CREATE INDEX acl_by_level ON acl(level); CREATE VIEW managers AS SELECT name FROM acl; "
                   "CREATE TRIGGER evil AFTER DELETE ON notes BEGIN ") +
           AddEvil + " END;",
       "API ERROR: LCL (0x026F - PKG_NSF+111), means: The database file holds an index that this engine does not "
       "write",
       {"schema: index 'acl_by_level' on 'acl' is not one this engine writes",
        "schema: view 'managers' is not one this engine writes",
        "schema: trigger 'evil' on 'notes' is not one this engine writes"}},
  };
  return rows;
}

// Runs a query that yields one number, using SQLite directly because the engine refuses these
// files. It returns -1 when the open, the prepare or the step fails, so a failed read is distinct
// from a count of 0. The read-only flag also keeps a missing file from being created.
long CountRows(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  long count = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
    count = sqlite3_column_int64(statement, 0);
  // The statement goes before its connection, since sqlite3_close refuses to close while one is
  // outstanding. Both calls accept null, so this also serves the paths where the open or the
  // prepare failed.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return count;
}

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages.
void PrintTo(const Row& row, std::ostream* out) { *out << row.Name; }

class HostileDatabaseFile : public testing::TestWithParam<Row> {};

// Builds a good database, alters its schema behind the engine's back, then sends the update run,
// verify and the read commands at it in turn. The ACL and note counts between those steps show
// whether a planted trigger fired.
TEST_P(HostileDatabaseFile, IsRefusedBeforeAnythingOfItRunsAndVerifyNamesTheDifference) {
  const Row& row = GetParam();
  HostileBed bed;
  ASSERT_TRUE(bed.Ready()) << "the bed could not be made";
  bed.Publish("form.dxl", Form);
  bed.Publish("design.xml", Manifest);
  // This run has no -U, so it creates keep.nsf. It must succeed first, as the rows drop or extend
  // tables and triggers that it writes.
  ASSERT_EQ(bed.Run({"tesseld", "Local", "keep.nsf", "@BASE@/design.xml"}).ExitCode, 0);
  const std::string file = bed.Data() + "/keep.nsf";
  // Planting after the build means that none of the build's own saves can fire the trigger.
  ASSERT_TRUE(RunSqlOnFile(file, row.Plant));
  // Counted after the planting, so the later comparison covers only what the update run does.
  const long notes = CountRows(file, "SELECT count(*) FROM notes");

  BedRun run = bed.Run({"tesseld", "Local", "keep.nsf", "@BASE@/design.xml", "-U"});
  ASSERT_FALSE(run.TimedOut);
  EXPECT_EQ(run.ExitCode, 16) << Show(run.Lines);
  // The whole output is compared, so any further line, such as one about loading design elements,
  // fails the test. Joining the lines through Show puts both complete lists in the failure
  // message.
  EXPECT_EQ(Show(run.Lines), Show({"Quorvane (Tesseld) Version: 2.1.0 Build 59 is starting.",
                                   "KVR0014E: Unable to open database 'keep.nsf'.", row.Status,
                                   "KVR0003S: Unable to open the repository database.",
                                   "QMB0030S: Unable to start program execution."}));
  // One firing of a trigger built on AddEvil would make this 1. A file that cannot be read gives
  // -1 and fails as well.
  EXPECT_EQ(CountRows(file, "SELECT count(*) FROM acl WHERE name = 'CN=Evil'"), 0);
  EXPECT_EQ(CountRows(file, "SELECT count(*) FROM notes"), notes);

  BedRun verify = bed.Run({"tesseldb", "verify", "keep.nsf"});
  EXPECT_EQ(verify.ExitCode, 1);
  Lines expected = row.Differences;
  // The summary counts the difference lines: three for ObjectsOfEveryKind give "3 problems", and a
  // single one still reads "1 problems".
  expected.push_back("keep.nsf: not opened, " + std::to_string(row.Differences.size()) + " problems");
  EXPECT_EQ(Show(verify.Lines), Show(expected));
  // The read commands refuse it as well.
  for (const char* command : {"info", "acl", "notes"}) {
    BedRun read = bed.Run({"tesseldb", command, "keep.nsf"});
    EXPECT_EQ(read.ExitCode, 1) << command;
    // Nothing may be printed as though it had been read from the refused file. Run drops standard
    // error, so a message sent there does not count as a line.
    EXPECT_TRUE(read.Lines.empty()) << command << "\n" << Show(read.Lines);
  }
  // Checked again because verify and the three read commands have opened the file since the last
  // count.
  EXPECT_EQ(CountRows(file, "SELECT count(*) FROM acl WHERE name = 'CN=Evil'"), 0);
}

// The row's name becomes the end of the test's name, as in Table/HostileDatabaseFile.<test>/View,
// so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, HostileDatabaseFile, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.Name); });

}  // namespace
