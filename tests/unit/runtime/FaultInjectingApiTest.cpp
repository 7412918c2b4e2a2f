// The fault-injecting wrappers that the other tests rely on.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/FakeNotesApi.h"
#include "tests/support/FakeSystemApi.h"
#include "tests/support/FaultInjectingHttpApi.h"
#include "tests/support/FaultInjectingNotesApi.h"
#include "tests/support/FaultInjectingSystemApi.h"

namespace {

TEST(FaultInjectingNotesApiTest, ChosenCallsFailAndEveryCallIsCounted) {
  FakeNotesApi fake;
  FaultInjectingNotesApi notes(&fake);
  // The arguments are the operation, the number of the first failing call counted from 1, the
  // status to return and how many calls in a row fail. Here calls 2 and 3 return 0x0106, while
  // calls 1, 4 and 5 go through to the fake.
  notes.FailCall(NotesOp::MemAlloc, 2, 0x0106, 2);
  MemHandle blocks[5] = {};
  NotesStatus statuses[5];
  for (int i = 0; i < 5; ++i) statuses[i] = notes.MemAlloc(MemTypeProgram, 8, &blocks[i]);
  EXPECT_EQ(statuses[0], 0);
  EXPECT_EQ(statuses[1], 0x0106);
  EXPECT_EQ(statuses[2], 0x0106);
  EXPECT_EQ(statuses[3], 0);
  EXPECT_EQ(statuses[4], 0);
  // Three blocks for five calls: a failing MemAlloc returns its status without reaching the fake,
  // so it leaves nothing to free.
  EXPECT_EQ(fake.OpenBlockCount(), 3u);
  EXPECT_EQ(notes.Calls(NotesOp::MemAlloc), 5u);
  // The map holds only operations that were called, so a whole-map comparison also proves that
  // nothing else was called through the wrapper.
  EXPECT_EQ(notes.CallCounts(), (std::map<std::string, uint32_t>{{"MemAlloc", 5}}));
}

TEST(FaultInjectingNotesApiTest, FailingForGoodAndByNameAndClearing) {
  FakeNotesApi fake;
  FaultInjectingNotesApi notes(&fake);
  // An unknown name is reported by the return value and sets up no failure, so callers that take
  // names from text must check it.
  EXPECT_FALSE(notes.FailCall("NoSuchOperation", 1, 1));
  // A count of 0 means that the failure lasts for good: read 1 succeeds, and reads 2 and 3 fail
  // until ClearFailures is called.
  EXPECT_TRUE(notes.FailCall("ReadSetting", 2, 1, 0));
  fake.Settings["Key"] = "Value";
  char value[16];
  EXPECT_TRUE(notes.ReadSetting("Key", value, sizeof value));
  EXPECT_FALSE(notes.ReadSetting("Key", value, sizeof value));
  EXPECT_FALSE(notes.ReadSetting("Key", value, sizeof value));
  notes.ClearFailures();
  EXPECT_TRUE(notes.ReadSetting("Key", value, sizeof value));
  NotesOp op;
  ASSERT_TRUE(ParseNotesOp("DXLDeleteImporter", &op));
  EXPECT_STREQ(NotesOpName(op), "DXLDeleteImporter");
}

// A void operation has no status to return, so its failure shows only as a missing effect: the
// first RuntimeTerminate leaves the fake started and the second one stops it.
TEST(FaultInjectingNotesApiTest, FailingVoidCallIsSkipped) {
  FakeNotesApi fake;
  FaultInjectingNotesApi notes(&fake);
  notes.RuntimeStart(0, nullptr);
  notes.FailCall(NotesOp::RuntimeTerminate, 1, 1);
  notes.RuntimeTerminate();
  EXPECT_TRUE(fake.Started);
  notes.RuntimeTerminate();
  EXPECT_FALSE(fake.Started);
}

// A fake whose library answers every function with success.
class LibraryNotes : public FakeNotesApi {
 public:
  class Library final : public NotesLibrary {
   public:
    // Both functions share this counter, so one successful call of each makes 2.
    int Calls = 0;
    NotesStatus NSFDbSetSpecialNoteID(DbHandle, uint16_t, NoteId) override { return ++Calls, 0; }
    NotesStatus NSFDbFileSummary(DbHandle, uint32_t, MemHandle*) override { return ++Calls, 0; }
  };
  Library Own;
  // The handle points at a member of the fake, so it stays valid only as long as the fake lives
  // and must not be deleted. LoadedLibraries goes up here and is expected back at 0 after the
  // unload.
  NotesStatus LibraryLoad(const char*, LibraryHandle* out) override {
    ++LoadedLibraries;
    *out = &Own;
    return 0;
  }
};

TEST(FaultInjectingNotesApiTest, TheLibraryFunctionsCountAndFailAsOperations) {
  LibraryNotes fake;
  FaultInjectingNotesApi notes(&fake);
  // The failure is set by name before any library is loaded, and it still applies to the function
  // looked up later.
  notes.FailCall("NSFDbFileSummary", 1, 0x0103);
  LibraryHandle library = nullptr;
  ASSERT_EQ(notes.LibraryLoad("/notes/nnotes.dll", &library), 0);
  ASSERT_NE(library, &fake.Own) << "the wrapper gives a library of its own";
  auto* loaded = static_cast<NotesLibrary*>(library);
  // Function hands out an untyped pointer, so the cast must match the real signature exactly. The
  // result is called like a plain C function, without a library object.
  auto summary = reinterpret_cast<FileSummaryFunction>(loaded->Function("NSFDbFileSummary"));
  auto setSlot = reinterpret_cast<SetSpecialNoteIdFunction>(loaded->Function("NSFDbSetSpecialNoteID"));
  ASSERT_NE(summary, nullptr);
  ASSERT_NE(setSlot, nullptr);
  MemHandle buffer = 0;
  EXPECT_EQ(summary(1, 0, &buffer), 0x0103);
  EXPECT_EQ(fake.Own.Calls, 0) << "a failing call does not reach the wrapped library";
  EXPECT_EQ(summary(1, 0, &buffer), 0);
  EXPECT_EQ(setSlot(1, 8, 4), 0);
  EXPECT_EQ(fake.Own.Calls, 2);
  // The wrapper's own handle goes in, not the address of the fake's library. The wrapper has to
  // pass the unload on, or LoadedLibraries would stay at 1.
  notes.LibraryUnload(library);
  EXPECT_EQ(fake.LoadedLibraries, 0);
  // Failed calls count too: NSFDbFileSummary shows 2 although only its second call reached the
  // library.
  EXPECT_EQ(notes.CallCounts(), (std::map<std::string, uint32_t>{{"LibraryLoad", 1},
                                                                  {"LibraryUnload", 1},
                                                                  {"NSFDbFileSummary", 2},
                                                                  {"NSFDbSetSpecialNoteID", 1}}));
}

TEST(FaultInjectingSystemApiTest, FailingCallSetsTheCodeAsLastError) {
  FakeSystemApi fake;
  FaultInjectingSystemApi system(&fake);
  system.FailCall(SystemOp::FindFunction, 1, 127);
  // Only the address of this variable matters, as a recognisable result of the lookup; it is never
  // called.
  int target = 0;
  fake.Functions["f"] = &target;
  EXPECT_EQ(system.FindFunction(&fake, "f"), nullptr);
  EXPECT_EQ(system.LastError(), 127u);
  EXPECT_EQ(system.FindFunction(&fake, "f"), &target);
}

// An HTTP client without a network: its calls succeed at once and the body is empty. Open, Connect
// and OpenRequest give the distinct handles 1, 2 and 3, so a nonzero result shows which of them
// answered.
class NoHttp : public HttpApi {
 public:
  HttpHandle Open(const char*, uint32_t) override { return 1; }
  bool CrackUrl(const char*, UrlPart, char*, size_t) override { return true; }
  HttpHandle Connect(HttpHandle, const char*, uint16_t) override { return 2; }
  HttpHandle OpenRequest(HttpHandle, const char*, const char*, uint32_t) override { return 3; }
  bool AddRequestHeaders(HttpHandle, const char*, uint32_t) override { return true; }
  bool SendRequest(HttpHandle) override { return true; }
  bool ReceiveResponse(HttpHandle) override { return true; }
  bool QueryStatusCode(HttpHandle, uint32_t* code) override {
    *code = 200;
    return true;
  }
  bool QueryDataAvailable(HttpHandle, uint32_t* available) override {
    *available = 0;
    return true;
  }
  bool ReadData(HttpHandle, void*, uint32_t, uint32_t* read) override {
    *read = 0;
    return true;
  }
  void CloseHandle(HttpHandle) override {}
  bool ExpectRequests(const char* const*, size_t count, const FetchAheadLimits&) override {
    Expected = count;
    return true;
  }
  // The count from the latest ExpectRequests that reached this client; it shows what the wrapper
  // passed on.
  size_t Expected = 0;
};

TEST(FaultInjectingHttpApiTest, FailingCallSetsTheCodeThroughTheSystemApi) {
  NoHttp inner;
  FakeSystemApi system;
  // The HTTP wrapper also takes the system API because HTTP errors are read through LastError, so
  // the injected code has to be stored there.
  FaultInjectingHttpApi http(&inner, &system);
  http.FailCall(HttpOp::SendRequest, 1, 12029);
  http.FailCall("Connect", 2, 12007);
  EXPECT_EQ(http.Connect(1, "host", 80), 2u);
  // A failing call that returns a handle gives 0, and one that returns a bool gives false; the
  // reason is in LastError in both cases.
  EXPECT_EQ(http.Connect(1, "host", 80), 0u);
  // This must be checked before SendRequest, whose own failure replaces 12007 with 12029.
  EXPECT_EQ(system.LastError(), 12007u);
  EXPECT_FALSE(http.SendRequest(3));
  EXPECT_EQ(system.LastError(), 12029u);
  EXPECT_TRUE(http.SendRequest(3));
  EXPECT_EQ(http.Calls(HttpOp::Connect), 2u);
}

TEST(FaultInjectingHttpApiTest, AFailedExpectationLeavesTheClientWithNoList) {
  NoHttp inner;
  FakeSystemApi system;
  FaultInjectingHttpApi http(&inner, &system);
  const char* urls[] = {"http://host/a.dxl", "http://host/b.dxl"};
  ASSERT_TRUE(http.ExpectRequests(urls, 2, FetchAheadLimits{}));
  EXPECT_EQ(inner.Expected, 2u);
  // Call numbers run from the creation of the wrapper, not from FailCall. One ExpectRequests has
  // already been made, so number 2 is the very next call.
  http.FailCall(HttpOp::ExpectRequests, 2, 8);
  EXPECT_FALSE(http.ExpectRequests(urls, 2, FetchAheadLimits{}));
  EXPECT_EQ(system.LastError(), 8u);
  // Unlike the other failures, this one does reach the wrapped client, with an empty list:
  // Expected drops from 2 to 0. Without that the client would keep working from the earlier list
  // after its caller was told of a failure.
  EXPECT_EQ(inner.Expected, 0u);
  EXPECT_EQ(http.Calls(HttpOp::ExpectRequests), 2u);
}

}  // namespace
