// A whole load takes at most WholeLoadLimit bytes: a source of that size
// loads, a longer one is refused as soon as it passes the limit, with its
// stream or transfer closed and no block left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/NotesApi.h"
#include "resource/KVResourceLoader.h"
#include "resource/ResourceReaders.h"
#include "tests/support/HttpTestServer.h"
#include "tests/unit/resource/ResourceTestEnvironment.h"

namespace {

using Lines = std::vector<std::string>;

// The size of what a whole load returns, or 0 when it returns nothing.
uint32_t LoadedSize(ResourceTestEnvironment& run, const std::string& source) {
  KVResourceLoader loader(run.Env());
  MemHandle block = loader.Load(source.c_str());
  if (block == 0) return 0;
  uint32_t size = run.Env()->Notes().MemSize(block);
  run.Env()->Notes().MemFree(block);
  return size;
}

std::string Refusal(const std::string& source) {
  return "KVR7080E: Resource source '" + source + "' is larger than 67108864 bytes, the most that is loaded whole.";
}

TEST(WholeLoadLimitTest, AFileOfTheLimitLoadsAndOneByteMoreIsRefused) {
  TestDirectory files;
  const std::string fits = "file://" + files.Write("fits.xml", std::string(WholeLoadLimit, 'x'));
  const std::string over = "file://" + files.Write("over.xml", std::string(WholeLoadLimit + 1, 'x'));
  ResourceTestEnvironment run(LogLevel::Normal);
  EXPECT_EQ(LoadedSize(run, fits), WholeLoadLimit);
  EXPECT_EQ(LoadedSize(run, over), 0u);
  EXPECT_EQ(run.Lines(), (Lines{Refusal(over)}));
  EXPECT_EQ(run.Fake.OpenBlockCount(), 0u);
}

TEST(WholeLoadLimitTest, ABodyThatGoesOnIsRefusedAtTheLimitAndItsTransferClosed) {
  HttpTestServer server;
  ASSERT_NE(0, server.Port());
  ClearProxyEnvironment();
  // Four times the limit, in pieces: the load stops reading at the limit.
  const std::string url = server.Url("/chunked/" + std::to_string(4ull * WholeLoadLimit) + "/65536");
  ResourceTestEnvironment run(LogLevel::Normal);
  EXPECT_EQ(LoadedSize(run, url), 0u);
  EXPECT_EQ(run.Lines(), (Lines{Refusal(url)}));
  EXPECT_EQ(run.Fake.OpenBlockCount(), 0u);
  EXPECT_EQ(run.Curl.OpenHandleCount(), 0u);
}

}  // namespace
