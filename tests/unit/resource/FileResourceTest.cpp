#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/NotesApi.h"
#include "resource/KVResource.h"
#include "resource/KVResourceLoader.h"
#include "tests/unit/resource/ResourceTestEnvironment.h"

namespace {

using Lines = std::vector<std::string>;

// Copies the block while it is locked, since the pointer is not to be used after the unlock. The
// length is the block's own size, not a terminator, so a block left larger than its content would
// fail the comparison. The block must be a valid handle.
std::string BlockText(ExecEnvironment* env, MemHandle block) {
  NotesApi& notes = env->Notes();
  std::string text(static_cast<const char*>(notes.MemLock(block)), notes.MemSize(block));
  notes.MemUnlock(block);
  return text;
}

class FileResourceTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(0u, Run.Fake.OpenBlockCount()); }

  ResourceTestEnvironment Run;
  TestDirectory Files;
};

TEST_F(FileResourceTest, ATenByteFileLoadsWholeInOneRead) {
  std::string path = Files.Write("ten.dxl", "0123456789");
  std::string source = "file://" + path;
  MemHandle block = 0;
  {
    // The inner scope destroys the loader before the log is compared, so its KVR7002T line is part
    // of the expected list. The block outlives the loader and is freed by the test.
    KVResourceLoader loader(Run.Env());
    block = loader.Load(source.c_str());
  }
  ASSERT_NE(0u, block);
  EXPECT_EQ("0123456789", BlockText(Run.Env(), block));
  Run.Env()->Notes().MemFree(block);
  EXPECT_EQ((Lines{
                "KVR7001T: A new KVResourceLoader instance has been created @ADDR. (20)",
                "KVR7004I: Loading resource source '" + source + "' of type 2.",
                "KVR7091T: A new KVResource instance has been created @ADDR. (20)",
                "KVR7039T: Returning 10 bytes to the buffer from response data. (20)",
                "KVR7037T: End of content stream has been processed normally. (20)",
                "KVR7009I: Resource source '" + source + "' has been loaded, Length = 10 bytes.",
                "KVR7092T: A KVResource instance @ADDR has been destroyed. (20)",
                "KVR7002T: A KVResourceLoader instance @ADDR has been destroyed. (20)",
            }),
            Run.Lines());
}

TEST_F(FileResourceTest, AGreatFileIsReadInOnePieceAndKeepsEveryByte) {
  std::string content = Pattern(200000);
  std::string path = Files.Write("great.dxl", content);
  KVResourceLoader loader(Run.Env());
  MemHandle block = loader.Load(("file://" + path).c_str());
  ASSERT_NE(0u, block);
  // Compared inside EXPECT_TRUE so that a mismatch does not print both 200000 byte texts.
  EXPECT_TRUE(content == BlockText(Run.Env(), block));
  Run.Env()->Notes().MemFree(block);
  // A block of the file's length and a page more, then its final size: no growth.
  EXPECT_EQ(1u, Run.Notes.Calls(NotesOp::MemAlloc));
  // This single call is the resize to the final length; a second one would mean the block had to
  // grow while reading.
  EXPECT_EQ(1u, Run.Notes.Calls(NotesOp::MemRealloc));
  const Lines lines = Run.Lines();
  EXPECT_EQ(1, std::count(lines.begin(), lines.end(),
                          "KVR7039T: Returning 200000 bytes to the buffer from response data. (20)"));
}

TEST_F(FileResourceTest, AFileThatFillsTheLastRequestEndsWithKVR7050E) {
  std::string path = Files.Write("exact.dxl", "0123456789");
  KVResourceLoader loader(Run.Env());
  PreparedResource resource = loader.LoadOnDemand(("file://" + path).c_str());
  ASSERT_NE(nullptr, resource);
  unsigned char buffer[5];
  EXPECT_EQ(5u, OnDemandRead(buffer, 5, resource.get()));
  EXPECT_EQ(5u, OnDemandRead(buffer, 5, resource.get()));
  // Ten bytes in reads of five: the second read stops exactly at the end without noticing it. Only
  // this third one gets 0 bytes, and it is logged as KVR7050E, not as the normal end of the
  // stream.
  EXPECT_EQ(0u, OnDemandRead(buffer, 5, resource.get()));
  // The failed read has already closed the stream, before the resource is disposed of.
  EXPECT_EQ(nullptr, resource->FileStream);
  // Disposing writes the last two lines, so it has to come before the comparison. The loader is
  // still alive, hence no KVR7002T line.
  resource.reset();
  EXPECT_EQ((Lines{
                "KVR7001T: A new KVResourceLoader instance has been created @ADDR. (20)",
                "KVR7004I: Loading resource source 'file://" + path + "' of type 2.",
                "KVR7091T: A new KVResource instance has been created @ADDR. (20)",
                "KVR7054I: Resource source 'file://" + path + "' has been prepared for loading On Demand.",
                "KVR7039T: Returning 5 bytes to the buffer from response data. (20)",
                "KVR7039T: Returning 5 bytes to the buffer from response data. (20)",
                "KVR7050E: Error encountered reading '" + path + "' - Success (RQ: 5 - Ret: 0).",
                "KVR7092T: A KVResource instance @ADDR has been destroyed. (20)",
                "KVR7058T: A resource @ADDR has been disposed of. (20)",
            }),
            Run.Lines());
}

