// Finding an element's design note by title, class and universal ID in a
// real database's design collection.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/design/DesignTestBed.h"

namespace {

// Runs FindDesignElement against notes saved in a real database and checks its result, the note ID
// it hands back and the exact lines it logs. Each test saves its notes, opens the design
// collection, calls Mark to drop the lines logged so far, and then searches. The returned value
// tells whether the search worked, while the note ID tells whether anything was found, so a clean
// miss gives 1 with ID 0. Collections are closed on the engine itself, not through the fault
// wrapper. This helper writes note IDs the way the log does, with at least four hexadecimal
// digits.
std::string Hex(NoteId id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%.4X", id);
  return text;
}

// The element holds the texts given, which must outlive it.
DesignElement MakeElement(const char* name, int32_t type, const char* unid = "") {
  DesignElement element;
  element.Name = name;
  element.Unid = unid;
  element.Type = type;
  return element;
}

// Result and FoundIndex are separate on purpose: Result 1 with FoundIndex -1 is a search that ran
// and found nothing, whereas Result 0 is one that failed, as with two matching notes.
struct SearchCase {
  const char* Label;
  std::vector<NewDesignNote> Notes;
  const char* Name;
  int32_t Type;
  int Result;
  int FoundIndex;  // index into Notes, -1 for none
  std::vector<std::string> Lines;
};

class ElementSearchTest : public ::testing::Test {
 protected:
  std::string NotFoundLine(const char* name, uint32_t documents) {
    char line[512];
    std::snprintf(line, sizeof line,
                  "KVR5611W: Design element '%s' was not found using design collection search of %u docs.", name,
                  documents);
    return line;
  }

  DesignTestBed Bed;
};

TEST_F(ElementSearchTest, TitlesAliasesAndClasses) {
  // The marker "<not found>" stands for a line with a document count that is not known until the
  // notes are saved. Titles are compared up to the bar with case ignored: "MAIN|Second" equals
  // "Main", but "Main | MainAlias" yields "Main" plus a blank and does not. With the Page type the
  // note class does not narrow the search, so a view and a form of one title collide.
  const std::vector<SearchCase> cases = {
      {"alias after the bar, case ignored", {{NoteClass::Form, "Main|MainAlias"}}, "main", ElementType::Form, 1, 0, {}},
      {"longer title is a partial match only", {{NoteClass::Form, "MainForm"}}, "Main", ElementType::Form, 1, -1,
       {"<not found>"}},
      {"blanks before the bar are kept", {{NoteClass::Form, "Main | MainAlias"}}, "Main", ElementType::Form, 1, -1,
       {"<not found>"}},
      {"an alias alone does not match", {{NoteClass::Form, "Other|Main"}}, "Main", ElementType::Form, 1, -1,
       {"<not found>"}},
      {"two forms of one title", {{NoteClass::Form, "Main"}, {NoteClass::Form, "MAIN|Second"}}, "Main",
       ElementType::Form, 0, -1, {"KVR5618E: Multiple design elements match 'Main'!"}},
      {"a view passed over for a form", {{NoteClass::View, "Main"}, {NoteClass::Form, "Main"}}, "Main",
       ElementType::Form, 1, 1, {}},
      {"a page searches every class", {{NoteClass::View, "Main"}, {NoteClass::Form, "Main"}}, "Main",
       ElementType::Page, 0, -1, {"KVR5618E: Multiple design elements match 'Main'!"}},
      {"a class word with another bit set", {{uint16_t(NoteClass::Form | NoteClass::DefaultBit), "Main"}}, "Main",
       ElementType::Form, 1, -1, {"<not found>"}},
      {"nothing of that name", {{NoteClass::Form, "Other"}}, "Main", ElementType::Form, 1, -1, {"<not found>"}},
  };
  int number = 0;
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.Label);
    // A fresh database for each row keeps the notes of earlier rows from matching. IDs are pushed
    // in the order of Notes, which is what lets FoundIndex pick the expected one.
    Bed.NewDatabase("case" + std::to_string(++number) + ".nsf");
    std::vector<NoteId> ids;
    for (const NewDesignNote& note : c.Notes) ids.push_back(Bed.AddDesignNote(note));
    CollectionHandle collection = Bed.OpenDesignCollection();
    uint32_t documents = Bed.CollectionDocuments(collection);
    Bed.Mark();
    DesignElement element = MakeElement(c.Name, c.Type);
    // A value that is no expected answer shows that the search itself sets the ID to 0 when it
    // finds nothing or fails.
    NoteId found = 0xDEAD;
    int result = Bed.Manager->FindDesignElement(collection, &element, ElementNoteClass(c.Type), Bed.Db, &found);
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(found, c.Result == 1 && c.FoundIndex >= 0 ? ids[size_t(c.FoundIndex)] : 0u);
    std::vector<std::string> expected = c.Lines;
    for (std::string& line : expected)
      if (line == "<not found>") line = NotFoundLine(c.Name, documents);
    EXPECT_EQ(Bed.Lines(), expected);
    Bed.RealEngine->CollectionClose(collection);
  }
}

