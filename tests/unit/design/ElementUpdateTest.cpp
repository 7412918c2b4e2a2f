// Bringing one element into the database: skipping or replacing what is
// there, importing its DXL on demand, reporting the importer's log, and
// leaving the database as it was when any step fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/dxl/DxlStatus.h"
#include "tests/support/HttpTestServer.h"
#include "tests/unit/design/DesignTestBed.h"

namespace {

using Lines = std::vector<std::string>;

// Drives UpdateDesignElement, and once ApplyAllDesignSets, against a real database and checks the
// log, the notes left behind and the calls that reached the wrapper. A test usually saves an old
// form, parses a one-element manifest whose URL points to DXL, and runs the update; the "Marker"
// item then tells whether the old or the new note is there. Failures are planted on single engine
// calls to stop the update at a chosen step. Once the old note has been replaced inside a
// transaction, a failure must bring it back, and this line reports that.
const std::string RolledBack =
    "KVR5584W: The update of Design Element 'Main' was rolled back, the repository keeps its previous design.";

std::string Hex(NoteId id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%.4X", id);
  return text;
}

// Name and marker are pasted in without escaping, so callers have to keep characters that are
// special in XML out of them.
std::string FormDxl(const std::string& name, const std::string& marker) {
  return "<?xml version=\"1.0\"?>\n<form name=\"" + name + "\"><item name=\"Marker\"><text>" + marker +
         "</text></item></form>\n";
}

class ElementUpdateTest : public ::testing::Test {
 protected:
  // A one-element manifest; the element is the manager's own.
  DesignElement* Element(const std::string& name, const std::string& type, const std::string& url,
                         const std::string& attributes = "") {
    const std::string text = "<DESIGNMANIFEST NAME=\"Update\" VERSION=\"1\">\n<DESIGNSET NAME=\"Set\">\n"
                             "<DESIGNELEMENT NAME=\"" + name + "\" TYPE=\"" + type + "\"" + attributes + ">\n" +
                             url + "\n</DESIGNELEMENT>\n</DESIGNSET>\n</DESIGNMANIFEST>\n";
    EXPECT_EQ(Bed.ParseManifest(text), 1);
    return &Bed.Manager->Manifest()->Sets[0].Elements[0];
  }
  // The form "Main" as it was before the update, with its marker.
  NoteId ExistingMain() {
    return Bed.AddDesignNote({NoteClass::Form, "Main", {{"Marker", ItemType::Text, {'o', 'l', 'd'}}}});
  }
  std::string Marker(NoteId id) {
    std::vector<unsigned char> value;
    if (!Bed.ItemValue(id, "Marker", &value)) return "";
    return std::string(value.begin(), value.end());
  }
  std::vector<NoteId> Forms() {
    std::vector<NoteId> ids;
    for (const auto& note : Bed.ListNotes(NoteClass::Form)) ids.push_back(note.Id);
    return ids;
  }
  int Update(DesignElement* element) {
    CollectionHandle collection = Bed.OpenDesignCollection();
    Bed.Mark();
    int result = Bed.Manager->UpdateDesignElement(element, Bed.Db, collection);
    Bed.RealEngine->CollectionClose(collection);
    return result;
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

TEST_F(ElementUpdateTest, ExistingElementIsSkippedWithoutTheUpdateSwitch) {
  NoteId old = ExistingMain();
  // The element demands a match, and the old form provides it. The URL holds a usable replacement,
  // so the old marker below shows that skipping comes from the switch and not from a missing
  // source.
  DesignElement* element = Element("Main", "FORM", Bed.WriteFile("main.dxl", FormDxl("Main", "new")),
                                   " REQUNIDMATCH=\"1\"");
  Bed.Settings.LogLevel = LogLevel::Verbose;
  EXPECT_EQ(Update(element), 1);
  EXPECT_EQ(Bed.Lines(), Lines{"KVR5545I: Skipping Design Element 'Main', already in the repository."});
  EXPECT_EQ(Bed.Manager->ElementsSkipped(), 1);
  EXPECT_EQ(Bed.Manager->ElementsAdded(), 0);
  EXPECT_EQ(Forms(), std::vector<NoteId>{old});
  EXPECT_EQ(Marker(old), "old");
  EXPECT_EQ(Bed.Notes->Calls(NotesOp::DXLImport), 0u);
}

TEST_F(ElementUpdateTest, ExistingElementIsReplacedWithTheUpdateSwitch) {
  ExistingMain();
  DesignElement* element = Element("Main", "FORM", Bed.WriteFile("main.dxl", FormDxl("Main", "new")));
  Bed.Settings.UpdateDesign = 1;
  EXPECT_EQ(Update(element), 1);
  EXPECT_EQ(Bed.Lines(), Lines{"KVR5568I: Design Element 'Main' completed import process."});
  EXPECT_EQ(Bed.Manager->ElementsAdded(), 1);
  EXPECT_EQ(Bed.Manager->ElementsSkipped(), 0);
  std::vector<NoteId> forms = Forms();
  // One form, not two: the update deletes the old note before it imports, and the import alone
  // would add a second "Main".
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(Marker(forms[0]), "new");
  EXPECT_EQ(Bed.RealEngine->OpenTransactionCount(), 0u);
}

TEST_F(ElementUpdateTest, TraceShowsBothSearchesAndTheNewNote) {
  const std::string url = Bed.WriteFile("main.dxl", FormDxl("Main", "new"));
  DesignElement* element = Element("Main", "FORM", url);
  CollectionHandle collection = Bed.OpenDesignCollection();
  // Taken before the import. The second search in the same update logs one more document although
  // the collection handle is the same, so the count must be read again and must include the
  // uncommitted note.
  const uint32_t before = Bed.CollectionDocuments(collection);
  Bed.RealEngine->CollectionClose(collection);
  Bed.Settings.LogLevel = LogLevel::Trace;
  Bed.Settings.TraceFilter = 24;
  EXPECT_EQ(Update(element), 1);
  // The ID is assigned during the import, so the expected lines cannot be built until the update
  // is over.
  const std::string id = Hex(Forms()[0]);
  EXPECT_EQ(Bed.Lines(),
            (Lines{
                "KVR5522T: Attempting to update design element: Main in the repository. (24)",
                "KVR5630T: Translated element name from source 'Main' to LMBCS 'Main'. (24)",
                "KVR5633T: Design collection contains " + std::to_string(before) + " documents. (24)",
                "KVR5611W: Design element 'Main' was not found using design collection search of " +
                    std::to_string(before) + " docs.",
                "KVR7004I: Loading resource source '" + url + "' of type 2.",
                "KVR7054I: Resource source '" + url + "' has been prepared for loading On Demand.",
                "KVR5630T: Translated element name from source 'Main' to LMBCS 'Main'. (24)",
                "KVR5633T: Design collection contains " + std::to_string(before + 1) + " documents. (24)",
                "KVR5622T: Found 1 partial matches in design collection. (24)",
                "KVR5623T: Read 1 partial matches in design collection. (24)",
                "KVR5624T: Found Title(0) of 'Main' in design Note ID: " + id + ". (24)",
                "KVR5631T: Design element has title 'Main'. (24)",
                "KVR5619T: Found design note " + id + " that matched search for 'Main'. (24)",
                "KVR5564T: Check for newly imported Design Element 'Main' found Note ID: " + id + ". (24)",
                // Only once the element's update is committed.
                "KVR5568I: Design Element 'Main' completed import process.",
            }));
}

TEST_F(ElementUpdateTest, RequiredElementThatIsMissingFailsBeforeAnythingIsFetched) {
  DesignElement* element = Element("Required", "FORM", "file:///absent/required.dxl",
                                   " UNID=\"00112233445566778899AABBCCDDEEFF\" REQUNIDMATCH=\"1\"");
  // Has to come before Update, which calls Mark and so discards whatever this helper logs.
  const std::string notFound = NotFound("Required");
  EXPECT_EQ(Update(element), 0);
  EXPECT_EQ(Bed.Lines(), (Lines{notFound, "KVR5567E: Failed to find match for required Design Element 'Required' "
                                          "[UNID: '00112233445566778899AABBCCDDEEFF']."}));
  EXPECT_EQ(Bed.Notes->Calls(NotesOp::DXLCreateImporter), 0u);
  EXPECT_EQ(Bed.Notes->Calls(NotesOp::DXLImport), 0u);
  // A missing required element fails by itself; unlike a failed import it leaves the manifest in
  // place.
  EXPECT_NE(Bed.Manager->Manifest(), nullptr);
}

TEST_F(ElementUpdateTest, AboutDocumentImportsIntoADatabaseWithoutOne) {
  // The update deletes the About note before it imports, and this first pass shows that a note
  // that is not there does not count as a failure.
  ASSERT_FALSE(Bed.NoteExists(SpecialNote::About));
  const std::string about =
      "<helpaboutdocument name=\"About\"><item name=\"Marker\"><text>first</text></item></helpaboutdocument>\n";
  DesignElement* element = Element("About", "HELPABOUT", Bed.WriteFile("about.dxl", about));
  EXPECT_EQ(Update(element), 1);
  EXPECT_EQ(Bed.Lines(), Lines{"KVR5568I: Design Element 'About' completed import process."});
  EXPECT_EQ(Marker(SpecialNote::About), "first");
  // The About document is reached by its fixed note ID, so the design collection is not searched
  // by name.
  EXPECT_EQ(Bed.Notes->Calls(NotesOp::CollectionFindByName), 0u);
  EXPECT_EQ(Bed.Manager->ElementsAdded(), 1);

  // A second one replaces the first.
  element = Element("About", "HELPABOUT",
                    Bed.WriteFile("about2.dxl", "<helpaboutdocument name=\"About\"><item name=\"Marker\"><text>"
                                                "second</text></item></helpaboutdocument>\n"));
  // UpdateDesign is left unset here, yet the note is replaced: the skip that protects an existing
  // form does not apply to this document.
  EXPECT_EQ(Update(element), 1);
  EXPECT_EQ(Marker(SpecialNote::About), "second");
  EXPECT_EQ(Bed.ListNotes(NoteClass::Info).size(), 1u);
}

TEST_F(ElementUpdateTest, AboutDocumentThatCannotBeDeletedFailsTheElement) {
  const NotesStatus failure = 0x0107;
  DesignElement* element = Element("About", "HELPABOUT", "file:///absent/about.dxl");
  // The database holds no About note, but the delete is still attempted, so the planted status
  // reaches the program. Unlike an absent note, this status stops the element before its URL is
  // read.
  Bed.Notes->FailCall(NotesOp::NoteDelete, Bed.Notes->Calls(NotesOp::NoteDelete) + 1, failure);
  EXPECT_EQ(Update(element), 0);
  EXPECT_EQ(Bed.Lines(), (Lines{"KVR5554E: Unable to delete the 'About' note.", Bed.StatusLine(failure),
                                "KVR5555W: Pre-processing failed for Design Element 'About', skipping element."}));
  // A failed element counts neither as added nor as skipped.
  EXPECT_EQ(Bed.Manager->ElementsAdded(), 0);
  EXPECT_EQ(Bed.Manager->ElementsSkipped(), 0);
  EXPECT_EQ(Bed.Notes->Calls(NotesOp::DXLImport), 0u);
}

TEST_F(ElementUpdateTest, ThirtyElementsShareOneImporter) {
  std::string text = "<DESIGNMANIFEST NAME=\"Many\" VERSION=\"1\">\n<DESIGNSET NAME=\"Set\">\n";
  for (int i = 0; i < 30; ++i) {
    const std::string name = "Form" + std::to_string(i);
    text += "<DESIGNELEMENT NAME=\"" + name + "\" TYPE=\"FORM\">\n" +
            Bed.WriteFile(name + ".dxl", FormDxl(name, name)) + "\n</DESIGNELEMENT>\n";
  }
  text += "</DESIGNSET>\n</DESIGNMANIFEST>\n";
  ASSERT_EQ(Bed.ParseManifest(text), 1);
  EXPECT_EQ(Bed.Manager->ApplyAllDesignSets(), 1);
  EXPECT_EQ(Bed.Manager->ElementsAdded(), 30);
  EXPECT_EQ(Bed.Notes->Calls(NotesOp::DXLCreateImporter), 1u);
  // Six properties are set once for the one importer; setting them again for each element would
  // give 180 calls.
  EXPECT_EQ(Bed.Notes->Calls(NotesOp::DXLSetImporterProperty), 6u);
  EXPECT_EQ(Bed.Notes->Calls(NotesOp::DXLImport), 30u);
  EXPECT_EQ(Forms().size(), 30u);
}

TEST_F(ElementUpdateTest, ImporterPropertiesAreSetInOrder) {
  const NotesStatus failure = 0x0107;
  struct Case {
    uint32_t Call;
    std::string Line;
  };
  // The order of the rows is the order of the calls: row 3 fails the third property, and the line
  // names the property and the value that were being set.
  const std::vector<Case> cases = {
      {1, "KVR5524E: Unable to set a DXL Importer property 2 to 6."},
      {2, "KVR5524E: Unable to set a DXL Importer property 5 to 1."},
      {3, "KVR5524E: Unable to set a DXL Importer property 7 to 0."},
      {4, "KVR5524E: Unable to set a DXL Importer property 6 to 0."},
      {5, "KVR5524E: Unable to set a DXL Importer property 8 to 1."},
      {6, "KVR5524E: Unable to set a DXL Importer property 9 to 1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    // A manager of its own each time: the importer stays with the manager after a failure.
    Bed.Manager = std::make_unique<DesignManager>(Bed.Env.get());
    const uint32_t calls = Bed.Notes->Calls(NotesOp::DXLSetImporterProperty);
    // The count covers all managers of this test. The first pass starts at 0 and fails call 1; the
    // second starts at 1 and fails call 3, which is the second property of the new importer.
    Bed.Notes->FailCall(NotesOp::DXLSetImporterProperty, calls + c.Call, failure);
    Bed.Mark();
    EXPECT_EQ(Bed.Manager->CreateImporter(), 0);
    Bed.Notes->ClearFailures();
    EXPECT_EQ(Bed.Lines(), (Lines{c.Line, Bed.StatusLine(failure)}));
    // The difference shows that no further property is set after the one that failed.
    EXPECT_EQ(Bed.Notes->Calls(NotesOp::DXLSetImporterProperty) - calls, c.Call);
  }
}

TEST_F(ElementUpdateTest, ImporterThatCannotBeMadeEndsTheDesignWork) {
  const NotesStatus failure = 0x0107;
  DesignElement* element = Element("Main", "FORM", Bed.WriteFile("main.dxl", FormDxl("Main", "new")));
  const std::string notFound = NotFound("Main");
  // Call 1 is enough, since the importer is made on demand and no earlier step in this test has
  // asked for one.
  Bed.Notes->FailCall(NotesOp::DXLCreateImporter, 1, failure);
  EXPECT_EQ(Update(element), 0);
  EXPECT_EQ(Bed.Lines(), (Lines{notFound, "KVR5523E: DXLCreateImporter call failed.", Bed.StatusLine(failure),
                                "KVR5522E: Unable to create a valid DXL Importer."}));
  // Without an importer no other element could be imported either, so the manifest is dropped. No
  // rollback line appears among those expected above.
  EXPECT_EQ(Bed.Manager->Manifest(), nullptr);
}

TEST_F(ElementUpdateTest, ImporterLogIsCutIntoLines) {
  struct Case {
    const char* Label;
    std::string Log;
    Lines Expected;
  };
  // A line is cut after 511 characters, so 600 become 511 and 89. A CR ends a line and takes the
  // next byte with it, whatever that is: in "a\rb\nc\r\n" the "b" is swallowed and the LF then
  // ends an empty line. Text after the last line end is not logged, so "two" is missing from its
  // row. A percent sign becomes a blank, which leaves two blanks in "100  done".
  const std::vector<Case> cases = {
      {"a long line", std::string(600, 'x') + "\r\n", {std::string(511, 'x'), std::string(89, 'x')}},
      {"a line of 511", std::string(511, 'y') + "\n", {std::string(511, 'y')}},
      {"an empty line between two", "one\r\n\r\ntwo\r\n", {"one", "", "two"}},
      {"a last line without its end", "one\ntwo", {"one"}},
      {"the byte after a CR goes with it", "a\rb\nc\r\n", {"a", "", "c"}},
      {"a CR at the end", "end\r", {"end"}},
      {"a percent sign", "100% done\n", {"100  done"}},
  };
  // The log is read from the manager's importer, so one has to exist before LogImporterLog is
  // called.
  ASSERT_EQ(Bed.Manager->CreateImporter(), 1);
  Bed.Notes->StandInLog = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    Bed.Notes->StandInLogText = c.Log;
    Bed.Mark();
    Bed.Manager->LogImporterLog();
    EXPECT_EQ(Bed.Lines(), c.Expected);
  }
  // The log text comes as a memory block, and each of the seven reads must have given its block
  // back.
  EXPECT_EQ(Bed.RealEngine->OpenBlockCount(), 0u);

  // When the importer reports no logged error, its log is left alone and nothing is written.
  Bed.Notes->StandInLog = false;
  Bed.Mark();
  Bed.Manager->LogImporterLog();
  EXPECT_EQ(Bed.Lines(), Lines{});

  const NotesStatus failure = 0x0107;
  Bed.Notes->StandInLog = true;
  Bed.Notes->FailCall(NotesOp::DXLGetImporterProperty, Bed.Notes->Calls(NotesOp::DXLGetImporterProperty) + 1,
                      failure);
  Bed.Manager->LogImporterLog();
  EXPECT_EQ(Bed.Lines(), (Lines{"KVR5526E: Unable to get the DXL Importer Log Handle.", Bed.StatusLine(failure)}));
}

TEST_F(ElementUpdateTest, FailedDownloadKeepsTheOldNote) {
  HttpTestServer server;
  // Port 0 would mean that the server did not start, and the 404 expected below could not come
  // from it.
  ASSERT_NE(server.Port(), 0);
  NoteId old = ExistingMain();
  DesignElement* element = Element("Main", "FORM", server.Url("/status/404"));
  Bed.Settings.UpdateDesign = 1;
  EXPECT_EQ(Update(element), 0);
  // The resource is fetched on demand, so the 404 comes up while the importer is already reading.
  // The importer sees an empty input and fails with a status of its own, which is why both
  // messages appear.
  EXPECT_EQ(Bed.Lines(), (Lines{
                             "KVR7030E: A response code of 404 was received from the http request for: /status/404.",
                             "KVR5525E: DXLImport of Design Element 'Main' failed.",
                             Bed.StatusLine(DxlErr::Unreadable),
                             "Error at line 1, column 1: the input is empty",
                             "Imported 0 notes (0 replaced), 1 errors, 0 warnings.",
                             RolledBack,
                         }));
  // The ID is the one from before the update: the rollback brings the deleted note back, not a
  // copy under a new ID.
  EXPECT_EQ(Forms(), std::vector<NoteId>{old});
  EXPECT_EQ(Marker(old), "old");
  EXPECT_EQ(Bed.Manager->Manifest(), nullptr);
  EXPECT_EQ(Bed.Manager->ElementsAdded(), 0);
  EXPECT_EQ(Bed.RealEngine->OpenTransactionCount(), 0u);
}

TEST_F(ElementUpdateTest, SourceThatGivesNoResourceFailsLikeAnImport) {
  NoteId old = ExistingMain();
  // The URL has no scheme that the loader recognizes, so no resource is made and the import is not
  // tried.
  DesignElement* element = Element("Main", "FORM", "nowhere/main.dxl");
  Bed.Settings.UpdateDesign = 1;
  EXPECT_EQ(Update(element), 0);
  EXPECT_EQ(Bed.Lines(), (Lines{
                             "KVR7003E: Resource source 'nowhere/main.dxl' is of an unrecognized or invalid type.",
                             "KVR5583E: No DXL could be prepared for Design Element 'Main' from its URL.",
                             RolledBack,
                         }));
  EXPECT_EQ(Bed.Notes->Calls(NotesOp::DXLImport), 0u);
  // The importer had already been made when the source was refused, and giving up the design work
  // deletes it together with the manifest.
  EXPECT_EQ(Bed.Notes->Calls(NotesOp::DXLDeleteImporter), 1u);
  EXPECT_EQ(Bed.Manager->Manifest(), nullptr);
  EXPECT_EQ(Forms(), std::vector<NoteId>{old});
}

TEST_F(ElementUpdateTest, ImportErrorsAreReportedWithTheImporterLog) {
  NoteId old = ExistingMain();
  // Well-formed XML with a root that is no design element. The importer runs and logs an error, so
  // the message differs from that of a failed call and no status line follows it.
  DesignElement* element = Element("Main", "FORM", Bed.WriteFile("bad.dxl", "<unknownroot name=\"Main\"/>\n"));
  Bed.Settings.UpdateDesign = 1;
  EXPECT_EQ(Update(element), 0);
  EXPECT_EQ(Bed.Lines(),
            (Lines{
                "KVR5573E: XML import of Design Element 'Main' suffered import errors.",
                "Error at line 1, column 1: the root element <unknownroot> is neither a design element nor a database",
                "Imported 0 notes (0 replaced), 1 errors, 0 warnings.",
                RolledBack,
            }));
  EXPECT_EQ(Forms(), std::vector<NoteId>{old});
  EXPECT_EQ(Marker(old), "old");
  EXPECT_EQ(Bed.Manager->Manifest(), nullptr);
}

TEST_F(ElementUpdateTest, FailuresAfterTheImportRollItBack) {
  NoteId old = ExistingMain();
  const NotesStatus failure = 0x0107;
  // Op names the call to fail, and NotesOp::Count stands for none: that row fails through its DXL,
  // which creates a form "Other" where the update then looks for "Main". Two markers cover text
  // that is not known in advance: "<not found>" for a whole line with a document count, and
  // "<new>" for the ID of the imported note.
  struct Case {
    const char* Label;
    std::string Attributes;
    NotesOp Op;
    std::string Dxl;
    Lines Expected;
  };
  // KVR5568I, the element's completion, follows only a commit: none of these logs it.
  const std::vector<Case> cases = {
      {"the new note is not found", "", NotesOp::Count, FormDxl("Other", "new"),
       {"<not found>", "KVR5561E: Unable to find newly imported Design Element 'Main'."}},
      {"signing fails", " SIGN=\"1\"", NotesOp::NoteSign, FormDxl("Main", "new"),
       {"KVR5563E: Failed to 'sign' Design Element 'Main' with NoteID <new>.", Bed.StatusLine(failure),
        "KVR5546W: Post-processing failed for Design Element 'Main'."}},
      {"the commit fails", "", NotesOp::TransactionCommit, FormDxl("Main", "new"),
       {"KVR5581E: Unable to commit the update of Design Element 'Main' to the repository.",
        Bed.StatusLine(failure)}},
  };
  Bed.Settings.UpdateDesign = 1;
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    DesignElement* element =
        Element("Main", "FORM", Bed.WriteFile("case" + std::to_string(++number) + ".dxl", c.Dxl), c.Attributes);
    if (c.Op != NotesOp::Count) Bed.Notes->FailCall(c.Op, Bed.Notes->Calls(c.Op) + 1, failure);
    // Deletes are counted from here because passes before this one may have dropped an importer
    // too.
    const uint32_t deletes = Bed.Notes->Calls(NotesOp::DXLDeleteImporter);
    EXPECT_EQ(Update(element), 0);
    // Cleared before the checks, so that a planted failure that was not reached cannot hit the
    // helpers or the next pass.
    Bed.Notes->ClearFailures();
    const Lines lines = Bed.Lines();
    Lines expected = c.Expected;
    expected.push_back(RolledBack);
    // The loop below indexes both lists by one counter, so a difference in length has to end the
    // test here.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      if (expected[i] == "<not found>") {
        // rfind with position 0 tests for a prefix, which leaves the changing document count out
        // of the comparison.
        EXPECT_EQ(lines[i].rfind("KVR5611W: Design element 'Main' was not found", 0), 0u) << lines[i];
        continue;
      }
      const size_t at = expected[i].find("<new>");
      if (at != std::string::npos) {
        // Compares up to the note ID and ignores the rest of the line.
        EXPECT_EQ(lines[i].substr(0, at), expected[i].substr(0, at));
        continue;
      }
      EXPECT_EQ(lines[i], expected[i]);
    }
    // In the first row this also proves that the stray form "Other" was taken out again, not just
    // that "Main" came back.
    EXPECT_EQ(Forms(), std::vector<NoteId>{old});
    EXPECT_EQ(Marker(old), "old");
    EXPECT_EQ(Bed.RealEngine->OpenTransactionCount(), 0u);
    // A failed commit is treated as the trouble of one element: importer and manifest stay for the
    // next. The other two failures end the design work and drop both.
    const bool dropsImporter = c.Op != NotesOp::TransactionCommit;
    EXPECT_EQ(Bed.Notes->Calls(NotesOp::DXLDeleteImporter) - deletes, dropsImporter ? 1u : 0u);
    EXPECT_EQ(Bed.Manager->Manifest() == nullptr, dropsImporter);
  }
}

