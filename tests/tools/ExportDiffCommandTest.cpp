// tesseldb export and diff: what they refuse and report, line by line (their
// standard error included), and that a refusal changes nothing.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store/StoreDatabase.h"
#include "tests/support/EngineTestBed.h"

namespace {

// A text item whose value is exactly the bytes of text, with no terminator, so control bytes go in
// unchanged.
store::StoredItem Text(const std::string& name, const std::string& text) {
  return {name, ItemType::Text, 0, std::vector<unsigned char>(text.begin(), text.end())};
}

// The names directly in dir, subdirectories included, sorted because directory_iterator promises
// no order and the tests compare whole lists.
std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class ExportDiffCommandTest : public EngineTestBed {
 protected:
  // Standard output and standard error, as they were written.
  ProgramRunResult Tool(const std::vector<std::string>& arguments) {
    return RunTool(arguments, StandardError::InLines);
  }

  // A database with a form and a view (and its own icon note).
  void MakeDesign(const char* path, const std::string& formText, const std::string& badItem = "") {
    DbHandle db = CreateAndOpen(path);
    store::Database& store = *Notes->DbStore(db);
    store::StoredNote form;
    form.Class = NoteClass::Form;
    // Each pair prints second word first, so this UNID appears as 00000002000000010000000400000003
    // in the tool's messages. It is the same in every database made here, which lets diff pair the
    // forms by it.
    form.Unid = UniversalId{{1, 2}, {3, 4}};
    form.Items = {Text("$TITLE", "Order"), Text("$Flags", ""), Text("Body", formText)};
    if (!badItem.empty()) form.Items.push_back(Text(badItem, "x"));
    ASSERT_EQ(store.WriteNote(&form), 0);
    store::StoredNote view;
    view.Class = NoteClass::View;
    view.Unid = UniversalId{{5, 6}, {7, 8}};
    view.Items = {Text("$TITLE", "All"), Text("$Flags", "")};
    ASSERT_EQ(store.WriteNote(&view), 0);
    ASSERT_EQ(Notes->DbClose(db), 0);
  }
};

TEST_F(ExportDiffCommandTest, ADirectoryThatIsNotEmptyIsRefusedUnlessForced) {
  MakeDesign("a.nsf", "text");
  const std::string dir = Root + "/out";
  std::filesystem::create_directory(dir);
  // A file of the user's: its name must still be in the listing after the forced export, next to
  // the four files that export writes.
  std::ofstream(dir + "/notes.txt") << "mine";
  ProgramRunResult run = Tool({"export", "a.nsf", dir});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Lines, (std::vector<std::string>{"tesseldb: " + dir + ": the directory is not empty (--force writes into it)"}));
  EXPECT_EQ(Files(dir), (std::vector<std::string>{"notes.txt"}));

