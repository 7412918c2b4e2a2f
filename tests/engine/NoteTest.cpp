/*
 * Exercises notes and their items through the engine's handle calls and, below them, through the
 * store's own functions. The usual path is to create or open a note by handle, change its items in
 * memory, save with NoteUpdate and close; what was saved is then read through a new handle, in
 * some tests after a restart. Special notes are reached through slots instead of IDs. Tests that
 * work on the store directly pass whole StoredNote values and need no note handle.
 */
#include <cstring>
#include <string>
#include <vector>

#include "engine/EngineErrors.h"
#include "engine/store/StoreDatabase.h"
#include "engine/store/TextList.h"
#include "tests/support/EngineTestBed.h"
#include "tests/support/LoadedLibrary.h"

namespace {

class NoteTest : public EngineTestBed {
 protected:
  // The base must run first: it starts the engine that CreateAndOpen uses.
  void SetUp() override {
    EngineTestBed::SetUp();
    Db = CreateAndOpen("notes.nsf");
  }

  // Creates, saves and closes a note with only a title, and gives its ID. The ID is read after the
  // update because the first save assigns it.
  NoteId SaveNew(uint16_t noteClass, const char* title) {
    NoteHandle note = 0;
    EXPECT_EQ(Notes->NoteCreate(Db, &note), 0);
    Notes->NoteSetInfo(note, NoteField::Class, &noteClass);
    // A length of 0xFFFF takes the text up to its terminator; other lengths count bytes.
    EXPECT_EQ(Notes->ItemSetText(note, "$TITLE", title, 0xFFFF), 0);
    EXPECT_EQ(Notes->NoteUpdate(note, 0), 0);
    NoteId id = 0;
    Notes->NoteGetInfo(note, NoteField::Id, &id);
    EXPECT_EQ(Notes->NoteClose(note), 0);
    return id;
  }

  // The result is built from the returned length, so an entry past the end of the list gives an
  // empty string. Texts must fit the 256 bytes of the buffer.
  std::string Text(NoteHandle note, const char* item, uint16_t entry = 0) {
    char out[256];
    uint16_t n = Notes->ItemTextListEntry(note, item, entry, out, sizeof out);
    return std::string(out, n);
  }

