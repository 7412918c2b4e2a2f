// The design collection: design notes indexed by title proper and aliases,
// found by prefix or whole key without regard to case, read as note ID and
// class, kept current through every change, and the two states a program
// repairs (the collection to be created, its note missing).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/collection/DesignIndex.h"
#include "tests/engine/DesignEngineFixture.h"
#include "tests/support/LoadedLibrary.h"

namespace {

// Passed to CollectionFindByName, it lets a name match each key that begins with it; the tests
// pass 0 instead where the whole key has to match.
constexpr uint16_t PartialMatch = 0x002B;
// Selects what CollectionRead puts in each entry: a 4-byte note ID followed by a 2-byte class.
// ReadFrom's decoding depends on exactly this layout, so the two change together.
constexpr uint32_t IdAndClass = 0x0005;

// One decoded entry. The defaulted comparison is what lets whole vectors of entries be compared in
// a single EXPECT_EQ, order included.
struct Read {
  NoteId Id;
  uint16_t Class;
  bool operator==(const Read&) const = default;
};

// Adds collection helpers to the fixture that owns Db. The base TearDown expects no handle left
// open, so a test closes each collection it opens. The helpers check with EXPECT, since gtest's
// ASSERT macros cannot be used in a function that returns a value; a failed call is recorded and
// the helper carries on.
class DesignCollectionTest : public DesignEngineTest {
 protected:
  // Flags 4 opens an index that exists, and fails with CollectionMissing once the index has been
  // dropped; flags 0 then creates it. On failure the handle returned is 0, with the failure
  // already recorded.
  CollectionHandle Open(uint16_t flags = 4) {
    CollectionHandle c = 0;
    EXPECT_EQ(Notes->CollectionOpen(Db, Db, SpecialNote::DesignCollection, flags, &c), 0);
    return c;
  }

  // Finds by name and reads every match as the design search does.
  std::vector<Read> Matches(CollectionHandle c, const char* name, uint16_t flags = PartialMatch,
                            uint32_t* matchCount = nullptr) {
    CollectionPosition position{};
    uint32_t matches = 0;
    NotesStatus status = Notes->CollectionFindByName(c, name, flags, &position, &matches);
    // Stored before the status is looked at, so the caller gets a count even when nothing was
    // found. It counts matching keys, not notes, and can therefore exceed the size of the returned
    // vector.
    if (matchCount != nullptr) *matchCount = matches;
    // Finding nothing is an ordinary outcome here and gives an empty vector. A test that needs to
    // see the status itself has to call CollectionFindByName directly.
    if (StatusCode(status) == Err::NotFound) return {};
    EXPECT_EQ(status, 0);
    // The find has left the position on the first match, so nothing is skipped; the key count
    // bounds the read to the matching run.
    return ReadFrom(c, position, 0, matches);
  }

  // Reads up to count entries from a position. The position is taken by value, so whatever the
  // read does to it stays in this copy. A skip of 1 from position 0 starts at the first entry,
  // while a skip of 0 starts at the entry the position names.
  std::vector<Read> ReadFrom(CollectionHandle c, CollectionPosition position, uint32_t skip, uint32_t count) {
    MemHandle buffer = 0;
    uint32_t length = 0, returned = 0;
    EXPECT_EQ(Notes->CollectionRead(c, &position, 1, skip, 1, count, IdAndClass, &buffer, &length, &returned), 0);
    std::vector<Read> out;
    // Without a buffer there is nothing to decode, unlock or free.
    if (buffer == 0) return out;
    EXPECT_EQ(length, returned * 6) << "6 bytes an entry, packed";
    const auto* b = static_cast<const unsigned char*>(Notes->MemLock(buffer));
    // Assembles each value from its bytes, lowest first: 34 12 00 00 08 00 gives ID 0x1234 and
    // class 0x0008. Going bytewise also copes with the packing, which puts the second entry's ID
    // at offset 6. The top byte is widened to unsigned first, because shifting an int into its
    // sign bit is to be avoided.
    for (uint32_t i = 0; i < returned; ++i, b += 6)
      out.push_back({NoteId(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24), uint16_t(b[4] | b[5] << 8)});
    Notes->MemUnlock(buffer);
    EXPECT_EQ(Notes->MemFree(buffer), 0);
    return out;
  }

