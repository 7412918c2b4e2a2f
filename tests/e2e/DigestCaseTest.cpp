// Elements pinned by digest, on the real programs against a local HTTP
// server: a table of stories, each a creating run and what follows it. Before
// every run of tesseld, tesseldb plan is asked about the same inputs, and
// what it says of each element is held against what the run then did.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/sign/ContentDigest.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDataDir.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

const char* const DbName = "pinned.nsf";
constexpr unsigned ElementsPerSet = 100;
const char* const WrongDigest = "00000000000000000000000000000000000000000000000000000000000000ff";

std::string Digest(const std::string& text) {
  ContentDigest digest;
  digest.Add(text.data(), text.size());
  return digest.Hex();
}

// A design of forms F000, F001, ... published on the server; an element's
// file changes with its version, and the manifest is written on demand.
class PinnedDesign {
 public:
  PinnedDesign(std::string dir, std::string base, unsigned elements)
      : Dir_(std::move(dir)), Base_(std::move(base)), Versions_(elements, 1), Pinned_(elements) {
    for (unsigned i = 0; i < elements; ++i) WriteElement(i);
  }

  static std::string Name(unsigned i) {
    char name[8];
    std::snprintf(name, sizeof name, "F%03u", i);
    return name;
  }
  // A new version of the element's file; the manifest keeps its digest until published.
  void Change(unsigned i) {
    ++Versions_[i];
    WriteElement(i);
  }
  // The manifest with every element's digest as its file has it now.
  void Publish() {
    for (unsigned i = 0; i < Versions_.size(); ++i) Pinned_[i] = Digest(Text(i));
    WriteManifest();
  }
  // A SHA256 value of the manifest written as it stands.
  void SetValue(unsigned i, const std::string& value) {
    Pinned_[i] = value;
    WriteManifest();
  }
  std::string Url() const { return Base_ + "/manifest.xml"; }
  std::string ManifestText() const {
    std::ifstream in(Dir_ + "/manifest.xml");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Value(unsigned i) const { return Pinned_[i]; }
  std::string FileDigest(unsigned i) const { return Digest(Text(i)); }
  size_t Size() const { return Versions_.size(); }

 private:
  std::string Text(unsigned i) const {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<form name=\"" + Name(i) + "\"><item name=\"Body\"><text>" +
           Name(i) + " version " + std::to_string(Versions_[i]) + "</text></item></form>\n";
  }
  void WriteElement(unsigned i) const { std::ofstream(Dir_ + "/" + Name(i) + ".dxl") << Text(i); }
  void WriteManifest() const {
    std::ofstream out(Dir_ + "/manifest.xml");
    out << "<DESIGNMANIFEST NAME=\"Pinned\" VERSION=\"1.0\">\n";
    for (unsigned i = 0; i < Versions_.size(); ++i) {
      // A set holds at most 256 elements.
      if (i % ElementsPerSet == 0) {
        if (i != 0) out << "</DESIGNSET>\n";
        out << "<DESIGNSET NAME=\"Forms " << i / ElementsPerSet << "\">\n";
      }
      out << "<DESIGNELEMENT NAME=\"" << Name(i) << "\" TYPE=\"FORM\"";
      if (!Pinned_[i].empty()) out << " SHA256=\"" << Pinned_[i] << "\"";
      out << ">\n" << Base_ << "/" << Name(i) << ".dxl\n</DESIGNELEMENT>\n";
    }
    out << "</DESIGNSET>\n</DESIGNMANIFEST>\n";
  }

  std::string Dir_, Base_;
  std::vector<unsigned> Versions_;
  std::vector<std::string> Pinned_;
};

struct Bed {
  std::string Data;
  PinnedDesign* Design;
  ProgramRunResult Run(const Lines& arguments) const {
    return RunBuiltProgram(arguments[0], {arguments.begin() + 1, arguments.end()}, Data);
  }
  Lines Notes() const { return Run({"tesseldb", "notes", DbName}).Lines; }
};

// Changes the Body item of the form's note through the engine, as any
// program on the database could.
void EditThroughEngine(const Bed& bed, const std::string& form) {
  setenv("NOTESDATA", bed.Data.c_str(), 1);
  Engine engine;
  ASSERT_EQ(engine.RuntimeStart(0, nullptr), 0);
  DbHandle db = 0;
  ASSERT_EQ(engine.DbOpen(DbName, &db), 0);
  NoteId id = 0;
  ASSERT_EQ(engine.DesignFindNote(db, form.c_str(), NoteClass::Form, &id), 0);
  NoteHandle note = 0;
  ASSERT_EQ(engine.NoteOpen(db, id, 0, &note), 0);
  ASSERT_EQ(engine.ItemSetText(note, "Body", "edited by hand", 0xFFFF), 0);
  ASSERT_EQ(engine.NoteUpdate(note, 1), 0);
  engine.NoteClose(note);
  engine.DbClose(db);
  engine.RuntimeTerminate();
}

// Changes the Body item of the form's note in the database file itself, as
// a program that writes the file past the engine would.
void EditInTheFile(const Bed& bed, const std::string& form) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((bed.Data + "/" + DbName).c_str(), &db), SQLITE_OK);
  const std::string sql =
      "UPDATE items SET value = CAST('edited in the file' AS BLOB) WHERE name = 'Body' AND note = "
      "(SELECT note FROM items WHERE name = '$TITLE' AND CAST(value AS TEXT) = '" +
      form + "')";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_changes(db), 1);
  sqlite3_close(db);
}

