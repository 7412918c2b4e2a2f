// Post-processing an imported element: moving the database icon from its
// carrier, completing agent schedules, and signing with the right open flags.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/design/DesignTestBed.h"

namespace {

// The signer name that the KVR5640I lines are expected to end with.
constexpr char Signer[] = "Design Tester/Acme";

// Formats a note ID the way the expected messages show it: at least four upper-case hex digits, so
// 0x8FE gives "0x08FE", while a longer ID keeps all its digits.
std::string Hex(NoteId id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%.4X", id);
  return text;
}

// The element holds the name given, which must outlive it.
DesignElement MakeElement(const char* name, int32_t type, uint32_t options = 0) {
  DesignElement element;
  element.Name = name;
  element.Type = type;
  element.Options = options;
  return element;
}

// Builds the raw bytes of an $AssistInfo item: trigger at offset 2, interval at 6, the two times
// at 10 and 14, in the host's byte order. The bytes not written stay zero.
std::vector<unsigned char> AssistInfo(uint16_t trigger, uint16_t interval, uint32_t first, uint32_t second,
                                      size_t size = 102) {
  std::vector<unsigned char> info(size, 0);
  auto put16 = [&](size_t at, uint16_t v) {
    // A field that would run past the end is skipped whole, so a short size never writes outside
    // the vector.
    if (at + 2 <= size) std::memcpy(&info[at], &v, 2);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    if (at + 4 <= size) std::memcpy(&info[at], &v, 4);
  };
  put16(0, 1);
  put16(2, trigger);
  put16(6, interval);
  put32(10, first);
  put32(14, second);
  return info;
}

// Copies the bytes out because offsets such as 10 and 14 are not multiples of four. The caller
// must make sure that at + 4 lies within info.
uint32_t Word32(const std::vector<unsigned char>& info, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, &info[at], 4);
  return v;
}

// Eight different bytes, so a shortened, shifted or reordered copy would not compare equal.
const std::vector<unsigned char> Bitmap = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};

class PostProcessTest : public ::testing::Test {
 protected:
  NoteId AddCarrier() {
    return Bed.AddDesignNote({NoteClass::Form, "KV-Dummy-Carrier", {{"IconBitmap", ItemType::Raw, Bitmap}}});
  }
  // Looks the carrier up through RealEngine rather than Bed.Notes, where the tests plant their
  // failures. A result of 0 means that no carrier was found.
  NoteId CarrierId() {
    NoteId id = 0;
    return Bed.RealEngine->DesignFindNote(Bed.Db, "KV-Dummy-Carrier", NoteClass::All, &id) == 0 ? id : 0;
  }

  // The framework constructs a new fixture for each test, so settings, planted failures and notes
  // do not pass from one test to the next.
  DesignTestBed Bed;
};

TEST_F(PostProcessTest, IconMovesFromCarrierWhichIsThenDeleted) {
  NoteId carrier = AddCarrier();
  DesignElement element = MakeElement("Icon", ElementType::DbIcon);
  // Neither a note ID nor a collection is passed: the icon path finds its source by the carrier's
  // name. The result is 1 for success and 0 for failure.
  EXPECT_EQ(Bed.Manager->PostProcessElement(0, &element, NoteClass::All, Bed.Db, 0), 1);
  EXPECT_EQ(Bed.Lines(), std::vector<std::string>{});
  std::vector<unsigned char> moved;
  ASSERT_TRUE(Bed.ItemValue(SpecialNote::Icon, "IconBitmap", &moved));
  EXPECT_EQ(moved, Bitmap);
  EXPECT_FALSE(Bed.NoteExists(carrier));
}

TEST_F(PostProcessTest, SignedIconReportsTheIconNoteId) {
  // Here the setting asks for the signature, as the element's own options are 0; the later signing
  // tests use ElementOptionSign instead.
  Bed.Settings.SignElements = 1;
  Bed.Settings.LogLevel = LogLevel::Verbose;
  AddCarrier();
  DesignElement element = MakeElement("Icon", ElementType::DbIcon);
  EXPECT_EQ(Bed.Manager->PostProcessElement(0, &element, NoteClass::All, Bed.Db, 0), 1);
  // The caller passed note ID 0, yet the line must name the icon note, which received the bitmap
  // and was signed, and not the deleted carrier.
  EXPECT_EQ(Bed.Lines(), std::vector<std::string>{"KVR5640I: Design Element 'Icon' (Note ID: 0xFFFF0010) has been "
                                                  "signed by '" + std::string(Signer) + "'."});
  EXPECT_EQ(Bed.Notes->Calls(NotesOp::NoteSign), 1u);
}