TEST_F(ElementUpdateTest, FailuresBeforeTheImportLeaveTheNoteAlone) {
  NoteId old = ExistingMain();
  const NotesStatus failure = 0x0107;
  Bed.Settings.UpdateDesign = 1;
  struct Case {
    NotesOp Op;
    Lines Expected;
  };
  // The rows follow steps that come before the import, and none of them expects the rollback line.
  // The import count and the open transaction count below must still be zero, whichever step
  // stopped the update.
  const std::vector<Case> cases = {
      {NotesOp::TransactionBegin,
       {"KVR5580E: Unable to begin a transaction for Design Element 'Main' in the repository.",
        Bed.StatusLine(failure)}},
      {NotesOp::CollectionFindByName,
       {"KVR5614E: Failed to find design collection entries partially matching 'Main'.", Bed.StatusLine(failure),
        "KVR5566E: Failed to check for existing Design Element 'Main' [UNID: '']."}},
      {NotesOp::NoteDelete, {"KVR5554E: Unable to delete the 'Main' note.", Bed.StatusLine(failure)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(NotesOpName(c.Op));
    DesignElement* element = Element("Main", "FORM", Bed.WriteFile("main.dxl", FormDxl("Main", "new")));
    Bed.Notes->FailCall(c.Op, Bed.Notes->Calls(c.Op) + 1, failure);
    EXPECT_EQ(Update(element), 0);
    Bed.Notes->ClearFailures();
    EXPECT_EQ(Bed.Lines(), c.Expected);
    EXPECT_EQ(Forms(), std::vector<NoteId>{old});
    // The manifest survives each of these failures, so the remaining elements could still be
    // worked on.
    EXPECT_NE(Bed.Manager->Manifest(), nullptr);
    EXPECT_EQ(Bed.Notes->Calls(NotesOp::DXLImport), 0u);
    EXPECT_EQ(Bed.RealEngine->OpenTransactionCount(), 0u);
  }
}

TEST_F(ElementUpdateTest, FailedRollbackIsReportedInsteadOfTheKeptDesign) {
  ExistingMain();
  const NotesStatus failure = 0x0107;
  DesignElement* element = Element("Main", "FORM", "nowhere/main.dxl");
  Bed.Settings.UpdateDesign = 1;
  // The bad URL makes the update fail after the old note is deleted, which forces a rollback, and
  // the planted failure then hits that rollback. The message that the previous design is kept
  // would be untrue here, so the line about the failed rollback takes its place.
  Bed.Notes->FailCall(NotesOp::TransactionRollback, Bed.Notes->Calls(NotesOp::TransactionRollback) + 1, failure);
  EXPECT_EQ(Update(element), 0);
  EXPECT_EQ(Bed.Lines(), (Lines{
                             "KVR7003E: Resource source 'nowhere/main.dxl' is of an unrecognized or invalid type.",
                             "KVR5583E: No DXL could be prepared for Design Element 'Main' from its URL.",
                             "KVR5582E: Unable to roll back the update of Design Element 'Main' in the repository.",
                             Bed.StatusLine(failure),
                         }));
  EXPECT_EQ(Bed.Manager->Manifest(), nullptr);
  // The engine still holds the transaction that the program could not end.
  EXPECT_EQ(Bed.RealEngine->OpenTransactionCount(), 1u);
  // Ended on the engine itself, past the wrapper that refused the call, so that the test does not
  // leave a transaction open when the bed is taken down.
  EXPECT_EQ(Bed.RealEngine->TransactionRollback(Bed.Db), 0);
}

}  // namespace