// One run of tesseld after the ones before it.
struct Step {
  std::function<void(Bed&)> Before;  // what changes first: files, the manifest, the database
  Lines Flags;                       // -U, -S (-V is always given)
  int Exit = 0;
  int Downloads = -1;      // element files fetched, the manifest not counted; -1: not checked
  Lines Contains;          // lines the run writes, in order
  bool NotesKept = false;  // every note as before the run: note ID, universal ID, items, signer
};

struct DigestCase {
  const char* Name;
  unsigned Elements;
  std::vector<Step> Steps;
};

std::string Completed(unsigned added, unsigned skipped, unsigned sets = 1) {
  return "KVR5544I: Design Manager completed, " + std::to_string(sets) + " Design Sets were applied, " +
         std::to_string(added) + " Design Elements were added and " + std::to_string(skipped) + " were skipped.";
}

std::string Kept(unsigned element, unsigned noteId) {
  char line[160];
  std::snprintf(
      line, sizeof line,
      "KVR5627I: Keeping Design Element '%s' (Note ID: 0x%.4X), unchanged since its import from the same DXL.",
      PinnedDesign::Name(element).c_str(), noteId);
  return line;
}

const std::vector<DigestCase> Cases = {
    {"MatchingDigestsImport", 3, {{[](Bed& b) { b.Design->Publish(); }, {}, 0, 3, {Completed(3, 0)}}}},
    {"MismatchInACreatingRun",
     3,
     {{[](Bed& b) {
         b.Design->Publish();
         b.Design->SetValue(1, WrongDigest);
       },
       {},
       8,
       2,
       {"KVR5568I: Design Element 'F000' completed import process.",
        std::string("KVR5626E: The DXL of Design Element 'F001' does not match its SHA256 digest: expected ") +
            WrongDigest + ", received " +
            Digest("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<form name=\"F001\"><item name=\"Body\"><text>F001 "
                   "version 1</text></item></form>\n") +
            ".",
        "QMB0035E: Errors were experienced while loading designs, database design is incomplete.", Completed(1, 0)}}}},
    {"MismatchInAnUpdateKeepsTheOldNote",
     3,
     {{[](Bed& b) { b.Design->Publish(); }, {}, 0, 3, {Completed(3, 0)}},
      // A new version is released, and the server sends yet another file.
      {[](Bed& b) {
         b.Design->Change(1);
         b.Design->Publish();
         b.Design->Change(1);
       },
       {"-U"},
       8,
       1,
       {Kept(0, 0x0C),
        "KVR5584W: The update of Design Element 'F001' was rolled back, the repository keeps its previous design.",
        Completed(0, 1)},
       true}}},
    {"MalformedValue",
     2,
     {{[](Bed& b) {
         b.Design->Publish();
         b.Design->SetValue(0, "abc");
       },
       {},
       16,
       0,
       {"KVR5625E: A Design Manifest line holds a SHA256 value that is not 64 hexadecimal digits.",
        "KVR5508E: The Design Manifest line parser has returned a permanent error.",
        "KVR5504E: Unable to parse the DesignManifest, Design manager is inactive."}}}},
    {"UnchangedSignedDesignIsKeptWithOneRequest",
     4,
     {{[](Bed& b) { b.Design->Publish(); }, {"-S"}, 0, 4, {Completed(4, 0)}},
      {nullptr, {"-U", "-S"}, 0, 0, {Kept(0, 0x0C), Kept(3, 0x18), Completed(0, 4)}, true}}},
    {"ThreeOfThreeHundredChangedDownloadsThree",
     300,
     {{[](Bed& b) { b.Design->Publish(); }, {}, 0, 300, {Completed(300, 0, 3)}},
      {[](Bed& b) {
         for (unsigned i : {7u, 150u, 299u}) b.Design->Change(i);
         b.Design->Publish();
       },
       {"-U"},
       0,
       3,
       {"KVR5568I: Design Element 'F007' completed import process.", Completed(3, 297, 3)}}}},
    {"NoteEditedAfterItsImportIsReplaced",
     3,
     {{[](Bed& b) { b.Design->Publish(); }, {"-S"}, 0, 3, {Completed(3, 0)}},
      {[](Bed& b) {
         EditThroughEngine(b, "F001");
         EditThroughEngine(b, "F002");
       },
       {"-U", "-S"},
       0,
       2,
       {Kept(0, 0x0C), "KVR5568I: Design Element 'F001' completed import process.",
        "KVR5568I: Design Element 'F002' completed import process.", Completed(2, 1)}}}},
    {"UnsignedNoteEditedAfterItsImportIsReplaced",
     2,
     {{[](Bed& b) { b.Design->Publish(); }, {}, 0, 2, {Completed(2, 0)}},
      {[](Bed& b) { EditThroughEngine(b, "F000"); }, {"-U"}, 0, 1, {Kept(1, 0x10), Completed(1, 1)}}}},
    {"NoteEditedInTheFileIsReplaced",
     3,
     {{[](Bed& b) { b.Design->Publish(); }, {}, 0, 3, {Completed(3, 0)}},
      {[](Bed& b) { EditInTheFile(b, "F002"); }, {"-U"}, 0, 1, {Kept(0, 0x0C), Kept(1, 0x10), Completed(1, 2)}}}},
    {"SigningNotesImportedUnsignedReplacesThem",
     3,
     {{[](Bed& b) { b.Design->Publish(); }, {}, 0, 3, {Completed(3, 0)}},
      {nullptr, {"-U", "-S"}, 0, 3, {Completed(3, 0)}}}},
    {"WithoutDigestsAnUpdateReplacesEverything",
     3,
     {{[](Bed& b) { b.Design->SetValue(0, ""); }, {}, 0, 3, {Completed(3, 0)}},
      {nullptr, {"-U"}, 0, 3, {Completed(3, 0)}}}},
};

