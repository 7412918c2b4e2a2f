// Applying design sets: the design collection opened once a set and repaired
// when it is missing, sets looked up by name, and the first failure ending
// the design work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/collection/DesignIndex.h"
#include "engine/sign/NoteSignature.h"
#include "engine/store/StoreDatabase.h"
#include "tests/unit/design/DesignTestBed.h"

namespace {

using Lines = std::vector<std::string>;

// A manifest of sets, each a name and its elements; an element is a name
// and its extra attributes. Elements point at files that do not exist: the
// tests here never get as far as an import.
struct ManifestSet {
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Elements;
};

std::string Manifest(const std::vector<ManifestSet>& sets) {
  std::string text = "<DESIGNMANIFEST NAME=\"Sets\" VERSION=\"1.0\">\n";
  for (const ManifestSet& set : sets) {
    text += "<DESIGNSET NAME=\"" + set.Name + "\">\n";
    for (const auto& [name, attributes] : set.Elements)
      text += "<DESIGNELEMENT NAME=\"" + name + "\" TYPE=\"FORM\"" + attributes + ">\nfile:///absent/" + name +
              ".dxl\n</DESIGNELEMENT>\n";
    text += "</DESIGNSET>\n";
  }
  return text + "</DESIGNMANIFEST>\n";
}

struct CollectionOpen {
  NoteId View;
  uint16_t Flags;
  bool operator==(const CollectionOpen&) const = default;
};

class DesignSetsTest : public ::testing::Test {
 protected:
  std::vector<CollectionOpen> Opens() {
    std::vector<CollectionOpen> opens;
    for (const auto& open : Bed.Notes->CollectionOpens) opens.push_back({open.Id, open.Flags});
    return opens;
  }
  std::string NotFound(const char* name) {
    CollectionHandle collection = Bed.OpenDesignCollection();
    const uint32_t documents = Bed.CollectionDocuments(collection);
    Bed.RealEngine->CollectionClose(collection);
    return "KVR5611W: Design element '" + std::string(name) +
           "' was not found using design collection search of " + std::to_string(documents) + " docs.";
  }

