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
  auto* bytes = static_cast<char*>(Notes->MemLock(block));
  EXPECT_EQ(memcmp(bytes, "0123456789abcdef", 16), 0);
  Notes->MemUnlock(block);
  ASSERT_EQ(Notes->MemRealloc(block, 4), 0);
  EXPECT_EQ(Notes->MemSize(block), 4u);
  EXPECT_EQ(Notes->MemFree(block), 0);
  EXPECT_EQ(Notes->MemLock(block), nullptr);
  EXPECT_EQ(StatusCode(Notes->MemFree(block)), EngineErr::InvalidHandle);
  ExpectNothingOpen();
}

TEST_F(MemoryTest, AnEmptyBlockLocksAndAHugeOneIsRefused) {
  MemHandle block = 0;
  ASSERT_EQ(Notes->MemAlloc(MemTypeProgram, 0, &block), 0);
  EXPECT_NE(Notes->MemLock(block), nullptr);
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
  EXPECT_EQ(Notes->OpenHandleCount(), 3u);
  EXPECT_EQ(Notes->OpenTransactionCount(), 1u);
  Notes->RuntimeTerminate();
  ExpectNothingOpen();
}

TEST_F(MemoryTest, EveryEngineCodeHasAText) {
  const NotesStatus codes[] = {Err::ObjectNotFound,         Err::FileExists,          Err::NoteMissing,
                               Err::NeedsFixup,             Err::NotFound,            Err::AclEntryExists,
                               Err::FixupInProgress,        EngineErr::PathRefused,   EngineErr::InvalidHandle,
                               EngineErr::ServerUnreachable, EngineErr::ItemMissing,  EngineErr::TransactionOpen};
  for (NotesStatus code : codes) {
    char text[256];
    EXPECT_GT(Notes->ErrorText(static_cast<NotesStatus>(code | StatusRemoteBit), text, sizeof text), 0u) << code;
  }
  char text[256] = "x";
  EXPECT_EQ(Notes->ErrorText(0x3FFE, text, sizeof text), 0u);
  EXPECT_STREQ(text, "");
}

}  // namespace