class DigestCase_ : public ::testing::TestWithParam<DigestCase> {};

// What the run did to each element, from its lines: kept, skipped, imported,
// and the element it stopped at.
std::map<std::string, std::string> RunActions(const ProgramRunResult& run) {
  std::map<std::string, std::string> done;
  for (const std::string& line : run.Lines) {
    auto quoted = [&](const char* prefix) -> std::string {
      if (line.rfind(prefix, 0) != 0) return "";
      size_t open = line.find('\'');
      return line.substr(open + 1, line.find('\'', open + 1) - open - 1);
    };
    if (std::string name = quoted("KVR5627I: "); !name.empty()) done[name] = "keep";
    if (std::string name = quoted("KVR5545I: "); !name.empty()) done[name] = "skip";
    if (std::string name = quoted("KVR5568I: "); !name.empty()) done[name] = "import";
  }
  return done;
}

void CheckPlanAgrees(const nlohmann::json& plan, const ProgramRunResult& run) {
  const std::map<std::string, std::string> done = RunActions(run);
  for (const auto& element : plan["elements"]) {
    const std::string name = element["name"];
    const std::string action = element["action"];
    auto it = done.find(name);
    if (it == done.end()) {
      // The element the run stopped at: a failure the plan saw, or one that
      // only the download could show (a digest that does not match).
      EXPECT_EQ(run.ExitCode, 8) << name << " was not done, the plan said " << action;
      return;
    }
    const std::string expected = action == "add" || action == "replace" ? "import" : action;
    EXPECT_EQ(it->second, expected) << "element " << name;
  }
}

