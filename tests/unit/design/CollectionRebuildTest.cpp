// Rebuilding a design collection note from the local address book's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/design/DesignTestBed.h"

namespace {

constexpr uint16_t DesignCollectionClass = 0x8020;
// Both templates have zero bytes in the middle, so a copy that stopped at the first zero would be
// noticed. The tests need them only to arrive unchanged, byte for byte.
const std::vector<unsigned char> TemplateFormula = {0x01, 0x00, 0xFF, 0x7F, 'S', 'E', 'L', 0x00, 0x9A};
const std::vector<unsigned char> TemplateCollation = {0x02, 0x00, 0x00, 0x01, 0x10, 0x20, 0x00};

class CollectionRebuildTest : public ::testing::Test {
 protected:
  // Called by each test that needs the address book and not by the fixture, so that one test can
  // run without it.
  void MakeAddressBook() { Bed.MakeAddressBook(TemplateFormula, TemplateCollation); }
  // Ids keep the order of the listing. The first test relies on this when it takes the last id as
  // the new note.
  std::vector<NoteId> CollectionNotes() {
    std::vector<NoteId> ids;
    for (const auto& note : Bed.ListNotes(NoteClass::Design)) ids.push_back(note.Id);
    return ids;
  }

  DesignTestBed Bed;
};

TEST_F(CollectionRebuildTest, NewNoteCopiesTheTemplate) {
  MakeAddressBook();
  const std::vector<NoteId> before = CollectionNotes();
  // The same count after the rebuild shows that it has closed each handle it opened.
  const size_t handles = Bed.RealEngine->OpenHandleCount();
  // Comes after the set-up, so that only lines logged by the rebuild are compared.
  Bed.Mark();
  ASSERT_EQ(Bed.Manager->RebuildDesignCollection(Bed.Db), 1);
  EXPECT_EQ(Bed.Lines(), std::vector<std::string>{});
  EXPECT_EQ(Bed.RealEngine->OpenHandleCount(), handles);

  std::vector<NoteId> after = CollectionNotes();
  ASSERT_EQ(after.size(), before.size() + 1);
  // The size check above guarantees at least one element here.
  NoteId rebuilt = after.back();
  EXPECT_EQ(Bed.ClassOf(rebuilt), DesignCollectionClass);
  struct Expected {
    const char* Item;
    uint16_t Type;
    std::vector<unsigned char> Value;
  };
  // The first three items are fixed texts, stored without a terminating zero: "3724" is exactly
  // four bytes. The last two have to match the address book's items. The type is checked as well,
  // since the right bytes under the wrong type would still be a wrong item.
  const std::vector<Expected> items = {
      {"$Version", ItemType::Text, {'J'}},
      {"$DesignVersion", ItemType::Text, {'4'}},
      {"$FormulaClass", ItemType::Text, {'3', '7', '2', '4'}},
      {"$Formula", ItemType::Formula, TemplateFormula},
      {"$Collation", CollationType, TemplateCollation},
  };
  for (const Expected& item : items) {
    SCOPED_TRACE(item.Item);
    std::vector<unsigned char> value;
    uint16_t type = 0;
    ASSERT_TRUE(Bed.ItemValue(rebuilt, item.Item, &value, &type));
    EXPECT_EQ(type, item.Type);
    EXPECT_EQ(value, item.Value);
  }
}

TEST_F(CollectionRebuildTest, MissingAddressBookLeavesTheDatabaseAlone) {
  DbHandle none = 0;
  // Asks the engine directly for the status of the missing file. This proves that the file is
  // missing and supplies the status line expected below without a fixed code.
  const NotesStatus missing = Bed.RealEngine->DbOpen("names.nsf", &none);
  ASSERT_NE(StatusCode(missing), 0);
  const auto before = Bed.ListNotes();
  const size_t handles = Bed.RealEngine->OpenHandleCount();
  EXPECT_EQ(Bed.Manager->RebuildDesignCollection(Bed.Db), 0);
  EXPECT_EQ(Bed.Lines(), (std::vector<std::string>{
                             "KVR0014E: Unable to open database 'names.nsf'.",
                             Bed.StatusLine(missing),
                             "KVR5641E: Failed to open the local name and address book.",
                         }));
  EXPECT_EQ(Bed.ListNotes().size(), before.size());
  EXPECT_EQ(Bed.RealEngine->OpenHandleCount(), handles);
}

// The refresh comes after the new note has been saved, so its failure is only a warning and the
// result stays 1.
TEST_F(CollectionRebuildTest, FailedRefreshStillSucceeds) {
  MakeAddressBook();
  const NotesStatus failure = 0x0107;
  // The injector counts calls from its start, and the set-up may have made some. After two calls,
  // the one to fail is number 3.
  Bed.Notes->FailCall(NotesOp::CollectionOpen, Bed.Notes->Calls(NotesOp::CollectionOpen) + 1, failure);
  Bed.Mark();
  EXPECT_EQ(Bed.Manager->RebuildDesignCollection(Bed.Db), 1);
  EXPECT_EQ(Bed.Lines(), (std::vector<std::string>{"KVR5644W: Refresh of the design collection failed.",
                                                   Bed.StatusLine(failure)}));
  // The open that was made to fail is recorded too, and this check keeps back() off an empty list.
  ASSERT_FALSE(Bed.Notes->CollectionOpens.empty());
  EXPECT_EQ(Bed.Notes->CollectionOpens.back().Id, SpecialNote::DesignCollection);
  EXPECT_EQ(Bed.Notes->CollectionOpens.back().Flags, 1);
}

TEST_F(CollectionRebuildTest, FailuresBeforeTheSaveLeaveNoNote) {
  MakeAddressBook();
  struct Case {
    NotesOp Op;
    uint32_t Call;
    std::string Line;
  };
  // Call counts within one rebuild. ItemAppend with 2 lets the '$Version' item through and fails
  // on '$DesignVersion'; ItemInfo and ItemCopy handle '$Formula' first and '$Collation' second.
  const std::vector<Case> cases = {
      {NotesOp::DbSpecialNoteId, 1, "KVR5642E: Unable to find the Note ID of the design collection in the NAB."},
      {NotesOp::NoteCreate, 1, "KVR5645E: Unable to create a new note for the design collection."},
      {NotesOp::ItemAppend, 1, "KVR5646E: Unable to add the '$Version' item to the design collection note."},
      {NotesOp::ItemAppend, 2, "KVR5646E: Unable to add the '$DesignVersion' item to the design collection note."},
      {NotesOp::ItemAppend, 3, "KVR5646E: Unable to add the '$FormulaClass' item to the design collection note."},
      {NotesOp::NoteOpen, 1, "KVR5647E: Unable to open the existing design collection note."},
      {NotesOp::ItemInfo, 1, "KVR5648E: Unable to find the BLOCKID of the '$Formula' in the design collection."},
      {NotesOp::ItemInfo, 2, "KVR5648E: Unable to find the BLOCKID of the '$Collation' in the design collection."},
      {NotesOp::ItemCopy, 1, "KVR5649E: Unable to copy the '$Formula' item to the new design collection."},
      {NotesOp::ItemCopy, 2, "KVR5649E: Unable to copy the '$Collation' item to the new design collection."},
      {NotesOp::NoteUpdate, 1, "KVR5643E: Unable to update the new design collection note in the repository."},
  };
  const NotesStatus failure = 0x0107;
  const size_t notes = Bed.ListNotes().size();
  const size_t handles = Bed.RealEngine->OpenHandleCount();
  // All cases share one database. That works because a failed rebuild leaves neither a note nor an
  // open handle, so the next case starts from the same state.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    // Turns the case's number into a count over the whole test: after four earlier calls of the
    // operation, 2 becomes call 6.
    Bed.Notes->FailCall(c.Op, Bed.Notes->Calls(c.Op) + c.Call, failure);
    Bed.Mark();
    EXPECT_EQ(Bed.Manager->RebuildDesignCollection(Bed.Db), 0);
    // Cleared before the checks, so that a leftover fault can't disturb them or the next case.
    Bed.Notes->ClearFailures();
    EXPECT_EQ(Bed.Lines(), (std::vector<std::string>{c.Line, Bed.StatusLine(failure)}));
    EXPECT_EQ(Bed.ListNotes().size(), notes);
    EXPECT_EQ(Bed.RealEngine->OpenHandleCount(), handles);
  }
}

}  // namespace