  // Takes the number of notes from the first four bytes of the statistics block. A note with
  // several keys counts once, and the icon note of a new database is included.
  uint32_t Documents(CollectionHandle c) {
    MemHandle stats = 0;
    EXPECT_EQ(Notes->CollectionStatistics(c, &stats), 0);
    uint32_t documents = 0;
    memcpy(&documents, Notes->MemLock(stats), sizeof documents);
    Notes->MemFree(stats);
    return documents;
  }
};

TEST_F(DesignCollectionTest, PartialMatchFindsTitlesAndAliasesThatBeginWithTheName) {
  NoteId main = Save(NoteClass::Form, "Main|MainAlias");
  NoteId mainForm = Save(NoteClass::Form, "MainForm");
  // Only the alias begins with "main"; the title proper does not, so this note is reached through
  // its second key alone.
  NoteId view = Save(NoteClass::View, "Remain|MAINTENANCE");
  Save(NoteClass::Form, "Other");
  // A document with a fitting title, which must not turn up: the collection holds design notes
  // only.
  Save(NoteClass::Document, "Main");
  CollectionHandle c = Open();

  uint32_t matches = 0;
  // Keys main, mainalias, mainform, maintenance: the first note once per read.
  EXPECT_EQ(Matches(c, "main", PartialMatch, &matches),
            (std::vector<Read>{{main, NoteClass::Form}, {mainForm, NoteClass::Form}, {view, NoteClass::View}}));
  // Four keys match but three notes are read, since "main" and "mainalias" belong to the same
  // note.
  EXPECT_EQ(matches, 4u);
  EXPECT_EQ(Matches(c, "MAINT"), (std::vector<Read>{{view, NoteClass::View}}));
  EXPECT_EQ(Matches(c, "mainalias"), (std::vector<Read>{{main, NoteClass::Form}}));
  EXPECT_TRUE(Matches(c, "Mainz").empty());
  EXPECT_TRUE(Matches(c, "Remain ").empty()) << "blanks are part of the key";
  EXPECT_EQ(Notes->CollectionClose(c), 0);
}

TEST_F(DesignCollectionTest, WholeKeyMatchNeedsTheWholeTitleOrAlias) {
  // The bar splits the title without trimming, so the keys are "main " with a blank at its end and
  // " mainalias" with one at its start.
  NoteId main = Save(NoteClass::Form, "Main | MainAlias");
  CollectionHandle c = Open();
  EXPECT_TRUE(Matches(c, "main", 0).empty()) << "the title proper is \"Main \"";
  EXPECT_EQ(Matches(c, "MAIN ", 0), (std::vector<Read>{{main, NoteClass::Form}}));
  EXPECT_EQ(Matches(c, " mainalias", 0), (std::vector<Read>{{main, NoteClass::Form}}));
  CollectionPosition position{};
  uint32_t matches = 0;
  // Called directly because Matches turns NotFound into an empty vector and would hide which
  // status came back.
  EXPECT_EQ(Notes->CollectionFindByName(c, "Main", 0, &position, &matches), Err::NotFound);
  Notes->CollectionClose(c);
}

TEST_F(DesignCollectionTest, EntriesComeInKeyOrderAndCountNotesOnce) {
  // A new database already holds an icon note. It has no title, so its empty key sorts before all
  // others.
  NoteId icon = 0;
  ASSERT_EQ(Notes->DbSpecialNoteId(Db, NoteClass::Icon, &icon), 0);
  NoteId beta = Save(NoteClass::Form, "beta");
  NoteId alpha = Save(NoteClass::View, "Alpha");
  // The alias sorts ahead of "alpha", so a read from the start meets this note there and leaves it
  // out when it reaches "gamma".
  NoteId gamma = Save(NoteClass::Filter, "gamma|Aardvark");
  CollectionHandle c = Open();
  // Keys: "" (the untitled icon note), aardvark, alpha, beta, gamma.
  EXPECT_EQ(ReadFrom(c, CollectionPosition{0}, 1, 100),
            (std::vector<Read>{{icon, NoteClass::Icon}, {gamma, NoteClass::Filter}, {alpha, NoteClass::View},
                               {beta, NoteClass::Form}}));
  // Position 5 is the key "gamma". A note is left out only if the same read has already returned
  // it, so a read starting here does return it.
  EXPECT_EQ(ReadFrom(c, CollectionPosition{5}, 0, 1), (std::vector<Read>{{gamma, NoteClass::Filter}}));
  EXPECT_TRUE(ReadFrom(c, CollectionPosition{5}, 1, 1).empty()) << "past the end";
  // Five keys, but gamma's two belong to one note.
  EXPECT_EQ(Documents(c), 4u);
  Notes->CollectionClose(c);
}

TEST_F(DesignCollectionTest, UpdateBringsInEveryChangeSinceTheOpen) {
  NoteId kept = Save(NoteClass::Form, "Kept");
  NoteId renamed = Save(NoteClass::Form, "Before");
  CollectionHandle c = Open();
  NoteId added = Save(NoteClass::Form, "Added");
  // An open collection keeps showing the entries it last read; saving through the same database
  // handle does not change it.
  EXPECT_TRUE(Matches(c, "added").empty()) << "not before the update";

  // A rename has to do two things to the index: add the new key and remove the old one. Both are
  // checked below.
  Retitle(Db, renamed, "After");
  ASSERT_EQ(Notes->NoteDelete(Db, kept, 0), 0);

  ASSERT_EQ(Notes->CollectionUpdate(c), 0);
  EXPECT_EQ(Matches(c, "added"), (std::vector<Read>{{added, NoteClass::Form}}));
  EXPECT_EQ(Matches(c, "after"), (std::vector<Read>{{renamed, NoteClass::Form}}));
  EXPECT_TRUE(Matches(c, "before").empty());
  EXPECT_TRUE(Matches(c, "kept").empty());
  Notes->CollectionClose(c);
}

TEST_F(DesignCollectionTest, ARolledBackNoteLeavesTheCollectionAfterTheNextUpdate) {
  CollectionHandle c = Open();
  ASSERT_EQ(Notes->TransactionBegin(Db), 0);
  NoteId inside = Save(NoteClass::Form, "Inside");
  // Updating inside the transaction makes the collection take in a note that is not yet committed,
  // which is the state the rollback then has to undo.
  ASSERT_EQ(Notes->CollectionUpdate(c), 0);
  EXPECT_EQ(Matches(c, "inside"), (std::vector<Read>{{inside, NoteClass::Form}}));
  ASSERT_EQ(Notes->TransactionRollback(Db), 0);
  // The rollback removes the note from the file, and this update has to remove it from entries the
  // collection already holds.
  ASSERT_EQ(Notes->CollectionUpdate(c), 0);
  EXPECT_TRUE(Matches(c, "inside").empty());
  // The index was rolled back with the note: a later note is indexed as usual.
  NoteId later = Save(NoteClass::Form, "Inside");
  ASSERT_EQ(Notes->CollectionUpdate(c), 0);
  EXPECT_EQ(Matches(c, "inside"), (std::vector<Read>{{later, NoteClass::Form}}));
  Notes->CollectionClose(c);
}

TEST_F(DesignCollectionTest, TwoOpenCollectionsAgreeWhicheverUpdatesFirst) {
  Save(NoteClass::Form, "Alpha|Zulu");
  // Both are opened before the changes, so each has to catch up by itself. The update of one must
  // not leave the other believing it has nothing to read.
  CollectionHandle a = Open(), b = Open();
  NoteId mid = Save(NoteClass::View, "Mid|Beta");
  Save(NoteClass::Form, "Omega");
  // Starts before the first entry with a limit far above the number of keys, so the whole
  // collection comes back in one read.
  auto everything = [&](CollectionHandle c) { return ReadFrom(c, CollectionPosition{0}, 1, 1000); };
  ASSERT_EQ(Notes->CollectionUpdate(a), 0);
  ASSERT_EQ(Notes->CollectionUpdate(b), 0);
  EXPECT_EQ(Matches(b, "beta"), (std::vector<Read>{{mid, NoteClass::View}}));
  EXPECT_EQ(everything(a), everything(b));
  // The icon note, Alpha, Mid and Omega.
  EXPECT_EQ(Documents(a), 4u);
  EXPECT_EQ(Documents(b), 4u);

  ASSERT_EQ(Notes->NoteDelete(Db, mid, 0), 0);
  // The order is reversed here, so each collection is once the first to update and once the
  // second.
  ASSERT_EQ(Notes->CollectionUpdate(b), 0);
  ASSERT_EQ(Notes->CollectionUpdate(a), 0);
  for (CollectionHandle c : {a, b}) {
    EXPECT_TRUE(Matches(c, "mid").empty());
    EXPECT_TRUE(Matches(c, "beta").empty());
    EXPECT_EQ(Documents(c), 3u);
  }
  EXPECT_EQ(everything(a), everything(b));
  Notes->CollectionClose(a);
  Notes->CollectionClose(b);
}

// Another process's writes reach the file through a connection of their
// own: an update that has found nothing to do must still see them.
TEST_F(DesignCollectionTest, UpdateBringsInWhatAnotherConnectionWrote) {
  NoteId first = Save(NoteClass::Form, "First");
  CollectionHandle c = Open();
  // Leaves the collection up to date with nothing pending, so the next update can succeed only by
  // noticing a write that did not pass through this engine's handle.
  ASSERT_EQ(Notes->CollectionUpdate(c), 0);
  std::unique_ptr<store::Database> other;
  ASSERT_EQ(store::Database::Open(DataDir + "/design.nsf", &other), 0);
  store::StoredNote note;
  note.Class = NoteClass::Form;
  // Builds the title in the same form as the fixture's Save, a text list of one entry, with the
  // bar and alias inside that entry.
  note.Items.push_back({"$TITLE", ItemType::TextList, ItemFlagSummary, store::EncodeTextList({"Second|Alias"})});
  // Writing fills in the note's ID, which the check below compares with the entry found.
  ASSERT_EQ(other->WriteNote(&note), 0);
  ASSERT_EQ(Notes->CollectionUpdate(c), 0);
  EXPECT_EQ(Matches(c, "alias"), (std::vector<Read>{{note.Id, NoteClass::Form}}));
  EXPECT_EQ(Documents(c), 3u) << "the icon note, First and Second";

  ASSERT_EQ(other->DeleteNote(first), 0);
  ASSERT_EQ(Notes->CollectionUpdate(c), 0);
  EXPECT_TRUE(Matches(c, "first").empty());
  other.reset();
  Notes->CollectionClose(c);
}

// A design collection closed and opened again over the same database handle
// starts from the entries it held: whatever happened in between must show
// as it does in a collection read afresh over another handle.
TEST_F(DesignCollectionTest, AReopenedCollectionShowsWhatChangedWhileItWasClosed) {
  // What happens between closing the collection and opening it again. Each case gets the open
  // handle and the path of the same file and uses whichever it needs. An ASSERT that fails inside
  // ends only that function; the loop still goes on to the comparison.
  struct Case {
    const char* Name;
    std::function<void(DbHandle db, const std::string& file)> Between;
  };
  const Case cases[] = {
      {"saved, renamed and deleted through the handle",
       [&](DbHandle db, const std::string&) {
         Save(db, NoteClass::View, "Added|Alias");
         NoteId renamed = 0, deleted = 0;
         // The notes are saved by the loop further down, so their IDs are looked up by title here.
         ASSERT_EQ(Notes->DesignFindNote(db, "renamed", NoteClass::Form, &renamed), 0);
         ASSERT_EQ(Notes->DesignFindNote(db, "deleted", NoteClass::Form, &deleted), 0);
         Retitle(db, renamed, "After");
         ASSERT_EQ(Notes->NoteDelete(db, deleted, 0), 0);
       }},
      {"written through another connection",
       [&](DbHandle, const std::string& file) {
         std::unique_ptr<store::Database> other;
         ASSERT_EQ(store::Database::Open(file, &other), 0);
         store::StoredNote note;
         note.Class = NoteClass::Form;
         note.Items.push_back({"$TITLE", ItemType::TextList, ItemFlagSummary, store::EncodeTextList({"Other"})});
         ASSERT_EQ(other->WriteNote(&note), 0);
         // The stored index is brought up to date by the other connection. On reopening, an index
         // that is already current must not be taken to mean that the entries held from before are
         // current too.
         ASSERT_EQ(collection::RefreshDesignIndex(*other, nullptr), 0);
       }},
      {"a change another collection read, then rolled back",
       [&](DbHandle db, const std::string&) {
         ASSERT_EQ(Notes->TransactionBegin(db), 0);
         Save(db, NoteClass::Form, "Inside");
         // This collection reads the uncommitted note and is then closed, so the entries held for
         // the next open may include a note that the rollback takes away.
         CollectionHandle inside = 0;
         ASSERT_EQ(Notes->CollectionOpen(db, db, SpecialNote::DesignCollection, 4, &inside), 0);
         ASSERT_EQ(Notes->CollectionClose(inside), 0);
         ASSERT_EQ(Notes->TransactionRollback(db), 0);
       }},
      {"the index dropped and created again",
       [&](DbHandle db, const std::string&) {
         ASSERT_EQ(collection::DropDesignIndex(*Notes->DbStore(db)), 0);
         // Saved while there is no index, so only the creation with flags 0 below can bring it in.
         Save(db, NoteClass::Form, "Unindexed");
         CollectionHandle created = 0;
         ASSERT_EQ(Notes->CollectionOpen(db, db, SpecialNote::DesignCollection, 0, &created), 0);
         ASSERT_EQ(Notes->CollectionClose(created), 0);
       }},
  };
  auto everything = [&](CollectionHandle c) { return ReadFrom(c, CollectionPosition{0}, 1, 1000); };
  int n = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Name);
    // Each case works on its own database, reopened-1.nsf onwards, so no case sees what another
    // changed.
    const std::string path = "reopened-" + std::to_string(++n) + ".nsf";
    DbHandle db = OpenNew(path.c_str());
    Save(db, NoteClass::Form, "Kept");
    Save(db, NoteClass::Form, "Renamed");
    Save(db, NoteClass::Form, "Deleted");
    CollectionHandle c = 0;
    // Opened and closed once, so that there are entries for the later open to start from.
    ASSERT_EQ(Notes->CollectionOpen(db, db, SpecialNote::DesignCollection, 4, &c), 0);
    ASSERT_EQ(Notes->CollectionClose(c), 0);
    test.Between(db, DataDir + "/" + path);
    ASSERT_EQ(Notes->CollectionOpen(db, db, SpecialNote::DesignCollection, 4, &c), 0);
    // A second handle on the same file has held no collection yet, so what it reads serves as the
    // expected result for every case.
    DbHandle fresh = 0;
    ASSERT_EQ(Notes->DbOpen(path.c_str(), &fresh), 0);
    // Registered so that TearDown closes it; OpenNew has done the same for the first handle.
    Opened.push_back(fresh);
    CollectionHandle read = 0;
    ASSERT_EQ(Notes->CollectionOpen(fresh, fresh, SpecialNote::DesignCollection, 4, &read), 0);
    EXPECT_EQ(everything(c), everything(read));
    EXPECT_EQ(Documents(c), Documents(read));
    Notes->CollectionClose(read);
    Notes->CollectionClose(c);
  }
}