  DesignTestBed Bed;
};

constexpr NoteId Collection = SpecialNote::DesignCollection;

TEST_F(DesignSetsTest, ExistingCollectionOpensOncePerSet) {
  Bed.AddDesignNote({NoteClass::Form, "Present"});
  ASSERT_EQ(Bed.ParseManifest(Manifest({{"First", {{"Present", ""}}}, {"Second", {{"Present", ""}}}})), 1);
  Bed.Settings.LogLevel = LogLevel::Verbose;
  Bed.Notes->CollectionOpens.clear();

  EXPECT_EQ(Bed.Manager->ApplyAllDesignSets(), 1);
  EXPECT_EQ(Bed.Lines(), (Lines{
                             "KVR5519I: Processing a request to apply Design Set: First to the repository.",
                             "KVR5545I: Skipping Design Element 'Present', already in the repository.",
                             "KVR5521I: Completed a request to apply Design Set: First to the repository.",
                             "KVR5519I: Processing a request to apply Design Set: Second to the repository.",
                             "KVR5545I: Skipping Design Element 'Present', already in the repository.",
                             "KVR5521I: Completed a request to apply Design Set: Second to the repository.",
                         }));
  EXPECT_EQ(Opens(), (std::vector<CollectionOpen>{{Collection, 4}, {Collection, 4}}));
  EXPECT_EQ(Bed.Manager->SetsApplied(), 2);
  EXPECT_EQ(Bed.Manager->ElementsSkipped(), 2);
}

TEST_F(DesignSetsTest, MissingCollectionNoteIsRebuiltFromTheAddressBook) {
  Bed.MakeAddressBook({0x01, 0x02}, {0x03});
  NoteId note = 0;
  ASSERT_EQ(Bed.RealEngine->DbSpecialNoteId(Bed.Db, 0x8020, &note), 0);
  ASSERT_EQ(Bed.RealEngine->NoteDelete(Bed.Db, note, 1), 0);
  ASSERT_EQ(Bed.ParseManifest(Manifest({{"Only", {{"Absent", ""}}}})), 1);
  Bed.Notes->CollectionOpens.clear();

  EXPECT_EQ(Bed.Manager->ApplyDesignSet(Bed.Db, "Elsewhere"), 1);
  EXPECT_EQ(Bed.Lines(), (Lines{
                             "KVR5613E: Failed to open design collection in database.",
                             Bed.StatusLine(Err::NoteMissing),
                             "KVR5637W: Attempting to fix database design collection by creating collection note.",
                             "KVR5520E: Design Set 'Elsewhere' could not be located in the loaded design manifest.",
                         }));
  EXPECT_EQ(Opens(), (std::vector<CollectionOpen>{{Collection, 4}, {Collection, 1}, {Collection, 4}}));
  EXPECT_EQ(Bed.ListNotes(NoteClass::Design).size(), 1u);
  EXPECT_EQ(Bed.Manager->SetsApplied(), 0);
  EXPECT_EQ(Bed.RealEngine->OpenHandleCount(), 1u);  // the target database alone
}

TEST_F(DesignSetsTest, CollectionThatMustBeCreatedIsOpenedWithFlagsZero) {
  {
    std::unique_ptr<store::Database> file;
    ASSERT_EQ(store::Database::Open(Bed.DataDir + "/target.nsf", &file), 0);
    ASSERT_EQ(collection::DropDesignIndex(*file), 0);
  }
  Bed.AddDesignNote({NoteClass::Form, "Present"});
  ASSERT_EQ(Bed.ParseManifest(Manifest({{"Only", {{"Present", ""}}}})), 1);
  Bed.Notes->CollectionOpens.clear();

  EXPECT_EQ(Bed.Manager->ApplyDesignSet(Bed.Db, "Only"), 1);
  EXPECT_EQ(Bed.Lines(), (Lines{
                             "KVR5613E: Failed to open design collection in database.",
                             Bed.StatusLine(Err::CollectionMissing),
                             "KVR5638W: Attempting to fix database design collection by creating collection.",
                         }));
  EXPECT_EQ(Opens(), (std::vector<CollectionOpen>{{Collection, 4}, {Collection, 0}}));
  EXPECT_EQ(Bed.Manager->ElementsSkipped(), 1);
}

TEST_F(DesignSetsTest, RepairsThatFailEndTheSet) {
  DbHandle none = 0;
  const NotesStatus noBook = Bed.RealEngine->DbOpen("names.nsf", &none);
  const NotesStatus other = 0x0107;
  struct Case {
    const char* Label;
    std::vector<NotesStatus> Failures;  // of the first opens, in order
    Lines Expected;
    size_t Opens;
  };
  const std::vector<Case> cases = {
      {"any other code", {other}, {"KVR5613E: Failed to open design collection in database.", Bed.StatusLine(other)}, 1},
      {"the second open fails too",
       {Err::CollectionMissing, other},
       {"KVR5613E: Failed to open design collection in database.", Bed.StatusLine(Err::CollectionMissing),
        "KVR5638W: Attempting to fix database design collection by creating collection.",
        "KVR5613E: Failed to open design collection in database.", Bed.StatusLine(other)},
       2},
      {"the rebuild fails",
       {Err::NoteMissing},
       {"KVR5613E: Failed to open design collection in database.", Bed.StatusLine(Err::NoteMissing),
        "KVR5637W: Attempting to fix database design collection by creating collection note.",
        "KVR0014E: Unable to open database 'names.nsf'.", Bed.StatusLine(noBook),
        "KVR5641E: Failed to open the local name and address book.",
        "KVR5636E: Failed to create/rebuild design collection in database."},
       1},
  };
  ASSERT_EQ(Bed.ParseManifest(Manifest({{"Only", {{"Absent", ""}}}})), 1);
  const size_t handles = Bed.RealEngine->OpenHandleCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    const uint32_t calls = Bed.Notes->Calls(NotesOp::CollectionOpen);
    for (size_t i = 0; i < c.Failures.size(); ++i)
      Bed.Notes->FailCall(NotesOp::CollectionOpen, calls + 1 + uint32_t(i), c.Failures[i]);
    Bed.Mark();
    EXPECT_EQ(Bed.Manager->ApplyDesignSet(Bed.Db, "Only"), 0);
    Bed.Notes->ClearFailures();
    EXPECT_EQ(Bed.Lines(), c.Expected);
    EXPECT_EQ(Bed.Notes->Calls(NotesOp::CollectionOpen) - calls, c.Opens);
    EXPECT_EQ(Bed.RealEngine->OpenHandleCount(), handles);
  }
  EXPECT_EQ(Bed.Manager->SetsApplied(), 0);
}