TEST_F(PostProcessTest, IconNoteWithoutBitmapFailsAndKeepsTheCarrier) {
  // Counted before the test opens anything, so the comparison at the end shows whether the failing
  // path left a note open.
  const size_t handles = Bed.RealEngine->OpenHandleCount();
  NoteHandle icon = 0;
  ASSERT_EQ(Bed.RealEngine->NoteOpen(Bed.Db, SpecialNote::Icon, 0, &icon), 0);
  ASSERT_EQ(Bed.RealEngine->ItemDelete(icon, "IconBitmap"), 0);
  ASSERT_EQ(Bed.RealEngine->NoteUpdate(icon, 1), 0);
  // The item is already gone and the note saved, so this second delete yields the very status that
  // post-processing will meet. The expected status line is built from it instead of a fixed
  // number.
  const NotesStatus missing = Bed.RealEngine->ItemDelete(icon, "IconBitmap");
  ASSERT_NE(StatusCode(missing), 0);
  Bed.RealEngine->NoteClose(icon);
  NoteId carrier = AddCarrier();

  DesignElement element = MakeElement("Icon", ElementType::DbIcon);
  EXPECT_EQ(Bed.Manager->PostProcessElement(0, &element, NoteClass::All, Bed.Db, 0), 0);
  EXPECT_EQ(Bed.Lines(), (std::vector<std::string>{
                             "KVR5550E: Unable to remove the icon bitmap item from the icon note.",
                             Bed.StatusLine(missing),
                         }));
  // The carrier is deleted as the last step, after the bitmap has been copied and saved. A failure
  // before that must leave it, with its bitmap, in the database.
  EXPECT_EQ(CarrierId(), carrier);
  std::vector<unsigned char> kept;
  EXPECT_TRUE(Bed.ItemValue(carrier, "IconBitmap", &kept));
  EXPECT_EQ(Bed.RealEngine->OpenHandleCount(), handles);
}

// Fails one engine call per round and checks the message, the surviving carrier and the handle
// count. Removing the old bitmap is covered by the test above, which gets its failure from a real
// missing item.
TEST_F(PostProcessTest, IconFailuresCloseBothNotes) {
  struct Case {
    NotesOp Op;
    uint32_t Call;  // counted from the calls before the post-processing
    std::vector<std::string> Lines;
    // Whether the text of the failing status follows the message; the failed carrier lookup logs
    // its message alone.
    bool StatusLine;
  };
  const NotesStatus failure = 0x0107;
  // The rows follow the order of the work. The first NoteOpen is the carrier and the second the
  // icon note, hence Call 1 and 2. A failed copy and a failed save share KVR5552E, so that message
  // does not tell which of them went wrong.
  const std::vector<Case> cases = {
      {NotesOp::DesignFindNote, 1, {"KVR5547E: Unable to locate the icon data carrier design note."}, false},
      {NotesOp::NoteOpen, 1, {"KVR5548E: Unable to open the icon data carrier design note."}, true},
      {NotesOp::NoteOpen, 2, {"KVR5549E: Unable to open the database icon note."}, true},
      {NotesOp::ItemInfo, 1, {"KVR5551E: Unable to get icon bitmap info from the carrier note."}, true},
      {NotesOp::ItemCopy, 1, {"KVR5552E: Unable to copy the icon bitmap item to the icon note."}, true},
      {NotesOp::NoteUpdate, 1, {"KVR5552E: Unable to copy the icon bitmap item to the icon note."}, true},
      {NotesOp::NoteDelete, 1, {"KVR5553E: Unable to delete the icon data carrier design note."}, true},
  };
  const size_t handles = Bed.RealEngine->OpenHandleCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(NotesOpName(c.Op)) + " " + std::to_string(c.Call));
    // The reference points into the vector, so the subtraction gives the row's index and the names
    // run from icon0.nsf to icon6.nsf. A new database is needed because each round leaves its
    // carrier behind.
    Bed.NewDatabase("icon" + std::to_string(&c - cases.data()) + ".nsf");
    AddCarrier();
    Bed.Notes->ClearFailures();
    // Call numbers count from the start of the bed, so the current count is added: after 12 opens,
    // Call 2 plants the failure on the 14th. The count is read after AddCarrier so that its calls
    // do not shift the target.
    Bed.Notes->FailCall(c.Op, Bed.Notes->Calls(c.Op) + c.Call, failure);
    Bed.Mark();
    DesignElement element = MakeElement("Icon", ElementType::DbIcon);
    EXPECT_EQ(Bed.Manager->PostProcessElement(0, &element, NoteClass::All, Bed.Db, 0), 0);
    std::vector<std::string> expected = c.Lines;
    if (c.StatusLine) expected.push_back(Bed.StatusLine(failure));
    EXPECT_EQ(Bed.Lines(), expected);
    EXPECT_NE(CarrierId(), 0u);
    // The sum is the same in each round, so it also fails if notes or databases from earlier
    // rounds pile up.
    EXPECT_EQ(Bed.RealEngine->OpenHandleCount(), handles + 1);  // the case's database alone
    Bed.Notes->ClearFailures();
  }
}

