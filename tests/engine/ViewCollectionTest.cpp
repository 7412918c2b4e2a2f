// View collections: the documents a view's formula selects, with its
// columns as summary buffers, sorted by the first column; found by key and
// read one entry at a time as the replica ID lookup reads the catalog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/DesignEngineFixture.h"

namespace {

constexpr uint16_t FirstEqual = 0x0800;
constexpr uint32_t Summary = 0x8000;

// The tests save a view and some documents, open the view as a collection and walk it with
// ReadOne, which moves the caller's position along.
class ViewCollectionTest : public DesignEngineTest {
 protected:
  // A view note with a compiled selection and columns; code "" makes a
  // column that shows the note's item of that name.
  NoteId SaveView(uint16_t noteClass, const char* title, const char* selection,
                  const std::vector<std::pair<std::string, std::string>>& columns) {
    MemHandle formula = 0;
    FormulaError error = {};
    EXPECT_EQ(Notes->FormulaCompile(nullptr, 0, selection, uint16_t(strlen(selection)), &formula, nullptr, &error), 0);
    for (const auto& [name, code] : columns) {
      // Each column is declared in the selection's formula by name. With no code of its own, the
      // column needs nothing more and shows the item of that name.
      EXPECT_EQ(Notes->FormulaAddSummaryItem(formula, name.data(), uint16_t(name.size())), 0);
      if (code.empty()) continue;
      MemHandle column = 0;
      EXPECT_EQ(Notes->FormulaCompile(name.data(), uint16_t(name.size()), code.data(), uint16_t(code.size()), &column,
                                      nullptr, &error),
                0);
      // Merging puts the column's code into the selection's formula, so the view needs only one
      // $Formula item. The separate column formula can be freed after that.
      EXPECT_EQ(Notes->FormulaMerge(column, formula), 0);
      Notes->MemFree(column);
    }
    uint16_t size = 0;
    // Asked for only after the last merge, since the columns add to the formula and ItemAppend
    // needs its full length.
    EXPECT_EQ(Notes->FormulaSize(formula, &size), 0);
    NoteHandle note = 0;
    EXPECT_EQ(Notes->NoteCreate(Db, &note), 0);
    Notes->NoteSetInfo(note, NoteField::Class, &noteClass);
    EXPECT_EQ(Notes->ItemSetText(note, "$TITLE", title, 0xFFFF), 0);
    EXPECT_EQ(Notes->ItemAppend(note, ItemFlagSummary, "$Formula", ItemType::Formula, Notes->MemLock(formula), size),
              0);
    Notes->MemFree(formula);
    EXPECT_EQ(Notes->NoteUpdate(note, 1), 0);
    NoteId id = 0;
    // Read after the update and before the close, while the handle is valid and the note has been
    // saved.
    Notes->NoteGetInfo(note, NoteField::Id, &id);
    Notes->NoteClose(note);
    return id;
  }

  NoteId Document(const std::vector<std::pair<std::string, std::string>>& items) {
    return Save(Db, NoteClass::Document, nullptr, items);
  }