TEST_F(DesignSetsTest, TwoSetsOfOneNameApplyTheFirstTwice) {
  Bed.AddDesignNote({NoteClass::Form, "Present"});
  ASSERT_EQ(Bed.ParseManifest(Manifest({{"Twin", {{"Present", ""}}},
                                        {"Twin", {{"Absent", " REQUNIDMATCH=\"1\""}}}})),
            1);
  Bed.Settings.LogLevel = LogLevel::Verbose;
  EXPECT_EQ(Bed.Manager->ApplyAllDesignSets(), 1);
  EXPECT_EQ(Bed.Lines(), (Lines{
                             "KVR5519I: Processing a request to apply Design Set: Twin to the repository.",
                             "KVR5545I: Skipping Design Element 'Present', already in the repository.",
                             "KVR5521I: Completed a request to apply Design Set: Twin to the repository.",
                             "KVR5519I: Processing a request to apply Design Set: Twin to the repository.",
                             "KVR5545I: Skipping Design Element 'Present', already in the repository.",
                             "KVR5521I: Completed a request to apply Design Set: Twin to the repository.",
                         }));
  EXPECT_EQ(Bed.Manager->SetsApplied(), 2);
  EXPECT_EQ(Bed.Manager->ElementsSkipped(), 2);
}

TEST_F(DesignSetsTest, FailureInTheSecondOfThreeSetsStopsTheRest) {
  Bed.AddDesignNote({NoteClass::Form, "Present"});
  ASSERT_EQ(Bed.ParseManifest(Manifest({{"One", {{"Present", ""}}},
                                        {"Two", {{"Present", ""}, {"Required", " REQUNIDMATCH=\"1\""}}},
                                        {"Three", {{"Present", ""}}}})),
            1);
  const std::string notFound = NotFound("Required");
  Bed.Mark();
  Bed.Notes->CollectionOpens.clear();
  EXPECT_EQ(Bed.Manager->ApplyAllDesignSets(), 0);
  EXPECT_EQ(Bed.Lines(), (Lines{
                             notFound,
                             "KVR5567E: Failed to find match for required Design Element 'Required' [UNID: ''].",
                         }));
  EXPECT_EQ(Bed.Manager->SetsApplied(), 2);
  EXPECT_EQ(Bed.Manager->ElementsSkipped(), 2);
  EXPECT_EQ(Bed.Notes->CollectionOpens.size(), 2u);
  EXPECT_EQ(Bed.Notes->Calls(NotesOp::CollectionOpen), Bed.Notes->Calls(NotesOp::CollectionClose));
}

TEST_F(DesignSetsTest, FailedCloseFailsTheSet) {
  Bed.AddDesignNote({NoteClass::Form, "Present"});
  ASSERT_EQ(Bed.ParseManifest(Manifest({{"One", {{"Present", ""}}}})), 1);
  const NotesStatus failure = 0x0107;
  Bed.Notes->FailCall(NotesOp::CollectionClose, Bed.Notes->Calls(NotesOp::CollectionClose) + 1, failure);
  EXPECT_EQ(Bed.Manager->ApplyAllDesignSets(), 0);
  Bed.Notes->ClearFailures();
  EXPECT_EQ(Bed.Lines(), (Lines{"KVR5620E: Failed to close design collection in database.", Bed.StatusLine(failure)}));
  EXPECT_EQ(Bed.Manager->SetsApplied(), 1);
}

TEST_F(DesignSetsTest, InactiveManagerDoesNothing) {
  EXPECT_EQ(Bed.Manager->ApplyDesignSet(Bed.Db, "Any"), 1);
  EXPECT_EQ(Bed.Manager->ApplyAllDesignSets(), 1);
  EXPECT_EQ(Bed.Lines(), Lines{});
  EXPECT_EQ(Bed.Notes->CollectionOpens.size(), 0u);
}