TEST_F(FileResourceTest, AnEmptyOrMissingFileLoadsNothing) {
  std::string empty = Files.Write("empty.dxl", "");
  std::string missing = empty + ".missing";
  ResourceTestEnvironment quiet(LogLevel::Normal);
  {
    KVResourceLoader loader(quiet.Env());
    EXPECT_EQ(0u, loader.Load(("file://" + empty).c_str()));
    EXPECT_EQ(0u, loader.Load(("file://" + missing).c_str()));
  }
  // The empty file opens, and its first read of 49152 bytes gets 0. The missing file already fails
  // at the open and so gives another message.
  EXPECT_EQ((Lines{
                "KVR7050E: Error encountered reading '" + empty + "' - Success (RQ: 49152 - Ret: 0).",
                "KVR7010E: Unable to open file '" + missing + "' because: No such file or directory.",
            }),
            quiet.Lines());
  // TearDown looks only at the fixture's own environment, so this one is checked here.
  EXPECT_EQ(0u, quiet.Fake.OpenBlockCount());
}

TEST_F(FileResourceTest, AFailedFinalResizeLosesTheContent) {
  std::string path = Files.Write("great.dxl", Pattern(100000));
  ResourceTestEnvironment quiet(LogLevel::Normal);
  // Makes the first MemRealloc fail with status 0x0107. For a file read in one piece that call is
  // the final resize, so the whole content has been read by then and Load still returns 0.
  quiet.Notes.FailCall(NotesOp::MemRealloc, 1, 0x0107);
  {
    KVResourceLoader loader(quiet.Env());
    EXPECT_EQ(0u, loader.Load(("file://" + path).c_str()));
  }
  EXPECT_EQ((Lines{
                "KVR0113E: Failed to reallocate a 100000 byte memory buffer.",
                quiet.StatusLine(0x0107),
            }),
            quiet.Lines());
  // The block that could not be resized has been freed, not leaked.
  EXPECT_EQ(0u, quiet.Fake.OpenBlockCount());
}

TEST_F(FileResourceTest, AFailedFirstBlockIsReported) {
  std::string path = Files.Write("ten.dxl", "0123456789");
  ResourceTestEnvironment quiet(LogLevel::Normal);
  quiet.Notes.FailCall(NotesOp::MemAlloc, 1, 0x0107);
  {
    KVResourceLoader loader(quiet.Env());
    EXPECT_EQ(0u, loader.Load(("file://" + path).c_str()));
  }
  // The first block asked for is 49152 bytes although the file holds only ten. The memory layer
  // reports the failure first, then the loader adds the name of the source.
  EXPECT_EQ((Lines{
                "KVR0112E: Failed to allocate a 49152 byte memory buffer.",
                quiet.StatusLine(0x0107),
                "KVR7008E: Unable to allocate 49152 bytes of memory for resource source 'file://" + path + "'.",
            }),
            quiet.Lines());
}

TEST_F(FileResourceTest, DisposingOfAFileStoppedEarlyClosesIt) {
  std::string path = Files.Write("long.dxl", Pattern(10000));
  KVResourceLoader loader(Run.Env());
  // The process has other files open as well, so only the difference from this count means
  // anything.
  int before = OpenFileCount();
  PreparedResource resource = loader.LoadOnDemand(("file://" + path).c_str());
  unsigned char buffer[100];
  // Only 100 of the 10000 bytes are read, so the stream has not met its end and stays open until
  // the reset.
  EXPECT_EQ(100u, OnDemandRead(buffer, sizeof buffer, resource.get()));
  EXPECT_EQ(before + 1, OpenFileCount());
  resource.reset();
  EXPECT_EQ(before, OpenFileCount());
}

TEST_F(FileResourceTest, DisposingOfNoneDoesNothing) {
  KVResourceLoader loader(Run.Env());
  loader.Dispose(nullptr);
  // The creation line is the only one: disposing of null logs nothing, and the loader has not been
  // destroyed yet.
  EXPECT_EQ((Lines{"KVR7001T: A new KVResourceLoader instance has been created @ADDR. (20)"}), Run.Lines());
}

}  // namespace