TEST_F(DesignCollectionTest, AMissingCollectionNoteFailsTheOpenUntilANewOneIsSaved) {
  NoteId form = Save(NoteClass::Form, "Main");
  // Deletes only the note that stands for the collection. The index stays, as the open with flags
  // 4 after the note is saved again shows.
  ASSERT_EQ(Notes->NoteDelete(Db, SpecialNote::DesignCollection, 0), 0);
  CollectionHandle c = 0;
  // Flags 0 is included because it creates a missing index, yet it does not make up for a missing
  // note.
  for (uint16_t flags : {0, 1, 4})
    EXPECT_EQ(Notes->CollectionOpen(Db, Db, SpecialNote::DesignCollection, flags, &c), Err::NoteMissing);
  NoteId id = 0;
  EXPECT_EQ(Notes->DbSpecialNoteId(Db, 0x8020, &id), Err::NoteMissing);

  Save(0x8020, nullptr);  // what a rebuild of the note saves
  ASSERT_EQ(Notes->DbSpecialNoteId(Db, 0x8020, &id), 0);
  c = Open(4);
  EXPECT_EQ(Matches(c, "main"), (std::vector<Read>{{form, NoteClass::Form}}));
  Notes->CollectionClose(c);
}

TEST_F(DesignCollectionTest, ADroppedCollectionMustBeCreatedByAnOpenWithFlagsZero) {
  NoteId form = Save(NoteClass::Form, "Main");
  // Here the note stays and the index goes, which is why the opens report CollectionMissing and
  // not NoteMissing.
  ASSERT_EQ(collection::DropDesignIndex(*Notes->DbStore(Db)), 0);
  // Saved while no index exists; the creation must find it by reading the notes.
  NoteId later = Save(NoteClass::Form, "Mainly");
  CollectionHandle c = 0;
  EXPECT_EQ(Notes->CollectionOpen(Db, Db, SpecialNote::DesignCollection, 4, &c), Err::CollectionMissing);
  EXPECT_EQ(Notes->CollectionOpen(Db, Db, SpecialNote::DesignCollection, 1, &c), Err::CollectionMissing);
  char text[256];
  EXPECT_GT(Notes->ErrorText(Err::CollectionMissing, text, sizeof text), 0);
  NoteId found = 0;
  EXPECT_EQ(Notes->DesignFindNote(Db, "mainly", NoteClass::Form, &found), 0) << "found without the index";
  EXPECT_EQ(found, later);

  c = Open(0);
  EXPECT_EQ(Matches(c, "main"), (std::vector<Read>{{form, NoteClass::Form}, {later, NoteClass::Form}}));
  Notes->CollectionClose(c);
  // Once created, the index opens with flags 4 again. The check is the one inside Open.
  c = Open(4);
  Notes->CollectionClose(c);
}