// One element of every type, each with the DXL it is published as.
struct TypedElement {
  const char* Type;  // "" for an element without TYPE
  const char* Name;
  const char* Root;
  const char* Alias;
  uint16_t Class;  // 0: the element leaves no note of its own
  const char* Content;
};
const std::vector<TypedElement> EveryType = {
    {"", "Untyped", "page", "", NoteClass::Form, ""},
    {"PAGE", "Welcome", "page", "", NoteClass::Form, ""},
    {"VIEW", "All Calls", "view", "AllCalls", NoteClass::View, ""},
    {"FORM", "Service Call", "form", "Call", NoteClass::Form, "<noteinfo unid=\"5D1A0C3E9B7F4A21B0C4D8E2F6A1B3C5\"/>"},
    {"SUBFORM", "Details", "subform", "", NoteClass::Form, ""},
    {"FRAMESET", "Frames", "frameset", "", NoteClass::Form, ""},
    {"AGENT", "Nightly", "agent", "Night", NoteClass::Filter,
     "<schedule trigger=\"1\" intervaltype=\"1\" first=\"0\" second=\"0\"/>"},
    {"IMAGERESOURCE", "logo.png", "imageresource", "", NoteClass::Form, ""},
    {"SHAREDFIELD", "CustomerName", "sharedfield", "", NoteClass::Field, ""},
    {"SHAREDACTION", "Actions", "sharedactions", "", NoteClass::Form, ""},
    {"LIBRARY", "Utilities", "scriptlibrary", "", NoteClass::Filter, ""},
    {"FOLDER", "Escalated", "folder", "", NoteClass::View, ""},
    {"OUTLINE", "Outline", "outline", "", NoteClass::Filter, ""},
    {"DBICON", "Icon", "form", "", 0, "<item name=\"IconBitmap\"><rawitemdata type=\"0001\">AQIDBA==</rawitemdata></item>"},
    {"SHAREDCOLUMN", "CallDate", "sharedcolumn", "", NoteClass::View, ""},
    {"HELPABOUT", "About", "helpaboutdocument", "", NoteClass::Info, ""},
    {"HELPUSING", "Using", "helpusingdocument", "", NoteClass::Help, ""},
};

