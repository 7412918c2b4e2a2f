// A database file of layout 1, as the version before the store's present
// layout made it (fixtures/layouts/layout1.nsf: one form applied by a run),
// against the real tesseld and tesseldb: refused by name before any of its
// records is read, never read as a file of this layout, and left as it was.
// The same file given an object of its own is named by that object instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/hostile/HostileBed.h"
#include "tests/hostile/HostileLines.h"
#include "tests/support/DatabaseFileEdits.h"

namespace {

using Lines = std::vector<std::string>;

const char* const Manifest =
    "<DESIGNMANIFEST NAME=\"Earlier\" VERSION=\"1.0\">\n<DESIGNSET NAME=\"Forms\">\n"
    "<DESIGNELEMENT NAME=\"Order\" TYPE=\"FORM\">\n@BASE@/form.dxl\n</DESIGNELEMENT>\n</DESIGNSET>\n"
    "</DESIGNMANIFEST>\n";
const char* const Form =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<form name=\"Order\"><item name=\"Body\"><text>An order.</text></item></form>\n";

struct Case {
  const char* Name;
  const char* Plant;  // SQL run on the copy of the fixture first, or nullptr
  std::string Status;
  Lines Differences;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.Name; }

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"AsItWasMade", nullptr,
       "API ERROR: LCL (0x027B - PKG_NSF+123), means: The database file is of layout 1, made by an earlier version, "
       "which this engine does not read until tesseldb upgrade converts it",
       {"schema: the file is of layout 1, made by an earlier version; this engine reads layout 3 only"}},
      {"WithAnIndexOfItsOwn", "CREATE INDEX acl_by_level ON acl(level);",
       "API ERROR: LCL (0x026F - PKG_NSF+111), means: The database file holds an index that this engine does not "
       "write",
       Layout1DifferencesWith("schema: index 'acl_by_level' on 'acl' is not one this engine writes")},
  };
  return cases;
}

class EarlierLayoutFile : public testing::TestWithParam<Case> {};

TEST_P(EarlierLayoutFile, IsRefusedByNameAndLeftAsItWas) {
  const Case& c = GetParam();
  HostileBed bed;
  ASSERT_TRUE(bed.Ready()) << "the bed could not be made";
  bed.Publish("form.dxl", Form);
  bed.Publish("design.xml", Manifest);
  const std::string file = bed.Data() + "/old.nsf";
  WriteFileBytes(file, ReadFileBytes(LayoutFixturePath("layout1.nsf")));
  if (c.Plant != nullptr) {
    ASSERT_TRUE(RunSqlOnFile(file, c.Plant));
  }
  const std::string before = ReadFileBytes(file);
  ASSERT_FALSE(before.empty());

  BedRun run = bed.Run({"tesseld", "Local", "old.nsf", "@BASE@/design.xml", "-U"});
  ASSERT_FALSE(run.TimedOut);
  EXPECT_EQ(run.ExitCode, 16) << Show(run.Lines);
  EXPECT_EQ(Show(run.Lines), Show({"Quorvane (Tesseld) Version: 2.1.0 Build 59 is starting.",
                                   "KVR0014E: Unable to open database 'old.nsf'.", c.Status,
                                   "KVR0003S: Unable to open the repository database.",
                                   "QMB0030S: Unable to start program execution."}));

  BedRun verify = bed.Run({"tesseldb", "verify", "old.nsf"});
  EXPECT_EQ(verify.ExitCode, 1);
  Lines expected = c.Differences;
  expected.push_back("old.nsf: not opened, " + std::to_string(c.Differences.size()) + " problems");
  EXPECT_EQ(Show(verify.Lines), Show(expected));
  for (const char* command : {"info", "acl", "notes"}) {
    BedRun read = bed.Run({"tesseldb", command, "old.nsf"});
    EXPECT_EQ(read.ExitCode, 1) << command;
    EXPECT_TRUE(read.Lines.empty()) << command << "\n" << Show(read.Lines);
  }
  EXPECT_TRUE(ReadFileBytes(file) == before) << "the file was changed";
}

INSTANTIATE_TEST_SUITE_P(Fixture, EarlierLayoutFile, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

}  // namespace