TEST_F(DesignCollectionTest, ANewCollectionNoteStartsACollectionOfItsOwn) {
  NoteId form = Save(NoteClass::Form, "Main");
  ASSERT_EQ(collection::DropDesignIndex(*Notes->DbStore(Db)), 0);
  // With both gone, the missing note is what the open reports.
  ASSERT_EQ(Notes->NoteDelete(Db, SpecialNote::DesignCollection, 0), 0);
  CollectionHandle c = 0;
  EXPECT_EQ(Notes->CollectionOpen(Db, Db, SpecialNote::DesignCollection, 4, &c), Err::NoteMissing);
  Save(0x8020, nullptr);  // the rebuild of the note, then its refresh with flags 1
  // Flags 1 is refused when the index was dropped under a note that stayed. Under a newly saved
  // note it succeeds and fills the index, form included.
  c = Open(1);
  EXPECT_EQ(Matches(c, "main"), (std::vector<Read>{{form, NoteClass::Form}}));
  Notes->CollectionClose(c);
}

TEST_F(DesignCollectionTest, ADatabaseWithoutAnIndexGetsOneOnItsFirstOpen) {
  NoteId form = Save(NoteClass::Form, "Main");
  store::Database& store = *Notes->DbStore(Db);
  ASSERT_EQ(collection::DropDesignIndex(store), 0);
  // Emptying this entry is what separates a file that never had an index from one whose index was
  // dropped: flags 4 now builds the index where it would otherwise fail with CollectionMissing.
  ASSERT_EQ(store.SetMeta("design.index", {}), 0);  // as a file from before the index
  CollectionHandle c = Open(4);
  EXPECT_EQ(Matches(c, "main"), (std::vector<Read>{{form, NoteClass::Form}}));
  Notes->CollectionClose(c);
}