TEST_F(DesignSetsTest, ElementOfEveryTypeAppliedAndSigned) {
  std::string text = "<DESIGNMANIFEST NAME=\"Every\" VERSION=\"1\">\n<DESIGNSET NAME=\"All\">\n";
  for (const TypedElement& e : EveryType) {
    const bool icon = std::string(e.Type) == "DBICON";
    const std::string title = icon ? "KV-Dummy-Carrier" : e.Name;
    const std::string alias = e.Alias[0] != 0 ? std::string(" alias=\"") + e.Alias + "\"" : "";
    const std::string dxl = "<?xml version=\"1.0\"?>\n<" + std::string(e.Root) + " name=\"" + title + "\"" + alias +
                            ">" + e.Content + "</" + e.Root + ">\n";
    const std::string type = e.Type[0] != 0 ? std::string(" TYPE=\"") + e.Type + "\"" : "";
    const std::string unid = std::string(e.Type) == "FORM" ? " UNID=\"5D1A0C3E9B7F4A21B0C4D8E2F6A1B3C5\"" : "";
    text += "<DESIGNELEMENT NAME=\"" + std::string(e.Name) + "\"" + type + unid + ">\n" +
            Bed.WriteFile(std::string(e.Root) + std::to_string(&e - EveryType.data()) + ".dxl", dxl) +
            "\n</DESIGNELEMENT>\n";
  }
  ASSERT_EQ(Bed.ParseManifest(text + "</DESIGNSET>\n</DESIGNMANIFEST>\n"), 1);
  Bed.Settings.SignElements = 1;
  ASSERT_EQ(Bed.Manager->ApplyAllDesignSets(), 1);

  // An element looked for is first not found, in a collection that holds the
  // icon note and the notes imported before it.
  Lines expectedLines;
  uint32_t documents = 1;
  std::vector<std::pair<uint16_t, std::string>> expectedNotes;
  for (const TypedElement& e : EveryType) {
    const int32_t type = ElementTypeFromName(e.Type);
    if (ElementIsLookedFor(type))
      expectedLines.push_back("KVR5611W: Design element '" + std::string(e.Name) +
                              "' was not found using design collection search of " + std::to_string(documents) +
                              " docs.");
    expectedLines.push_back("KVR5568I: Design Element '" + std::string(e.Name) + "' completed import process.");
    if (e.Class == 0) continue;
    ++documents;
    expectedNotes.push_back({e.Class, e.Alias[0] != 0 ? std::string(e.Name) + "|" + e.Alias : e.Name});
  }
  EXPECT_EQ(Bed.Lines(), expectedLines);
  EXPECT_EQ(Bed.Manager->SetsApplied(), 1);
  EXPECT_EQ(Bed.Manager->ElementsAdded(), int32_t(EveryType.size()));

  std::vector<std::pair<uint16_t, std::string>> design;
  std::vector<NoteId> signable;
  for (const auto& note : Bed.ListNotes()) {
    const uint16_t noteClass = note.Class & NoteClass::All;
    if (noteClass == NoteClass::Document || noteClass == NoteClass::Acl || noteClass == NoteClass::Design) continue;
    if (noteClass != NoteClass::Icon) design.push_back({noteClass, note.Title});
    signable.push_back(note.Id);
  }
  std::sort(design.begin(), design.end());
  std::sort(expectedNotes.begin(), expectedNotes.end());
  EXPECT_EQ(design, expectedNotes);
  EXPECT_EQ(Bed.TitleOf(SpecialNote::About), "About");
  EXPECT_EQ(Bed.TitleOf(SpecialNote::Using), "Using");
  NoteId carrier = 0;
  EXPECT_NE(StatusCode(Bed.RealEngine->DesignFindNote(Bed.Db, "KV-Dummy-Carrier", NoteClass::All, &carrier)), 0);
  std::vector<unsigned char> bitmap;
  ASSERT_TRUE(Bed.ItemValue(SpecialNote::Icon, "IconBitmap", &bitmap));
  EXPECT_EQ(bitmap, (std::vector<unsigned char>{1, 2, 3, 4}));
  NoteId form = 0;
  ASSERT_EQ(Bed.RealEngine->DesignFindNote(Bed.Db, "Service Call", NoteClass::Form, &form), 0);
  EXPECT_EQ(Bed.UnidOf(form), "5D1A0C3E9B7F4A21B0C4D8E2F6A1B3C5");
  NoteId agent = 0;
  ASSERT_EQ(Bed.RealEngine->DesignFindNote(Bed.Db, "Nightly", NoteClass::Filter, &agent), 0);
  std::vector<unsigned char> schedule;
  ASSERT_TRUE(Bed.ItemValue(agent, "$AssistInfo", &schedule));
  ASSERT_GE(schedule.size(), 18u);
  uint32_t second = 0;
  std::memcpy(&second, &schedule[14], sizeof second);
  EXPECT_EQ(second, 8640000u);

  ASSERT_EQ(signable.size(), expectedNotes.size() + 1);  // the icon note too
  std::unique_ptr<store::Database> file;
  ASSERT_EQ(store::Database::Open(Bed.DataDir + "/target.nsf", &file), 0);
  for (NoteId id : signable) {
    SCOPED_TRACE(Bed.TitleOf(id));
    store::StoredNote note;
    ASSERT_EQ(file->ReadNote(id, &note), 0);
    std::string signer;
    EXPECT_EQ(CheckNoteSignature(Bed.DataDir, note, &signer), SignatureCheck::Valid);
    EXPECT_EQ(signer, "CN=Design Tester/O=Acme");
  }
}

TEST_F(DesignSetsTest, SetsAreFoundByExactName) {
  ASSERT_EQ(Bed.ParseManifest(Manifest({{"Main", {{"A", ""}}}, {"main", {{"B", ""}}}})), 1);
  ASSERT_NE(Bed.Manager->FindDesignSet("main"), nullptr);
  EXPECT_STREQ(Bed.Manager->FindDesignSet("main")->Elements[0].Name, "B");
  EXPECT_STREQ(Bed.Manager->FindDesignSet("Main")->Elements[0].Name, "A");
  EXPECT_EQ(Bed.Manager->FindDesignSet("MAIN"), nullptr);
}

}  // namespace
