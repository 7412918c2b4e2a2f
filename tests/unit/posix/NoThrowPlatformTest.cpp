// No exception crosses the platform's interfaces: an operation that runs
// out of memory, or meets an unexpected failure, fails as its interface
// reports failures.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>
#include <stdexcept>

#include "engine/Engine.h"
#include "platform/LineSink.h"
#include "platform/posix/CurlHttpApi.h"
#include "platform/posix/NoThrowPlatform.h"
#include "platform/posix/PosixSystemApi.h"
#include "tests/support/FakeNotesApi.h"

namespace {

// Where the HTTP client reports its failures.
PosixSystemApi TestSystem;

// The real engine under an address-space limit of 400 MB, in a child
// process: a block of 1 GiB cannot be had, and the call says so.
TEST(NoThrowPlatformTest, TheEngineOutOfMemoryFailsTheCallWithAStatus) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#endif
  // The limit is set in the child alone, so the test process keeps its own address space.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{400ul << 20, 400ul << 20};
    // Exit code 2 tells a limit that could not be set from a failed check, which gives 1. _exit
    // leaves out the exit handlers and buffered output the child has copied from its parent.
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    Engine engine;
    NoThrowNotesApi notes(engine);
    MemHandle block = 0;
    NotesStatus grown = 1;
    // Asks for 1073741823 bytes, far over the limit of 419430400, so growing the block must fail.
    if (notes.MemAlloc(MemTypeProgram, 1024, &block) == 0) grown = notes.MemRealloc(block, (1u << 30) - 1);
    MemHandle great = 0;
    NotesStatus made = notes.MemAlloc(MemTypeProgram, (1u << 30) - 1, &great);
    char text[200] = "";
    notes.ErrorText(grown, text, sizeof text);
    // Both failures must give the same status, and a failed grow must leave the block as it was:
    // still 1024 bytes and still free to release.
    bool ok = StatusCode(grown) == Err::OutOfMemory && StatusCode(made) == Err::OutOfMemory &&
              std::string(text) == "Not enough memory is available to complete the operation" &&
              notes.MemSize(block) == 1024 && notes.MemFree(block) == 0;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // An exception that escaped would end the child by a signal, not by an exit code.
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended on signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Implementations that throw from every kind of call the interfaces have.
class ThrowingNotes : public FakeNotesApi {
 public:
  // Out of memory and other exceptions are told apart by the status, so both kinds are thrown.
  NotesStatus NoteOpen(DbHandle, NoteId, uint16_t, NoteHandle*) override { throw std::bad_alloc(); }
  NotesStatus NoteUpdate(NoteHandle, uint16_t) override { throw std::runtime_error("unexpected"); }
  // This call and MemSize have no status to return, so their failure must show in the result
  // itself.
  void* BlockLock(BlockId) override { throw std::length_error("vector"); }
  uint32_t MemSize(MemHandle) override { throw std::bad_alloc(); }
  void MemUnlock(MemHandle) override { throw std::bad_alloc(); }
};

class ThrowingHttp : public CurlHttpApi {
 public:
  ThrowingHttp() : CurlHttpApi(TestSystem) {}
  bool SendRequest(HttpHandle) override { throw std::bad_alloc(); }
  // Not a std::exception, so only a handler for everything can stop it.
  bool ReceiveResponse(HttpHandle) override { throw 7; }
  HttpHandle Open(const char*, uint32_t) override { throw std::bad_alloc(); }
};

class ThrowingSystem : public PosixSystemApi {
 public:
  int64_t MonotonicMilliseconds() override { throw std::bad_alloc(); }
  const void* LockResource(ResourceHandle) override { throw std::bad_alloc(); }
};

TEST(NoThrowPlatformTest, EveryKindOfCallFailsInItsInterfacesWay) {
  ThrowingNotes notesInner;
  ThrowingHttp httpInner;
  ThrowingSystem systemInner;
  DroppedLines lines;
  NoThrowPlatform guarded(Platform{&notesInner, &httpInner, &systemInner, &lines});
  Platform platform = guarded.Interfaces();
  // The lines are not wrapped: they go where the program's would.
  EXPECT_EQ(platform.Lines, &lines);

  NoteHandle note = 0;
  EXPECT_EQ(platform.Notes->NoteOpen(1, 4, 0, &note), Err::OutOfMemory);
  EXPECT_EQ(platform.Notes->NoteUpdate(1, 0), Err::UnexpectedFailure);
  EXPECT_EQ(platform.Notes->BlockLock(BlockId{1, 1}), nullptr);
  EXPECT_EQ(platform.Notes->MemSize(1), 0u);
  platform.Notes->MemUnlock(1);

  TestSystem.SetLastError(0);
  EXPECT_FALSE(platform.Http->SendRequest(1));
  EXPECT_EQ(platform.System->LastError(), HttpError::OutOfMemory);
  EXPECT_FALSE(platform.Http->ReceiveResponse(1));
  EXPECT_EQ(platform.System->LastError(), HttpError::InvalidParameter);
  EXPECT_EQ(platform.Http->Open("agent", 0), 0u);

  EXPECT_EQ(platform.System->MonotonicMilliseconds(), 0);
  EXPECT_EQ(platform.System->LockResource(1), nullptr);
}

}  // namespace