// With trigger 1, daily fills the second time only when both are empty, weekly and monthly fill an
// empty first time, and monthly by date fills an empty second one. For example, weekly with times
// 0 and 7 becomes 3110400000 and 7. Other triggers and intervals change nothing.
TEST_F(PostProcessTest, AgentScheduleGetsItsMissingTimes) {
  struct Case {
    const char* Label;
    uint16_t Trigger, Interval;
    uint32_t First, Second;
    uint32_t ExpectFirst, ExpectSecond;
    bool Saved;
  };
  const std::vector<Case> cases = {
      {"daily, both times empty", 1, 1, 0, 0, 0, 8640000, true},
      {"daily, first time given", 1, 1, 5, 0, 5, 0, false},
      {"weekly, first time empty", 1, 2, 0, 7, 3110400000u, 7, true},
      {"weekly, first time given", 1, 2, 9, 0, 9, 0, false},
      {"monthly, first empty, second kept", 1, 3, 0, 5, 3110400000u, 5, true},
      {"monthly by date, second empty", 1, 4, 9, 0, 9, 3, true},
      {"monthly, both given", 1, 4, 9, 9, 9, 9, false},
      {"other interval", 1, 5, 0, 0, 0, 0, false},
      {"not scheduled", 2, 1, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    NoteId agent = Bed.AddDesignNote(
        {NoteClass::Filter, c.Label, {{"$AssistInfo", ItemType::AssistantInfo, AssistInfo(c.Trigger, c.Interval, c.First, c.Second)}}});
    // The counters are read after the note is added, so the differences below belong to
    // FixAgentSchedule alone.
    const uint32_t updates = Bed.Notes->Calls(NotesOp::NoteUpdate);
    const uint32_t opens = Bed.Notes->Calls(NotesOp::NoteOpen);
    const uint32_t closes = Bed.Notes->Calls(NotesOp::NoteClose);
    Bed.Mark();
    Bed.Manager->FixAgentSchedule(agent, Bed.Db);
    EXPECT_EQ(Bed.Lines(), std::vector<std::string>{});
    // The note is saved only when a time was filled in, but it is opened and closed exactly once
    // either way.
    EXPECT_EQ(Bed.Notes->Calls(NotesOp::NoteUpdate) - updates, c.Saved ? 1u : 0u);
    EXPECT_EQ(Bed.Notes->Calls(NotesOp::NoteOpen) - opens, 1u);
    EXPECT_EQ(Bed.Notes->Calls(NotesOp::NoteClose) - closes, 1u);
    std::vector<unsigned char> info;
    ASSERT_TRUE(Bed.ItemValue(agent, "$AssistInfo", &info));
    // Must stop the test on a wrong size, since Word32 reads at fixed offsets without checking.
    ASSERT_EQ(info.size(), 102u);
    EXPECT_EQ(Word32(info, 10), c.ExpectFirst);
    EXPECT_EQ(Word32(info, 14), c.ExpectSecond);
  }
}

TEST_F(PostProcessTest, ShortAgentInformationIsLeftAlone) {
  // Trigger, interval and empty times equal those of the daily case that does get saved, and both
  // times still fit in 20 bytes (14 + 4 = 18). Only the length can be the reason for leaving the
  // item alone.
  const std::vector<unsigned char> shortInfo = AssistInfo(1, 1, 0, 0, 20);
  NoteId agent = Bed.AddDesignNote({NoteClass::Filter, "Short", {{"$AssistInfo", ItemType::AssistantInfo, shortInfo}}});
  const uint32_t updates = Bed.Notes->Calls(NotesOp::NoteUpdate);
  Bed.Manager->FixAgentSchedule(agent, Bed.Db);
  EXPECT_EQ(Bed.Lines(), std::vector<std::string>{});
  EXPECT_EQ(Bed.Notes->Calls(NotesOp::NoteUpdate), updates);
  std::vector<unsigned char> info;
  ASSERT_TRUE(Bed.ItemValue(agent, "$AssistInfo", &info));
  EXPECT_EQ(info, shortInfo);
}

// Covers a failed read, save and open. FixAgentSchedule returns nothing its callers here could
// test, so the log is the evidence.
TEST_F(PostProcessTest, AgentScheduleFailuresAreLoggedOnly) {
  NoteId bare = Bed.AddDesignNote({NoteClass::Filter, "Bare"});
  NoteHandle probe = 0;
  ASSERT_EQ(Bed.RealEngine->NoteOpen(Bed.Db, bare, 0, &probe), 0);
  BlockId item = {}, value = {};
  uint16_t type = 0;
  uint32_t length = 0;
  // Asks the engine itself for the status of a missing item, so the expected line does not depend
  // on a written-out code.
  const NotesStatus missing = Bed.RealEngine->ItemInfo(probe, "$AssistInfo", &item, &type, &value, &length);
  Bed.RealEngine->NoteClose(probe);
  ASSERT_NE(StatusCode(missing), 0);

  DesignElement element = MakeElement("Bare", ElementType::Agent);
  // The result is still 1: an agent whose schedule cannot be read counts as processed.
  EXPECT_EQ(Bed.Manager->PostProcessElement(bare, &element, NoteClass::Filter, Bed.Db, 0), 1);
  EXPECT_EQ(Bed.Lines(), (std::vector<std::string>{
                             "KVR5531E: Failed to read the $AssistInfo structure item from an agent note (Note ID: " +
                                 Hex(bare) + ").",
                             Bed.StatusLine(missing),
                         }));

  // Both times must be empty here. With a complete schedule nothing would be saved, and the
  // failure planted on NoteUpdate would never be reached.
  NoteId agent = Bed.AddDesignNote(
      {NoteClass::Filter, "Daily", {{"$AssistInfo", ItemType::AssistantInfo, AssistInfo(1, 1, 0, 0)}}});
  const NotesStatus failure = 0x0107;
  Bed.Notes->FailCall(NotesOp::NoteUpdate, Bed.Notes->Calls(NotesOp::NoteUpdate) + 1, failure);
  Bed.Mark();
  Bed.Manager->FixAgentSchedule(agent, Bed.Db);
  Bed.Notes->ClearFailures();
  Bed.Notes->FailCall(NotesOp::NoteOpen, Bed.Notes->Calls(NotesOp::NoteOpen) + 1, failure);
  Bed.Manager->FixAgentSchedule(agent, Bed.Db);
  Bed.Notes->ClearFailures();
  // One Mark covers both runs, so the lines come in the order of the runs: the failed save first,
  // then the failed open.
  EXPECT_EQ(Bed.Lines(), (std::vector<std::string>{
                             "KVR5532E: Failed to update a design note (Note ID: " + Hex(agent) +
                                 ") after post processing.",
                             Bed.StatusLine(failure),
                             "KVR5530E: Failed to open a design note (Note ID: " + Hex(agent) +
                                 ") for post processing.",
                             Bed.StatusLine(failure),
                         }));
}

TEST_F(PostProcessTest, SigningOpensViewsAgentsAndLibrariesPlainly) {
  Bed.Settings.LogLevel = LogLevel::Verbose;
  struct Case {
    int32_t Type;
    uint16_t Class;
    uint16_t OpenFlags;
  };
  // The flags follow the element type, not the note class: a view and a folder are both
  // NoteClass::View, yet the view opens with 0 and the folder with 4.
  const std::vector<Case> cases = {
      {ElementType::View, NoteClass::View, 0},     {ElementType::Agent, NoteClass::Filter, 0},
      {ElementType::Library, NoteClass::Filter, 0}, {ElementType::Form, NoteClass::Form, 4},
      {ElementType::Page, NoteClass::Form, 4},      {ElementType::SharedField, NoteClass::Field, 4},
      {ElementType::Folder, NoteClass::View, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    const std::string name = "Element" + std::to_string(c.Type);
    // Every note gets the item so that the agent's schedule step finds it and logs no error;
    // trigger 0 leaves it unchanged.
    NoteId id = Bed.AddDesignNote(
        {c.Class, name, {{"$AssistInfo", ItemType::AssistantInfo, AssistInfo(0, 0, 0, 0)}}});
    Bed.Notes->NoteOpens.clear();
    Bed.Mark();
    DesignElement element = MakeElement(name.c_str(), c.Type, ElementOptionSign);
    EXPECT_EQ(Bed.Manager->PostProcessElement(id, &element, c.Class, Bed.Db, 0), 1);
    ASSERT_FALSE(Bed.Notes->NoteOpens.empty());
    // The last open is the one for signing. An agent is opened earlier as well, for its schedule,
    // so the first entry would be the wrong one to check.
    EXPECT_EQ(Bed.Notes->NoteOpens.back().Id, id);
    EXPECT_EQ(Bed.Notes->NoteOpens.back().Flags, c.OpenFlags);
    EXPECT_EQ(Bed.Lines(), std::vector<std::string>{"KVR5640I: Design Element '" + name + "' (Note ID: " + Hex(id) +
                                                    ") has been signed by '" + Signer + "'."});
  }
}

TEST_F(PostProcessTest, UnsignedElementIsNotOpened) {
  NoteId form = Bed.AddDesignNote({NoteClass::Form, "Plain"});
  DesignElement element = MakeElement("Plain", ElementType::Form);
  Bed.Notes->NoteOpens.clear();
  EXPECT_EQ(Bed.Manager->PostProcessElement(form, &element, NoteClass::Form, Bed.Db, 0), 1);
  // With no signature requested and no icon or agent work to do, post-processing succeeds without
  // touching the note.
  EXPECT_TRUE(Bed.Notes->NoteOpens.empty());
  EXPECT_EQ(Bed.Lines(), std::vector<std::string>{});
}

TEST_F(PostProcessTest, SigningFailuresNameTheStep) {
  NoteId form = Bed.AddDesignNote({NoteClass::Form, "Signed"});
  const NotesStatus failure = 0x0107;
  struct Case {
    NotesOp Op;
    const char* Step;
  };
  // The steps in the order signing takes them. Even a failed close, which comes after the save,
  // makes the result 0.
  const std::vector<Case> cases = {{NotesOp::NoteOpen, "open"},
                                   {NotesOp::NoteSign, "sign"},
                                   {NotesOp::NoteUpdate, "save"},
                                   {NotesOp::NoteClose, "close"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Step);
    // Targets the next call of this operation. The same form serves all rounds, as its name and ID
    // are all the message needs.
    Bed.Notes->FailCall(c.Op, Bed.Notes->Calls(c.Op) + 1, failure);
    Bed.Mark();
    DesignElement element = MakeElement("Signed", ElementType::Form, ElementOptionSign);
    EXPECT_EQ(Bed.Manager->PostProcessElement(form, &element, NoteClass::Form, Bed.Db, 0), 0);
    Bed.Notes->ClearFailures();
    EXPECT_EQ(Bed.Lines(), (std::vector<std::string>{
                               "KVR5563E: Failed to '" + std::string(c.Step) + "' Design Element 'Signed' with NoteID " +
                                   Hex(form) + ".",
                               Bed.StatusLine(failure),
                           }));
  }
}

TEST_F(PostProcessTest, ElementWithoutNoteIdIsSearchedFor) {
  Bed.Settings.LogLevel = LogLevel::Trace;
  Bed.Settings.TraceFilter = 1;  // the search's own traces stay out
  NoteId form = Bed.AddDesignNote({NoteClass::Form, "Found"});
  // Opened after the form is added, so that the search can list it.
  CollectionHandle collection = Bed.OpenDesignCollection();
  Bed.Mark();
  DesignElement element = MakeElement("Found", ElementType::Form);
  EXPECT_EQ(Bed.Manager->PostProcessElement(0, &element, NoteClass::Form, Bed.Db, collection), 1);
  DesignElement missing = MakeElement("Missing", ElementType::Form);
  EXPECT_EQ(Bed.Manager->PostProcessElement(0, &missing, NoteClass::Form, Bed.Db, collection), 0);
  // Read from the collection, so the expected text does not depend on how many design notes the
  // bed starts with.
  const uint32_t documents = Bed.CollectionDocuments(collection);
  EXPECT_EQ(Bed.Lines(), (std::vector<std::string>{
                             "KVR5565T: Search for Design Element 'Found' found Note ID: " + Hex(form) + ".",
                             "KVR5611W: Design element 'Missing' was not found using design collection search of " +
                                 std::to_string(documents) + " docs.",
                             "KVR5561E: Unable to find newly imported Design Element 'Missing'.",
                         }));
  // The collection stays the caller's: both searches use the same handle, and the test closes it.
  Bed.RealEngine->CollectionClose(collection);
}

}  // namespace