  // The text of an item in the summary buffer of a one-entry read.
  struct Entry {
    // Stays false when the read returns no entry, which is how the tests recognise the end of the
    // collection.
    bool Present = false;
    std::vector<std::string> Values;
    // Taken from the buffer itself, so it counts the columns the view gives, not the names the
    // caller asked for.
    uint16_t ItemCount = 0;
  };
  // Reads at most one entry and leaves the position on it. A skip of 0 reads the entry at the
  // position, as after a find; a skip of 1 steps on first, so a zeroed position with skip 1 gives
  // the first entry.
  Entry ReadOne(CollectionHandle c, CollectionPosition* position, uint32_t skip,
                const std::vector<const char*>& items) {
    MemHandle buffer = 0;
    uint32_t length = 0, returned = 0;
    EXPECT_EQ(Notes->CollectionRead(c, position, 1, skip, 1, 1, Summary, &buffer, &length, &returned), 0);
    Entry e;
    if (buffer == 0 || returned == 0) return e;
    e.Present = true;
    const auto* b = static_cast<const unsigned char*>(Notes->MemLock(buffer));
    // The low byte comes first: bytes 2C 01 mean 0x012C, a length of 300. The 16-bit value must
    // equal the length CollectionRead returned.
    EXPECT_EQ(uint32_t(b[0] | b[1] << 8), length) << "a summary buffer starts with its length";
    e.ItemCount = uint16_t(b[2] | b[3] << 8);
    for (const char* name : items) {
      uint16_t type = 0, valueLength = 0;
      const void* value = nullptr;
      if (!Notes->SummaryLocate(b, name, &type, &value, &valueLength)) {
        // A placeholder keeps Values in step with items, so that an index means the same column in
        // both.
        e.Values.push_back("<absent>");
        continue;
      }
      EXPECT_EQ(type, ItemType::Text) << name;
      // Built from pointer and length, as the value need not end in a null byte. The string is a
      // copy and so survives the MemFree below.
      e.Values.emplace_back(static_cast<const char*>(value), valueLength);
    }
    Notes->MemFree(buffer);
    return e;
  }
};

// Sorted by replica ID the entries are first.nsf, apps/b.nsf, apps/a.nsf, last.nsf. The two with
// the same ID stay in the order they were saved, although the second column would sort them the
// other way.
TEST_F(ViewCollectionTest, ACatalogViewFindsTheFirstEntryOfAReplicaIdAndReadsOnFromIt) {
  NoteId view = SaveView(NoteClass::View, "($ReplicaID)", "SELECT @All",
                         {{"$6", "ReplicaID"}, {"$5", "Server"}, {"Pathname", ""}});
  Document({{"ReplicaID", "85255E01:001AD0B5"}, {"Server", "Srv2/Acme"}, {"Pathname", "apps/b.nsf"}});
  Document({{"ReplicaID", "00000001:00000002"}, {"Server", "Srv/Acme"}, {"Pathname", "first.nsf"}});
  Document({{"ReplicaID", "85255E01:001AD0B5"}, {"Server", "Srv/Acme"}, {"Pathname", "apps/a.nsf"}});
  Document({{"ReplicaID", "FFFFFFFF:00000000"}, {"Server", "Srv/Acme"}, {"Pathname", "last.nsf"}});

  NoteId found = 0;
  ASSERT_EQ(Notes->DesignFindNote(Db, "($ReplicaID)", NoteClass::View, &found), 0);
  ASSERT_EQ(found, view);
  CollectionHandle c = 0;
  ASSERT_EQ(Notes->CollectionOpen(Db, Db, view, 0, &c), 0);
  CollectionPosition position{};
  uint32_t matches = 0;
  // The key is in lower case and the stored ID in upper case, so the match must ignore case.
  ASSERT_EQ(Notes->CollectionFindByKey(c, "85255e01:001ad0b5", FirstEqual, &position, &matches), 0);
  // Positions count from 1: one entry sorts before the two that match, so the first match is at 2.
  EXPECT_EQ(position.Index, 2u);
  EXPECT_EQ(matches, 2u);

  const std::vector<const char*> items = {"$6", "$5", "Pathname"};
  // Skip 0 here, because the find already placed the position on the wanted entry; the reads after
  // it step on by one.
  Entry e = ReadOne(c, &position, 0, items);
  ASSERT_TRUE(e.Present);
  EXPECT_EQ(e.ItemCount, 3);
  EXPECT_EQ(e.Values, (std::vector<std::string>{"85255E01:001AD0B5", "Srv2/Acme", "apps/b.nsf"}));
  e = ReadOne(c, &position, 1, items);
  EXPECT_EQ(e.Values, (std::vector<std::string>{"85255E01:001AD0B5", "Srv/Acme", "apps/a.nsf"}));
  e = ReadOne(c, &position, 1, items);
  EXPECT_EQ(e.Values, (std::vector<std::string>{"FFFFFFFF:00000000", "Srv/Acme", "last.nsf"}));
  EXPECT_FALSE(ReadOne(c, &position, 1, items).Present) << "past the end";
  // Reading again at the end must still give nothing, and not start over from the first entry.
  EXPECT_FALSE(ReadOne(c, &position, 1, items).Present);

  // The last digit is missing: a key that is only the beginning of an entry's value is no match.
  EXPECT_EQ(Notes->CollectionFindByKey(c, "85255E01:001AD0B", FirstEqual, &position, &matches), Err::NotFound);
  EXPECT_EQ(Notes->CollectionClose(c), 0);
}

TEST_F(ViewCollectionTest, TheDefaultViewNumbersItsDocumentsInNoteIdOrder) {
  SaveView(0x8008, "", "@All", {{"$0", "@DocNumber"}});
  Document({{"Subject", "one"}});
  Document({{"Subject", "two"}});
  Document({{"Subject", "three"}});
  CollectionHandle c = 0;
  // Opened by the special id, not by the one SaveView returned, so the engine itself has to find
  // the default view among the notes.
  ASSERT_EQ(Notes->CollectionOpen(Db, Db, SpecialNote::DefaultView, 0, &c), 0);
  CollectionPosition position{};
  for (const char* number : {"1", "2", "3"}) {
    // The position starts zeroed, before the first entry, so skip 1 reads document 1 in the first
    // round.
    Entry e = ReadOne(c, &position, 1, {"$0"});
    ASSERT_TRUE(e.Present);
    EXPECT_EQ(e.Values, std::vector<std::string>{number});
  }
  EXPECT_FALSE(ReadOne(c, &position, 1, {"$0"}).Present);
  Notes->CollectionClose(c);
}

TEST_F(ViewCollectionTest, TheSelectionKeepsOnlyTheDocumentsItSelectsAndUpdateSeesNewOnes) {
  NoteId view = SaveView(NoteClass::View, "People", "SELECT Form = \"Person\"", {{"Name", ""}});
  Document({{"Form", "Person"}, {"Name", "zoe"}});
  Document({{"Form", "Group"}, {"Name", "admins"}});
  Document({{"Form", "Person"}, {"Name", "Adam"}});
  CollectionHandle c = 0;
  ASSERT_EQ(Notes->CollectionOpen(Db, Db, view, 0, &c), 0);
  MemHandle stats = 0;
  ASSERT_EQ(Notes->CollectionStatistics(c, &stats), 0);
  // The statistics begin with the number of entries as a 32-bit value: 2, as the Group document is
  // not selected.
  EXPECT_EQ(*static_cast<const uint32_t*>(Notes->MemLock(stats)), 2u);
  Notes->MemFree(stats);

  Document({{"Form", "Person"}, {"Name", "Mia"}});
  // Mia was saved after the collection was opened, so the update has to bring her in before the
  // names are read.
  ASSERT_EQ(Notes->CollectionUpdate(c), 0);
  CollectionPosition position{};
  std::vector<std::string> names;
  // The condition reads the next entry and tests it, so the loop ends at the first read that finds
  // none. Values[0] exists for each entry present, since one name is asked for.
  for (Entry e; (e = ReadOne(c, &position, 1, {"Name"})).Present;) names.push_back(e.Values[0]);
  EXPECT_EQ(names, (std::vector<std::string>{"Adam", "Mia", "zoe"})) << "sorted without regard to case";
  Notes->CollectionClose(c);
}

TEST_F(ViewCollectionTest, OnlyViewsOpenAsCollections) {
  NoteId form = Save(NoteClass::Form, "Form");
  CollectionHandle c = 0;
  EXPECT_NE(Notes->CollectionOpen(Db, Db, form, 0, &c), 0);
  EXPECT_EQ(Notes->CollectionOpen(Db, Db, 0x12345678, 0, &c), Err::NoteMissing);
  // Checked after both failures: neither may leave a handle that a caller could take for an open
  // collection.
  EXPECT_EQ(c, 0u);
}

}  // namespace