TEST_F(ElementSearchTest, FormElementPassesOverViewWithoutOpeningIt) {
  Bed.Settings.LogLevel = LogLevel::Trace;
  NoteId view = Bed.AddDesignNote({NoteClass::View, "Main"});
  NoteId form = Bed.AddDesignNote({NoteClass::Form, "Main"});
  // The view must have the lower ID so that it comes up as a candidate before the form; otherwise
  // the search could end without having to pass it over.
  ASSERT_LT(view, form);
  CollectionHandle collection = Bed.OpenDesignCollection();
  uint32_t documents = Bed.CollectionDocuments(collection);
  Bed.Mark();
  // Saving notes and opening the collection may open notes too, so the record starts again just
  // before the search.
  Bed.Notes->NoteOpens.clear();

  DesignElement element = MakeElement("Main", ElementType::Form);
  NoteId found = 0;
  ASSERT_EQ(Bed.Manager->FindDesignElement(collection, &element, NoteClass::Form, Bed.Db, &found), 1);
  EXPECT_EQ(found, form);
  // The class mismatch of the view is logged before any title is read, which is why the single
  // recorded open below belongs to the form.
  const std::vector<std::string> expected = {
      "KVR5630T: Translated element name from source 'Main' to LMBCS 'Main'. (24)",
      "KVR5633T: Design collection contains " + std::to_string(documents) + " documents. (24)",
      "KVR5622T: Found 2 partial matches in design collection. (24)",
      "KVR5623T: Read 2 partial matches in design collection. (24)",
      "KVR5635T: Candidate note " + Hex(view) + " does not match note class. (24)",
      "KVR5624T: Found Title(0) of 'Main' in design Note ID: " + Hex(form) + ". (24)",
      "KVR5631T: Design element has title 'Main'. (24)",
      "KVR5619T: Found design note " + Hex(form) + " that matched search for 'Main'. (24)",
  };
  EXPECT_EQ(Bed.Lines(), expected);
  ASSERT_EQ(Bed.Notes->NoteOpens.size(), 1u);
  EXPECT_EQ(Bed.Notes->NoteOpens[0].Id, form);
  EXPECT_EQ(Bed.Notes->NoteOpens[0].Flags, 5);
  Bed.RealEngine->CollectionClose(collection);
}