TEST_F(DesignCollectionTest, DesignFindNoteMatchesTitleOrAliasWithinTheClassMask) {
  NoteId form = Save(NoteClass::Form, "Main|MainAlias");
  NoteId view = Save(NoteClass::View, "($ReplicaID)|ReplicaID");
  Save(NoteClass::Document, "Doc");
  // The name has to equal a whole title or alias, so "Mai" finds nothing. The class is a mask:
  // View and Form together find the view, while "Doc" is not found even under All because
  // documents are not design notes.
  struct Row {
    const char* Name;
    uint16_t Class;
    NotesStatus Status;
    NoteId Found;
  } rows[] = {
      {"main", NoteClass::Form, 0, form},       {"MAINALIAS", NoteClass::Form, 0, form},
      {"Main", NoteClass::All, 0, form},        {"Main", NoteClass::View, Err::NotFound, 0},
      {"($ReplicaID)", NoteClass::View, 0, view}, {"replicaid", NoteClass::View | NoteClass::Form, 0, view},
      {"Mai", NoteClass::All, Err::NotFound, 0}, {"Doc", NoteClass::All, Err::NotFound, 0},
  };
  for (const Row& row : rows) {
    NoteId found = 0;
    EXPECT_EQ(Notes->DesignFindNote(Db, row.Name, row.Class, &found), row.Status) << row.Name;
    // A lookup that fails must leave the ID at 0.
    EXPECT_EQ(found, row.Found) << row.Name;
  }
}

