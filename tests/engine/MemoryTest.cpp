/*
 * Checks the engine's memory blocks: that they keep their bytes and read as zero where they grow,
 * and that impossible sizes and wrong handles are refused. A block is reached only through its
 * handle; each test locks it for an address, unlocks it before resizing and locks it again
 * afterwards. The counts of open handles, blocks and transactions show at the end whether
 * something was left behind. A last test covers the texts of the status codes.
 */
#include <cstring>

#include "engine/EngineErrors.h"
#include "tests/support/EngineTestBed.h"

namespace {

class MemoryTest : public EngineTestBed {};

TEST_F(MemoryTest, AResizedBlockKeepsItsHandleAndItsBytes) {
  MemHandle block = 0;
  ASSERT_EQ(Notes->MemAlloc(MemTypeProgram, 16, &block), 0);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(Notes->OpenBlockCount(), 1u);
  memcpy(Notes->MemLock(block), "0123456789abcdef", 16);
  Notes->MemUnlock(block);
  ASSERT_EQ(Notes->MemRealloc(block, 4096), 0);
  EXPECT_EQ(Notes->MemSize(block), 4096u);
  // The address is taken afresh because a resize may move the block; only the handle stays the
  // same.
  auto* bytes = static_cast<char*>(Notes->MemLock(block));
  EXPECT_EQ(memcmp(bytes, "0123456789abcdef", 16), 0);
  Notes->MemUnlock(block);
  ASSERT_EQ(Notes->MemRealloc(block, 4), 0);
  EXPECT_EQ(Notes->MemSize(block), 4u);
  EXPECT_EQ(Notes->MemFree(block), 0);
  // A freed handle is dead for good: locking it gives null, and freeing it again is an error
  // instead of touching another block.
  EXPECT_EQ(Notes->MemLock(block), nullptr);
  EXPECT_EQ(StatusCode(Notes->MemFree(block)), EngineErr::InvalidHandle);
  ExpectNothingOpen();
}

// Blocks of 1 MiB and more are allocated and moved through storage populated
// in bulk: from a small block up, across that size and back, each keeps its
// bytes and reads as zero where it grew.
TEST_F(MemoryTest, ALargeBlockIsZeroedAndKeepsItsBytesAsItGrows) {
  constexpr uint32_t MiB = 1u << 20;
  // Tells whether every byte from the given offset to the block's end is zero. It counts instead
  // of checking each byte with EXPECT, so a bad block gives one failure and not millions.
  auto zeroFrom = [this](MemHandle block, uint32_t from) {
    const auto* bytes = static_cast<const unsigned char*>(Notes->MemLock(block));
    const uint32_t size = Notes->MemSize(block);
    uint32_t nonZero = 0;
    for (uint32_t i = from; i < size; ++i) nonZero += bytes[i] != 0;
    Notes->MemUnlock(block);
    return nonZero == 0;
  };
  MemHandle fresh = 0;
  ASSERT_EQ(Notes->MemAlloc(MemTypeProgram, 3 * MiB + 5, &fresh), 0);
  EXPECT_EQ(Notes->MemSize(fresh), 3 * MiB + 5);
  EXPECT_TRUE(zeroFrom(fresh, 0));
  EXPECT_EQ(Notes->MemFree(fresh), 0);

  MemHandle block = 0;
  ASSERT_EQ(Notes->MemAlloc(MemTypeProgram, 4096, &block), 0);
  std::memset(Notes->MemLock(block), 'a', 4096);
  Notes->MemUnlock(block);
  // One byte below the bound, exactly on it, past it with a size that is no round number, and well
  // above. The first step still grows from a small block of 4096 bytes.
  const uint32_t sizes[] = {MiB - 1, MiB, 2 * MiB + 3, 5 * MiB};
  // The number of leading bytes that hold 'a'. After a resize the bytes below it must be kept and
  // those from it on must be zero.
  uint32_t written = 4096;
  for (uint32_t size : sizes) {
    ASSERT_EQ(Notes->MemRealloc(block, size), 0) << size;
    ASSERT_EQ(Notes->MemSize(block), size);
    auto* bytes = static_cast<unsigned char*>(Notes->MemLock(block));
    EXPECT_EQ(bytes[0], 'a') << size;
    EXPECT_EQ(bytes[written - 1], 'a') << size;
    Notes->MemUnlock(block);
    EXPECT_TRUE(zeroFrom(block, written)) << size;
    // Filling the whole block puts an 'a' in its last byte, so the next step can check the old end
    // and the first new byte on either side of it.
    std::memset(Notes->MemLock(block), 'a', size);
    Notes->MemUnlock(block);
    written = size;
  }
  // Shrunk and grown again within its storage, the regrown bytes are zero.
  ASSERT_EQ(Notes->MemRealloc(block, MiB), 0);
  ASSERT_EQ(Notes->MemRealloc(block, 4 * MiB), 0);
  EXPECT_EQ(static_cast<unsigned char*>(Notes->MemLock(block))[MiB - 1], 'a');
  Notes->MemUnlock(block);
  EXPECT_TRUE(zeroFrom(block, MiB));
  EXPECT_EQ(Notes->MemFree(block), 0);
  ExpectNothingOpen();
}

TEST_F(MemoryTest, AnEmptyBlockLocksAndAHugeOneIsRefused) {
  MemHandle block = 0;
  ASSERT_EQ(Notes->MemAlloc(MemTypeProgram, 0, &block), 0);
  // Null means a bad handle, so an empty block must still give an address.
  EXPECT_NE(Notes->MemLock(block), nullptr);
  // A refused resize leaves the block as it was, still of size 0 and still to be freed by the
  // caller.
  EXPECT_EQ(StatusCode(Notes->MemRealloc(block, 0xFFFFFFFF)), EngineErr::NoMemory);
  EXPECT_EQ(Notes->MemSize(block), 0u);
  EXPECT_EQ(Notes->MemFree(block), 0);
  MemHandle huge = 0;
  EXPECT_EQ(StatusCode(Notes->MemAlloc(MemTypeProgram, 0xFFFFFFFF, &huge)), EngineErr::NoMemory);
  ExpectNothingOpen();
}

TEST_F(MemoryTest, AHandleOfAnotherKindIsNotABlock) {
  DbHandle db = CreateAndOpen("kinds.nsf");
  EXPECT_EQ(Notes->MemLock(db), nullptr);
  EXPECT_EQ(StatusCode(Notes->MemFree(db)), EngineErr::InvalidHandle);
  // The database's handle is counted among the open handles but not among the blocks, and the
  // refused MemFree has not closed it.
  EXPECT_EQ(Notes->OpenHandleCount(), 1u);
  EXPECT_EQ(Notes->OpenBlockCount(), 0u);
  EXPECT_EQ(Notes->DbClose(db), 0);
}

TEST_F(MemoryTest, TerminateReclaimsWhatIsStillOpen) {
  MemHandle block = 0;
  ASSERT_EQ(Notes->MemAlloc(MemTypeProgram, 8, &block), 0);
  DbHandle db = CreateAndOpen("left.nsf");
  NoteHandle note = 0;
  ASSERT_EQ(Notes->NoteCreate(db, &note), 0);
  ASSERT_EQ(Notes->TransactionBegin(db), 0);
  // The block, the database and the note make three; the transaction has a count of its own.
  EXPECT_EQ(Notes->OpenHandleCount(), 3u);
  EXPECT_EQ(Notes->OpenTransactionCount(), 1u);
  // The engine object outlives this call, so TearDown terminates it a second time.
  Notes->RuntimeTerminate();
  ExpectNothingOpen();
}

TEST_F(MemoryTest, EveryEngineCodeHasAText) {
  const NotesStatus codes[] = {Err::ObjectNotFound,         Err::FileExists,          Err::NoteMissing,
                               Err::NeedsFixup,             Err::NotFound,            Err::AclEntryExists,
                               Err::FixupInProgress,        EngineErr::PathRefused,   EngineErr::InvalidHandle,
                               EngineErr::ServerUnreachable, EngineErr::ItemMissing,  EngineErr::TransactionOpen};
  for (NotesStatus code : codes) {
    // The remote bit is set on each code, so the lookup has to ignore it to find the text.
    char text[256];
    EXPECT_GT(Notes->ErrorText(static_cast<NotesStatus>(code | StatusRemoteBit), text, sizeof text), 0u) << code;
  }
  // The buffer starts with "x" to show that an unknown code empties it and does not leave the old
  // text standing.
  char text[256] = "x";
  EXPECT_EQ(Notes->ErrorText(0x3FFE, text, sizeof text), 0u);
  EXPECT_STREQ(text, "");
}

}  // namespace