TEST_P(DigestCase_, RunsAsThePlanSays) {
  const DigestCase& c = GetParam();
  TempDataDir directory{TempDataDir::Unmade{}};
  ASSERT_FALSE(directory.Path().empty());
  const std::string root = directory.Root();
  fs::create_directories(root + "/site/design");
  HttpTestServer server(root + "/site");
  ASSERT_NE(server.Port(), 0);
  PinnedDesign design(root + "/site/design", server.Url("/files/design"), c.Elements);
  Bed bed{directory.Path(), &design};
  fs::create_directories(bed.Data);
  ASSERT_EQ(bed.Run({"tesseldb", "init", "--user", "CN=E2E User/O=Quorvane"}).ExitCode, 0);

  for (size_t s = 0; s < c.Steps.size(); ++s) {
    SCOPED_TRACE("step " + std::to_string(s + 1));
    const Step& step = c.Steps[s];
    if (step.Before) step.Before(bed);
    const bool update = std::find(step.Flags.begin(), step.Flags.end(), "-U") != step.Flags.end();
    const bool sign = std::find(step.Flags.begin(), step.Flags.end(), "-S") != step.Flags.end();
    Lines plan = {"tesseldb", "plan", DbName, design.Url(), "--json"};
    if (update) plan.push_back("--update");
    if (sign) plan.push_back("--sign");
    ProgramRunResult planned = bed.Run(plan);
    const Lines before = bed.Notes();

    Lines arguments = {"tesseld", "Local", DbName, design.Url(), "-V"};
    arguments.insert(arguments.end(), step.Flags.begin(), step.Flags.end());
    ProgramRunResult run = bed.Run(arguments);
    std::string shown;
    for (const std::string& line : run.Lines) shown += "  | " + line + "\n";
    EXPECT_EQ(run.ExitCode, step.Exit) << shown;
    auto at = run.Lines.begin();
    for (const std::string& line : step.Contains) {
      at = std::find(at, run.Lines.end(), line);
      ASSERT_NE(at, run.Lines.end()) << "missing, or out of order: " << line << "\n" << shown;
    }
    if (step.Downloads >= 0) {
      // One KVR7004I a resource: the manifest, then each element fetched.
      const auto loads = std::count_if(run.Lines.begin(), run.Lines.end(),
                                       [](const std::string& line) { return line.rfind("KVR7004I: ", 0) == 0; });
      EXPECT_EQ(loads, step.Downloads + 1) << shown;
    }
    if (step.NotesKept) {
      EXPECT_EQ(bed.Notes(), before);
    }
    if (step.Exit != 16) {
      ASSERT_EQ(planned.Lines.size(), 1u) << planned.ExitCode;
      CheckPlanAgrees(nlohmann::json::parse(planned.Lines[0]), run);
    } else {
      EXPECT_EQ(planned.ExitCode, 2);
    }
    if (step.Exit != 16) {
      EXPECT_EQ(bed.Run({"tesseldb", "verify", DbName}).ExitCode, 0);
    }
  }
}

// tesseldb digest fills in every value, replacing one that was there, and
// keeps every other byte; --check then names the file that changed.
TEST(DigestCommand, WritesTheValuesThenChecksThem) {
  TempDataDir directory{TempDataDir::Unmade{}};
  ASSERT_FALSE(directory.Path().empty());
  const std::string root = directory.Root();
  fs::create_directories(root + "/site/design");
  HttpTestServer server(root + "/site");
  ASSERT_NE(server.Port(), 0);
  PinnedDesign design(root + "/site/design", server.Url("/files/design"), 3);
  Bed bed{directory.Path(), &design};
  fs::create_directories(bed.Data);
  ASSERT_EQ(bed.Run({"tesseldb", "init", "--user", "CN=E2E User/O=Quorvane"}).ExitCode, 0);
  design.SetValue(1, WrongDigest);

  ProgramRunResult written = bed.Run({"tesseldb", "digest", design.Url()});
  EXPECT_EQ(written.ExitCode, 0);
  design.Publish();
  EXPECT_EQ(written.Lines, OutputLines(design.ManifestText()));
  EXPECT_EQ(bed.Run({"tesseldb", "digest", design.Url(), "--check"}).ExitCode, 0);

  const std::string before = design.Value(1);
  design.Change(1);
  ProgramRunResult checked = bed.Run({"tesseldb", "digest", design.Url(), "--check"});
  EXPECT_EQ(checked.ExitCode, 1);
  EXPECT_EQ(checked.Lines, Lines{"Element \"F001\": SHA256 " + before + ", but its file has " + design.FileDigest(1)});
}

INSTANTIATE_TEST_SUITE_P(Table, DigestCase_, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<DigestCase>& info) { return std::string(info.param.Name); });

}  // namespace