TEST_F(DesignCollectionTest, IdTablesHoldTheNotesOfAClassModifiedSinceATime) {
  MemHandle table = 0;
  TimeDate wildcard;
  Notes->WildcardTime(&wildcard);
  // With no view saved yet, an empty result is reported as NoMoreIds and no table is handed over,
  // so there is nothing to free. The wildcard time sets no lower limit.
  EXPECT_EQ(Notes->IdTableOfClass(Db, &wildcard, NoteClass::View, &table), Err::NoMoreIds);
  EXPECT_EQ(table, 0u);

  NoteId first = Save(NoteClass::View, "First");
  TimeDate between;
  // Taken after First and before the other two saves, so the later query can tell them apart by
  // time.
  Notes->CurrentTime(&between);
  Save(NoteClass::Form, "Form");
  // The class carries a further bit beside the view's, and the note still counts as a view.
  NoteId second = Save(0x8008, "Default");

  ASSERT_EQ(Notes->IdTableOfClass(Db, &wildcard, NoteClass::View, &table), 0);
  const auto* ids = static_cast<const uint32_t*>(Notes->MemLock(table));
  // Two IDs of four bytes each, with nothing before or after them.
  ASSERT_EQ(Notes->MemSize(table), 8u);
  EXPECT_EQ(ids[0], first);
  EXPECT_EQ(ids[1], second);
  NoteId id = 0;
  // True starts the scan at the first ID and false continues from the last one given. After the
  // end has been reached, true starts over.
  ASSERT_TRUE(Notes->IdTableScan(table, true, &id));
  EXPECT_EQ(id, first);
  ASSERT_TRUE(Notes->IdTableScan(table, false, &id));
  EXPECT_EQ(id, second);
  EXPECT_FALSE(Notes->IdTableScan(table, false, &id));
  ASSERT_TRUE(Notes->IdTableScan(table, true, &id));
  EXPECT_EQ(id, first);
  EXPECT_EQ(Notes->MemFree(table), 0);

  // Form was also saved after this time but is left out by its class; First is left out by its
  // time.
  ASSERT_EQ(Notes->IdTableOfClass(Db, &between, NoteClass::View, &table), 0);
  ASSERT_TRUE(Notes->IdTableScan(table, true, &id));
  EXPECT_EQ(id, second);
  EXPECT_FALSE(Notes->IdTableScan(table, false, &id));
  EXPECT_EQ(Notes->MemFree(table), 0);
  EXPECT_EQ(Notes->OpenBlockCount(), 0u);
}