  run = Tool({"export", "a.nsf", dir, "--force"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(Files(dir), (std::vector<std::string>{"dbicon-KV-Dummy-Carrier.dxl", "form-Order.dxl", "manifest.xml",
                                                  "notes.txt", "view-All.dxl"}));
}

TEST_F(ExportDiffCommandTest, ADirectoryThatCannotBeMadeOrADatabaseThatDoesNotOpenChangesNothing) {
  MakeDesign("a.nsf", "text");
  // A plain file serves two cases: as a parent no directory can be made under, and as a database
  // that does not open.
  std::ofstream(Root + "/plain") << "a file";
  ProgramRunResult run = Tool({"export", "a.nsf", Root + "/plain/out"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Lines,
            (std::vector<std::string>{"tesseldb: " + Root + "/plain/out: the directory cannot be made: Not a directory"}));
  run = Tool({"export", Root + "/plain", Root + "/x"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Lines.size(), 1u);
  run = Tool({"export", "missing.nsf", Root + "/new"});
  EXPECT_EQ(run.ExitCode, 1);
  ASSERT_EQ(run.Lines.size(), 1u);
  EXPECT_EQ(run.Lines[0].rfind("tesseldb: missing.nsf: ", 0), 0u) << run.Lines[0];
  EXPECT_FALSE(std::filesystem::exists(Root + "/new"));
  EXPECT_FALSE(std::filesystem::exists(Root + "/x"));
  // The space makes the base URL unacceptable, and it has to be refused before the directory is
  // made, as the check after it shows.
  run = Tool({"export", "a.nsf", Root + "/new", "--base-url", "http://h/a b"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(Root + "/new"));
  EXPECT_EQ(Tool({"export", "a.nsf"}).ExitCode, 2);
}

TEST_F(ExportDiffCommandTest, AFileThatCannotBeWrittenEndsTheExportBeforeTheManifest) {
  MakeDesign("a.nsf", "text");
  const std::string dir = Root + "/out";
  // A directory under the form's file name makes the write fail even for a user whom file
  // permissions do not stop. It also means dir is not empty, hence --force below.
  std::filesystem::create_directories(dir + "/form-Order.dxl");
  ProgramRunResult run = Tool({"export", "a.nsf", dir, "--force"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Lines, (std::vector<std::string>{"tesseldb: " + dir + "/form-Order.dxl: cannot write: Is a directory"}));
  // Just the blocking directory is there: no manifest, and no file of the icon or the view either.
  EXPECT_EQ(Files(dir), (std::vector<std::string>{"form-Order.dxl"}));
}

TEST_F(ExportDiffCommandTest, ANoteWhoseItemDxlCannotCarryIsReportedAndTheOthersAreWritten) {
  // The length 5 counts four letters and the byte 0x07, a control character that XML 1.0 cannot
  // hold even as a character reference.
  MakeDesign("a.nsf", "text", std::string("Bell\x07", 5));
  const std::string dir = Root + "/out";
  ProgramRunResult run = Tool({"export", "a.nsf", dir, "--base-url", "https://designs.example/a"});
  // The exit code is 1 though files were written: the icon and the view are the 2 elements
  // counted, and the form is the one reported.
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Lines, (std::vector<std::string>{
                           "tesseldb: design note 'Order' (form, UNID 00000002000000010000000400000003): its item "
                           "'Bell\\x07' cannot be expressed in DXL: its name holds bytes that XML cannot carry",
                           "Exported 2 design elements of a.nsf to " + dir,
                           "Manifest: https://designs.example/a/manifest.xml"}));
  EXPECT_EQ(Files(dir), (std::vector<std::string>{"dbicon-KV-Dummy-Carrier.dxl", "manifest.xml", "view-All.dxl"}));
  std::ifstream in(dir + "/manifest.xml");
  std::stringstream manifest;
  manifest << in.rdbuf();
  // The manifest must not name the skipped form, as there is no file its URL could lead to.
  EXPECT_EQ(manifest.str().find("Order"), std::string::npos);
  EXPECT_NE(manifest.str().find("https://designs.example/a/view-All.dxl\n"), std::string::npos);
}

TEST_F(ExportDiffCommandTest, DiffReportsElementsOnlyInOneAndTheItemsThatDiffer) {
  MakeDesign("a.nsf", "one");
  MakeDesign("b.nsf", "two\x1b");
  DbHandle db = 0;
  ASSERT_EQ(Notes->DbOpen("b.nsf", &db), 0);
  store::StoredNote page;
  page.Class = NoteClass::Form;
  page.Unid = UniversalId{{9, 9}, {9, 9}};
  // Of class Form like the order form; the W in $Flags sets it apart, and the report calls it a
  // page.
  page.Items = {Text("$TITLE", "Welcome"), Text("$Flags", "W")};
  ASSERT_EQ(Notes->DbStore(db)->WriteNote(&page), 0);
  ASSERT_EQ(Notes->DbClose(db), 0);

  ProgramRunResult run = Tool({"diff", "a.nsf", "b.nsf"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Lines,
            (std::vector<std::string>{
                "Comparing the designs of a.nsf and b.nsf",
                "Only in b.nsf: page \"Welcome\" (UNID 00000009000000090000000900000009)",
                "Differs: form \"Order\" (UNID 00000002000000010000000400000003)",
                "  item Body: value one | two\\x1B",
                "The designs differ: 0 elements only in a.nsf, 1 only in b.nsf, 1 in both that differ.",
            }));
  run = Tool({"diff", "a.nsf", "b.nsf", "--json"});
  EXPECT_EQ(run.ExitCode, 1);
  ASSERT_EQ(run.Lines.size(), 1u);
  EXPECT_EQ(run.Lines[0],
            "{\"first\":\"a.nsf\",\"second\":\"b.nsf\",\"same\":false,\"onlyInFirst\":[],\"onlyInSecond\":[{\"element\":"
            "\"page\",\"class\":4,\"title\":\"Welcome\",\"unid\":\"00000009000000090000000900000009\"}],\"differ\":[{"
            "\"first\":{\"element\":\"form\",\"class\":4,\"title\":\"Order\",\"unid\":"
            "\"00000002000000010000000400000003\"},\"second\":{\"element\":\"form\",\"class\":4,\"title\":\"Order\","
            "\"unid\":\"00000002000000010000000400000003\"},\"items\":[{\"name\":\"Body\",\"difference\":\"value\","
            "\"first\":\"one\",\"second\":\"two\\u001b\"}]}]}");
  EXPECT_EQ(Tool({"diff", "a.nsf", "a.nsf"}).ExitCode, 0);
  // For diff, 1 means a difference was found, so a database that does not open gives 2, where
  // export gives 1.
  EXPECT_EQ(Tool({"diff", "a.nsf", "missing.nsf"}).ExitCode, 2);
  EXPECT_EQ(Tool({"diff", "a.nsf"}).ExitCode, 2);
}

TEST_F(ExportDiffCommandTest, DiffMatchesByClassAndTitleWhenTheUniversalIdsDiffer) {
  MakeDesign("a.nsf", "same");
  DbHandle db = CreateAndOpen("b.nsf");
  store::StoredNote form;
  form.Class = NoteClass::Form;
  // Another UNID than MakeDesign gives its form, so the pair can be found by class and title
  // alone, and ORDER has to match Order in spite of its case.
  form.Unid = UniversalId{{11, 12}, {13, 14}};
  form.Items = {Text("$TITLE", "ORDER"), Text("$Flags", ""), Text("Body", "same")};
  ASSERT_EQ(Notes->DbStore(db)->WriteNote(&form), 0);
  store::StoredNote view;
  view.Class = NoteClass::View;
  // The view keeps the UNID from MakeDesign and equal items, so it adds nothing to the report.
  view.Unid = UniversalId{{5, 6}, {7, 8}};
  view.Items = {Text("$TITLE", "All"), Text("$Flags", "")};
  ASSERT_EQ(Notes->DbStore(db)->WriteNote(&view), 0);
  ASSERT_EQ(Notes->DbClose(db), 0);
  ProgramRunResult run = Tool({"diff", "a.nsf", "b.nsf"});
  EXPECT_EQ(run.ExitCode, 1);
  // The pair is named after the first database's note, and the differing UNID is not itself
  // reported; the title is, since its bytes differ.
  EXPECT_EQ(run.Lines, (std::vector<std::string>{
                           "Comparing the designs of a.nsf and b.nsf",
                           "Differs: form \"Order\" (UNID 00000002000000010000000400000003)",
                           "  item $TITLE: value Order | ORDER",
                           "The designs differ: 0 elements only in a.nsf, 0 only in b.nsf, 1 in both that differ.",
                       }));
}

}  // namespace