TEST_F(ElementSearchTest, UnidPicksOneOfTwoTitlesInAnyLetterCase) {
  Bed.Settings.LogLevel = LogLevel::Trace;
  NoteId first = Bed.AddDesignNote({NoteClass::Form, "Main"});
  NoteId second = Bed.AddDesignNote({NoteClass::Form, "Main"});
  ASSERT_LT(first, second);
  std::string unid = Bed.UnidOf(second);
  ASSERT_EQ(unid.size(), 32u);
  for (char& c : unid) c = char(std::tolower(static_cast<unsigned char>(c)));
  CollectionHandle collection = Bed.OpenDesignCollection();
  Bed.Mark();

  DesignElement element = MakeElement("Main", ElementType::Form, unid.c_str());
  NoteId found = 0;
  ASSERT_EQ(Bed.Manager->FindDesignElement(collection, &element, NoteClass::Form, Bed.Db, &found), 1);
  EXPECT_EQ(found, second);
  std::vector<std::string> lines = Bed.Lines();
  ASSERT_GE(lines.size(), 4u);
  const std::vector<std::string> tail(lines.begin() + 4, lines.end());
  const std::vector<std::string> expected = {
      "KVR5624T: Found Title(0) of 'Main' in design Note ID: " + Hex(first) + ". (24)",
      "KVR5631T: Design element has title 'Main'. (24)",
      "KVR5636T: Candidate note " + Hex(first) + " does not match supplied UNID. (24)",
      "KVR5624T: Found Title(0) of 'Main' in design Note ID: " + Hex(second) + ". (24)",
      "KVR5631T: Design element has title 'Main'. (24)",
      "KVR5619T: Found design note " + Hex(second) + " that matched search for 'Main'. (24)",
  };
  EXPECT_EQ(tail, expected);
  Bed.RealEngine->CollectionClose(collection);
}

TEST_F(ElementSearchTest, FailedCallsReportTheirStatus) {
  Bed.AddDesignNote({NoteClass::Form, "Main"});
  CollectionHandle collection = Bed.OpenDesignCollection();
  struct FailureCase {
    NotesOp Op;
    std::vector<std::string> Lines;
  };
  const NotesStatus failure = 0x0107;
  // The engine calls log their own message followed by the status line; the two name conversion
  // steps log a message alone. A failed close is reported with the same text as a failed open.
  // ListNotes runs while the table is built, so its own calls are over before the loop reads any
  // call count.
  const std::vector<FailureCase> cases = {
      {NotesOp::CollectionFindByName,
       {"KVR5614E: Failed to find design collection entries partially matching 'Main'.", Bed.StatusLine(failure)}},
      {NotesOp::CollectionRead,
       {"KVR5615E: Failed to read design collection entries partially matching 'Main'.", Bed.StatusLine(failure)}},
      {NotesOp::NoteOpen,
       {"KVR5617E: Failed to open candidate (Note ID: " + Hex(Bed.ListNotes(NoteClass::Form)[0].Id) +
            ") that partially matched search for 'Main'.",
        Bed.StatusLine(failure)}},
      {NotesOp::NoteClose,
       {"KVR5617E: Failed to open candidate (Note ID: " + Hex(Bed.ListNotes(NoteClass::Form)[0].Id) +
            ") that partially matched search for 'Main'.",
        Bed.StatusLine(failure)}},
      {NotesOp::NlsInfo, {"KVR5628E: Failed to get NLS_INFO to convert element name into LMBCS."}},
      {NotesOp::TranslateToLmbcs, {"KVR5629E: Failed to translate element name into LMBCS."}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(NotesOpName(c.Op));
    Bed.Notes->ClearFailures();
    // Call counts run on through the whole test, so the failure is planted on the next call: if
    // the operation has been called three times, the fourth one fails.
    Bed.Notes->FailCall(c.Op, Bed.Notes->Calls(c.Op) + 1, failure);
    Bed.Mark();
    DesignElement element = MakeElement("Main", ElementType::Form);
    NoteId found = 0;
    EXPECT_EQ(Bed.Manager->FindDesignElement(collection, &element, NoteClass::Form, Bed.Db, &found), 0);
    EXPECT_EQ(Bed.Lines(), c.Lines);
  }
  Bed.Notes->ClearFailures();
  Bed.RealEngine->CollectionClose(collection);
  // After six failed searches no block may remain open, so each error path has to release what it
  // took, including the read buffer.
  EXPECT_EQ(Bed.RealEngine->OpenBlockCount(), 0u);
}

}  // namespace