  // Tests that end with ExpectNothingOpen close this themselves, because an open database counts
  // as a handle. In the others, terminating the engine in TearDown reclaims it.
  DbHandle Db = 0;
};

TEST_F(NoteTest, NotesAndItemsRoundTripThroughAReopen) {
  NoteHandle note = 0;
  ASSERT_EQ(Notes->NoteCreate(Db, &note), 0);
  uint16_t form = NoteClass::Form;
  Notes->NoteSetInfo(note, NoteField::Class, &form);
  // The length of 5 cuts the text, so "hello" is what must come back.
  ASSERT_EQ(Notes->ItemSetText(note, "Subject", "hello world", 5), 0);
  std::vector<unsigned char> list = store::EncodeTextList({"Main", "Alias"});
  ASSERT_EQ(Notes->ItemAppend(note, ItemFlagSummary, "$TITLE", ItemType::TextList, list.data(),
                              static_cast<uint32_t>(list.size())),
            0);
  double number = 42.5;
  ASSERT_EQ(Notes->ItemAppend(note, 0, "Count", ItemType::Number, &number, sizeof number), 0);
  // Zeros inside the value show that its length is counted and not found by a terminator.
  const unsigned char raw[] = {0, 1, 2, 0, 255};
  ASSERT_EQ(Notes->ItemAppend(note, ItemFlagSign, "Raw", ItemType::Raw, raw, sizeof raw), 0);
  ASSERT_EQ(Notes->NoteUpdate(note, 0), 0);
  NoteId id = 0;
  OriginatorId originator{};
  Notes->NoteGetInfo(note, NoteField::Id, &id);
  Notes->NoteGetInfo(note, NoteField::Originator, &originator);
  EXPECT_NE(id, 0u);
  EXPECT_FALSE(store::IsZeroUnid(originator.Unid));
  ASSERT_EQ(Notes->NoteClose(note), 0);
  ASSERT_EQ(Notes->DbClose(Db), 0);

  // With the old engine gone, everything read from here on comes from the file.
  RestartEngine();
  ASSERT_EQ(Notes->DbOpen("notes.nsf", &Db), 0);
  ASSERT_EQ(Notes->NoteOpen(Db, id, 0, &note), 0);
  uint16_t cls = 0;
  OriginatorId reread{};
  Notes->NoteGetInfo(note, NoteField::Class, &cls);
  Notes->NoteGetInfo(note, NoteField::Originator, &reread);
  EXPECT_EQ(cls, NoteClass::Form);
  EXPECT_EQ(memcmp(&reread.Unid, &originator.Unid, sizeof(UniversalId)), 0);
  // The item was written as "Subject": names are found without regard to case.
  EXPECT_EQ(Text(note, "subject"), "hello");
  EXPECT_EQ(Text(note, "$TITLE", 0), "Main");
  EXPECT_EQ(Text(note, "$TITLE", 1), "Alias");
  EXPECT_EQ(Text(note, "$TITLE", 2), "");

  BlockId item{}, value{};
  uint16_t type = 0;
  uint32_t length = 0;
  ASSERT_EQ(Notes->ItemInfo(note, "Raw", &item, &type, &value, &length), 0);
  EXPECT_EQ(type, ItemType::Raw);
  // A locked value starts with its type in two bytes, low byte first, and the length includes
  // them: 2 + 5 = 7. Every direct access to a value has to skip them.
  ASSERT_EQ(length, 2 + sizeof raw);
  auto* block = static_cast<unsigned char*>(Notes->BlockLock(value));
  EXPECT_EQ(block[0] | (block[1] << 8), ItemType::Raw);
  EXPECT_EQ(memcmp(block + 2, raw, sizeof raw), 0);
  Notes->BlockUnlock(value);
  ASSERT_EQ(Notes->ItemInfo(note, "Count", nullptr, &type, &value, &length), 0);
  double reNumber = 0;
  // The number starts two bytes into the block, where a double may not be aligned, so it is copied
  // out instead of read through a pointer.
  memcpy(&reNumber, static_cast<unsigned char*>(Notes->BlockLock(value)) + 2, sizeof reNumber);
  EXPECT_EQ(reNumber, 42.5);
  EXPECT_EQ(Notes->NoteClose(note), 0);
  EXPECT_EQ(Notes->DbClose(Db), 0);
  ExpectNothingOpen();
}

TEST_F(NoteTest, AWriteThroughBlockLockIsSavedByNoteUpdate) {
  NoteHandle note = 0;
  ASSERT_EQ(Notes->NoteCreate(Db, &note), 0);
  unsigned char info[102] = {};
  ASSERT_EQ(Notes->ItemAppend(note, 0, "$AssistInfo", ItemType::AssistantInfo, info, sizeof info), 0);
  ASSERT_EQ(Notes->NoteUpdate(note, 0), 0);
  NoteId id = 0;
  Notes->NoteGetInfo(note, NoteField::Id, &id);
  ASSERT_EQ(Notes->NoteClose(note), 0);

  ASSERT_EQ(Notes->NoteOpen(Db, id, 0, &note), 0);
  BlockId value{};
  ASSERT_EQ(Notes->ItemInfo(note, "$AssistInfo", nullptr, nullptr, &value, nullptr), 0);
  uint32_t interval = 8640000;
  // The 2 skips the type and the 10 is the offset inside the value. The four bytes written end at
  // 14, well within the 102. No item call tells the engine of this change, so NoteUpdate has to
  // save what the memory holds.
  memcpy(static_cast<unsigned char*>(Notes->BlockLock(value)) + 2 + 10, &interval, sizeof interval);
  Notes->BlockUnlock(value);
  ASSERT_EQ(Notes->NoteUpdate(note, 1), 0);
  ASSERT_EQ(Notes->NoteClose(note), 0);

  ASSERT_EQ(Notes->NoteOpen(Db, id, 0, &note), 0);
  ASSERT_EQ(Notes->ItemInfo(note, "$AssistInfo", nullptr, nullptr, &value, nullptr), 0);
  uint32_t reread = 0;
  memcpy(&reread, static_cast<unsigned char*>(Notes->BlockLock(value)) + 2 + 10, sizeof reread);
  EXPECT_EQ(reread, interval);
  EXPECT_EQ(Notes->NoteClose(note), 0);
  EXPECT_EQ(Notes->DbClose(Db), 0);
  ExpectNothingOpen();
}

TEST_F(NoteTest, IconBitmapMovesFromACarrierToTheIconNote) {
  // The carrier is never saved: an item can be copied from a note that exists only in memory.
  NoteHandle carrier = 0;
  ASSERT_EQ(Notes->NoteCreate(Db, &carrier), 0);
  const unsigned char bitmap[] = {9, 8, 7};
  ASSERT_EQ(Notes->ItemAppend(carrier, 0, "IconBitmap", ItemType::Raw, bitmap, sizeof bitmap), 0);
  NoteHandle icon = 0;
  ASSERT_EQ(Notes->NoteOpen(Db, SpecialNote::Icon, 0, &icon), 0);
  // The icon note of a new database already has this item. It is deleted first, and the second
  // delete shows that none is left, so the copy becomes the only one.
  ASSERT_EQ(Notes->ItemDelete(icon, "IconBitmap"), 0);
  EXPECT_EQ(StatusCode(Notes->ItemDelete(icon, "IconBitmap")), EngineErr::ItemMissing);
  BlockId item{};
  ASSERT_EQ(Notes->ItemInfo(carrier, "IconBitmap", &item, nullptr, nullptr, nullptr), 0);
  // The copy takes the block of the item, not that of its value, and the carrier must still be
  // open because the block belongs to it.
  ASSERT_EQ(Notes->ItemCopy(icon, item), 0);
  ASSERT_EQ(Notes->NoteUpdate(icon, 1), 0);
  ASSERT_EQ(Notes->NoteClose(icon), 0);
  ASSERT_EQ(Notes->NoteClose(carrier), 0);

  ASSERT_EQ(Notes->NoteOpen(Db, SpecialNote::Icon, 0, &icon), 0);
  BlockId value{};
  uint32_t length = 0;
  ASSERT_EQ(Notes->ItemInfo(icon, "IconBitmap", nullptr, nullptr, &value, &length), 0);
  ASSERT_EQ(length, 2 + sizeof bitmap);
  EXPECT_EQ(memcmp(static_cast<unsigned char*>(Notes->BlockLock(value)) + 2, bitmap, sizeof bitmap), 0);
  EXPECT_EQ(Notes->NoteClose(icon), 0);
  EXPECT_EQ(Notes->DbClose(Db), 0);
  ExpectNothingOpen();
}

TEST_F(NoteTest, SpecialNotesFollowTheClassesSavedAndDeleted) {
  NoteId about = SaveNew(NoteClass::Info, "About");
  // The class is 0x0008 with the top bit set, and the note is found in slot 0x0008, without that
  // bit.
  NoteId view = SaveNew(0x8008, "Main View");
  store::Database* store = Notes->DbStore(Db);
  NoteId slot = 0;
  ASSERT_EQ(store->SpecialNote(0x0002, &slot), 0);
  EXPECT_EQ(slot, about);
  ASSERT_EQ(store->SpecialNote(0x0008, &slot), 0);
  EXPECT_EQ(slot, view);

  NoteHandle note = 0;
  ASSERT_EQ(Notes->NoteOpen(Db, SpecialNote::About, 0, &note), 0);
  EXPECT_EQ(Text(note, "$TITLE"), "About");
  ASSERT_EQ(Notes->NoteClose(note), 0);

  // Deleting through the slot removes the note itself: afterwards neither the slot nor the note's
  // own ID leads to it.
  EXPECT_EQ(Notes->NoteDelete(Db, SpecialNote::About, 1), 0);
  EXPECT_EQ(StatusCode(Notes->NoteDelete(Db, SpecialNote::About, 1)), Err::NoteMissing);
  EXPECT_EQ(StatusCode(Notes->NoteOpen(Db, about, 0, &note)), Err::NoteMissing);
  EXPECT_EQ(StatusCode(Notes->NoteDelete(Db, about, 1)), Err::NoteMissing);

  // A second About takes the emptied slot; a second icon does not take the
  // icon's, which is held.
  NoteId secondAbout = SaveNew(NoteClass::Info, "About 2");
  SaveNew(NoteClass::Icon, "carrier");
  ASSERT_EQ(store->SpecialNote(0x0002, &slot), 0);
  EXPECT_EQ(slot, secondAbout);
  ASSERT_EQ(Notes->NoteOpen(Db, SpecialNote::Icon, 0, &note), 0);
  // The icon note still has no title, so the note titled "carrier" did not replace it.
  EXPECT_EQ(Text(note, "$TITLE"), "");
  ASSERT_EQ(Notes->NoteClose(note), 0);
  EXPECT_EQ(Notes->DbClose(Db), 0);
  ExpectNothingOpen();
}

TEST_F(NoteTest, TheExportedSlotFunctionMarksTheDefaultView) {
  NoteId first = SaveNew(NoteClass::View, "First");
  NoteId second = SaveNew(NoteClass::View, "Second");
  LoadedLibrary library(*Notes);
  auto setSlot = library.Function<SetSpecialNoteIdFunction>("NSFDbSetSpecialNoteID");
  ASSERT_NE(setSlot, nullptr);
  // The ID is a multiple of 4, as note IDs are, so it is refused because no such note exists and
  // not for its form.
  EXPECT_EQ(StatusCode(setSlot(Db, 8, 0x7FFFFFF0)), Err::NoteMissing);
  // The second view is marked, not the first, so a slot that merely kept the earliest view would
  // fail.
  ASSERT_EQ(setSlot(Db, 8, second), 0);
  NoteHandle note = 0;
  ASSERT_EQ(Notes->NoteOpen(Db, SpecialNote::DefaultView, 0, &note), 0);
  EXPECT_EQ(Text(note, "$TITLE"), "Second");
  ASSERT_EQ(Notes->NoteClose(note), 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(Notes->DbClose(Db), 0);
  ExpectNothingOpen();
}

TEST_F(NoteTest, AUnidSetBeforeTheFirstSaveIsKeptAndMayNotBeShared) {
  UniversalId unid{{0x11111111, 0x22222222}, {0x33333333, 0x44444444}};
  OriginatorId originator{unid, 0, {}};
  NoteHandle note = 0;
  ASSERT_EQ(Notes->NoteCreate(Db, &note), 0);
  Notes->NoteSetInfo(note, NoteField::Originator, &originator);
  ASSERT_EQ(Notes->NoteUpdate(note, 0), 0);
  NoteId id = 0;
  Notes->NoteGetInfo(note, NoteField::Id, &id);
  ASSERT_EQ(Notes->NoteClose(note), 0);
  NoteId found = 0;
  ASSERT_EQ(Notes->DbStore(Db)->FindByUnid(unid, &found), 0);
  EXPECT_EQ(found, id);

  ASSERT_EQ(Notes->NoteCreate(Db, &note), 0);
  Notes->NoteSetInfo(note, NoteField::Originator, &originator);
  // The shared UNID is refused at the save, not when it is set, and the note can still be closed
  // normally.
  EXPECT_EQ(StatusCode(Notes->NoteUpdate(note, 0)), EngineErr::DuplicateUnid);
  ASSERT_EQ(Notes->NoteClose(note), 0);
  // The store's save, refused, gives back the ID it had chosen.
  store::StoredNote twin;
  twin.Unid = unid;
  EXPECT_EQ(StatusCode(Notes->DbStore(Db)->WriteNote(&twin)), EngineErr::DuplicateUnid);
  EXPECT_EQ(twin.Id, 0u);
  EXPECT_EQ(Notes->DbClose(Db), 0);
  ExpectNothingOpen();
}

TEST_F(NoteTest, ANoteIdIsNeverGivenTwice) {
  // The newest deleted first, then an older one: the record keeps the highest.
  NoteId first = SaveNew(NoteClass::Form, "First");
  // With both notes deleted, no remaining note shows how far the IDs had gone. After the restart
  // the engine can know it only from what the file records.
  NoteId newest = SaveNew(NoteClass::Form, "Newest");
  ASSERT_EQ(Notes->NoteDelete(Db, newest, 1), 0);
  ASSERT_EQ(Notes->NoteDelete(Db, first, 1), 0);
  ASSERT_EQ(Notes->DbClose(Db), 0);
  RestartEngine();
  ASSERT_EQ(Notes->DbOpen("notes.nsf", &Db), 0);
  NoteId second = SaveNew(NoteClass::Form, "Second");
  EXPECT_GT(second, newest);
  // Note IDs are handed out in steps of 4.
  EXPECT_EQ(second % 4, 0u);
  EXPECT_EQ(Notes->DbClose(Db), 0);
  ExpectNothingOpen();
}

// A note saved again keeps the rows of its unchanged items and rewrites the
// others in place: each save reads back exactly the items it was given.
TEST_F(NoteTest, ASavedAgainNoteReadsBackAsItWasGivenEachTime) {
  auto item = [](const char* name, const std::string& value, uint16_t flags = 0) {
    return store::StoredItem{name, 0x0500, flags, std::vector<unsigned char>(value.begin(), value.end())};
  };
  const std::string great(80 << 10, 'g');
  // Each save differs from the one before in its own way: a value of the same length and a longer
  // one; a name that changes only in case, with new flags and a great value one byte longer; items
  // dropped from the middle and the end; an empty and a great item added; and at last no items at
  // all.
  const std::vector<std::vector<store::StoredItem>> saves = {
      {item("A", "one"), item("B", "two"), item("C", "three"), item("D", great)},
      {item("A", "one"), item("B", "TWO"), item("C", "three, longer now"), item("D", great)},
      {item("A", "one"), item("b", "TWO"), item("C", "three, longer now", 4), item("D", great + "!")},
      {item("A", "one"), item("C", "three, longer now")},
      {item("A", "one"), item("C", "three, longer now"), item("E", ""), item("F", great)},
      {},
  };
  store::Database& db = *Notes->DbStore(Db);
  store::StoredNote note;
  note.Class = NoteClass::Form;
  for (size_t i = 0; i < saves.size(); ++i) {
    SCOPED_TRACE(i);
    // The same StoredNote is written each time. The first save sets its Id, so the later ones
    // replace that note and do not make new ones.
    note.Items = saves[i];
    ASSERT_EQ(db.WriteNote(&note), 0);
    store::StoredNote read;
    ASSERT_EQ(db.ReadNote(note.Id, &read), 0);
    ASSERT_EQ(read.Items.size(), saves[i].size());
    for (size_t k = 0; k < read.Items.size(); ++k) {
      EXPECT_EQ(read.Items[k].Name, saves[i][k].Name) << k;
      EXPECT_EQ(read.Items[k].Flags, saves[i][k].Flags) << k;
      // EXPECT_TRUE with == keeps a failure from printing 80 KiB of value.
      EXPECT_TRUE(read.Items[k].Value == saves[i][k].Value) << k;
    }
  }
}

// Items given to another note replace its own and keep their order; the
// note that gave them has none, and deleting it leaves them where they went.
TEST_F(NoteTest, ItemsMovedToAnotherNoteStayThereWhenTheGiverGoes) {
  // The items are named I0, I1 and so on, so giver and taker share names as well as positions.
  auto note = [](std::vector<std::string> values) {
    store::StoredNote made;
    made.Class = NoteClass::Form;
    for (size_t i = 0; i < values.size(); ++i)
      made.Items.push_back({"I" + std::to_string(i), 0x0500, 0, {values[i].begin(), values[i].end()}});
    return made;
  };
  store::Database& db = *Notes->DbStore(Db);
  store::StoredNote giver = note({"a", std::string(2 << 20, 'b'), "c"});
  // The taker has four items against the giver's three, so one of its own left behind would show
  // in the count.
  store::StoredNote taker = note({"x", "y", "z", "w"});
  ASSERT_EQ(db.WriteNote(&giver), 0);
  ASSERT_EQ(db.WriteNote(&taker), 0);
  ASSERT_EQ(db.MoveItems(giver.Id, taker.Id), 0);
  ASSERT_EQ(db.DeleteNote(giver.Id), 0);
  size_t count = 0;
  // Counting the items of a deleted note succeeds and gives 0; the count alone does not tell
  // whether the note exists.
  ASSERT_EQ(db.ItemCount(giver.Id, &count), 0);
  EXPECT_EQ(count, 0u);
  store::StoredNote read;
  ASSERT_EQ(db.ReadNote(taker.Id, &read), 0);
  ASSERT_EQ(read.Items.size(), 3u);
  // MoveItems works on the stored notes by ID, so the giver in memory still holds its values to
  // compare with.
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(read.Items[i].Value == giver.Items[i].Value) << i;
  std::vector<unsigned char> great;
  // Items are counted from 0, so this is the 2 MiB value, loaded on its own without the rest of
  // the note.
  ASSERT_EQ(db.LoadValue(taker.Id, 1, &great), 0);
  EXPECT_EQ(great.size(), size_t(2) << 20);
  std::vector<std::string> problems;
  ASSERT_EQ(db.IntegrityCheck(&problems), 0);
  EXPECT_TRUE(problems.empty());
}

TEST_F(NoteTest, ChangesOfAnUnsavedNoteAreLostOnClose) {
  NoteId id = SaveNew(NoteClass::Form, "Kept");
  NoteHandle note = 0;
  ASSERT_EQ(Notes->NoteOpen(Db, id, 0, &note), 0);
  // This changes only the open note in memory; without a NoteUpdate the close drops it.
  ASSERT_EQ(Notes->ItemSetText(note, "$TITLE", "Changed", 0xFFFF), 0);
  ASSERT_EQ(Notes->NoteClose(note), 0);
  ASSERT_EQ(Notes->NoteOpen(Db, id, 0, &note), 0);
  EXPECT_EQ(Text(note, "$TITLE"), "Kept");
  ASSERT_EQ(Notes->NoteClose(note), 0);
  EXPECT_EQ(Notes->DbClose(Db), 0);
  ExpectNothingOpen();
}

TEST_F(NoteTest, ABadHandleFailsEveryCall) {
  NoteHandle note = 0;
  // The first handle belongs to nothing; the calls below pass the open database where a note is
  // wanted, so the kind of a handle has to be checked too.
  EXPECT_EQ(StatusCode(Notes->NoteOpen(0xABCDEF, 4, 0, &note)), EngineErr::InvalidHandle);
  EXPECT_EQ(StatusCode(Notes->ItemSetText(Db, "x", "y", 0xFFFF)), EngineErr::InvalidHandle);
  EXPECT_EQ(StatusCode(Notes->NoteUpdate(Db, 0)), EngineErr::InvalidHandle);
  EXPECT_EQ(Notes->BlockLock(BlockId{Db, 1}), nullptr);
  EXPECT_EQ(Notes->DbClose(Db), 0);
  ExpectNothingOpen();
}

TEST_F(NoteTest, SummaryBuffersOfTheFileSummaryAreLocatedByName) {
  char info[128] = {};
  // DbInfoModify changes only the local buffer; DbInfoSet then stores it in the database, where
  // the summary finds it as $TITLE.
  Notes->DbInfoModify(info, 0, "Summary Title");
  ASSERT_EQ(Notes->DbInfoSet(Db, info), 0);
  LoadedLibrary library(*Notes);
  auto summary = library.Function<FileSummaryFunction>("NSFDbFileSummary");
  ASSERT_NE(summary, nullptr);
  MemHandle buffer = 0;
  // The call gives a new memory block that belongs to the caller, who has to free it.
  ASSERT_EQ(summary(Db, 0, &buffer), 0);
  const void* bytes = Notes->MemLock(buffer);
  uint16_t type = 0, length = 0;
  const void* value = nullptr;
  // The value points into the locked buffer and comes with a length, so it must be read before the
  // unlock and not treated as a terminated string.
  ASSERT_TRUE(Notes->SummaryLocate(bytes, "$TITLE", &type, &value, &length));
  EXPECT_EQ(type, ItemType::Text);
  EXPECT_EQ(std::string(static_cast<const char*>(value), length), "Summary Title");
  // The database was never fixed up, so the item is absent and the search gives false.
  EXPECT_FALSE(Notes->SummaryLocate(bytes, "$LASTFIXUP", &type, &value, &length));
  Notes->MemUnlock(buffer);
  EXPECT_EQ(Notes->MemFree(buffer), 0);
  EXPECT_EQ(Notes->DbClose(Db), 0);
  ExpectNothingOpen();
}

}  // namespace