TEST_F(DesignCollectionTest, TheDefaultViewIsTheSlotThatSavingOrMarkingSets) {
  NoteId id = 0;
  CollectionHandle c = 0;
  EXPECT_EQ(Notes->DbSpecialNoteId(Db, NoteClass::View, &id), Err::NoteMissing);
  EXPECT_EQ(Notes->CollectionOpen(Db, Db, SpecialNote::DefaultView, 0, &c), Err::NoteMissing);

  NoteId plain = Save(NoteClass::View, "Plain");
  EXPECT_EQ(Notes->DbSpecialNoteId(Db, NoteClass::View, &id), Err::NoteMissing) << "a plain view is no default";
  NoteId byClass = Save(0x8008, "");
  // Both class values lead to the same slot.
  for (uint16_t cls : {uint16_t(0x0008), uint16_t(0x8008)}) {
    ASSERT_EQ(Notes->DbSpecialNoteId(Db, cls, &id), 0);
    EXPECT_EQ(id, byClass);
  }
  LoadedLibrary library(*Notes);
  // Looked up by its exported name, as a program loading the library would reach it. It moves the
  // slot to a view that was saved with the plain class.
  auto setSlot = library.Function<SetSpecialNoteIdFunction>("NSFDbSetSpecialNoteID");
  ASSERT_NE(setSlot, nullptr);
  ASSERT_EQ(setSlot(Db, NoteClass::View, plain), 0);
  ASSERT_EQ(Notes->DbSpecialNoteId(Db, 0x8008, &id), 0);
  EXPECT_EQ(id, plain);
  ASSERT_EQ(Notes->CollectionOpen(Db, Db, SpecialNote::DefaultView, 0, &c), 0);
  EXPECT_EQ(Notes->CollectionClose(c), 0);
}

}  // namespace
