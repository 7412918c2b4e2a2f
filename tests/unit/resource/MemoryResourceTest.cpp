// The application resources of this program come from its resources/
// folder: #101 holds 10 bytes, #102 9 bytes, #103 none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/NotesApi.h"
#include "resource/KVResource.h"
#include "resource/KVResourceLoader.h"
#include "tests/unit/resource/ResourceTestEnvironment.h"

namespace {

using Lines = std::vector<std::string>;

class MemoryResourceTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(0u, Run.Fake.OpenBlockCount()); }
  ResourceTestEnvironment Run{LogLevel::Verbose};
};

TEST_F(MemoryResourceTest, AnApplicationResourceLoadsWholeWithAZeroByte) {
  KVResourceLoader loader(Run.Env());
  MemHandle block = loader.Load("#101");
  ASSERT_NE(0u, block);
  NotesApi& notes = Run.Env()->Notes();
  ASSERT_EQ(11u, notes.MemSize(block));
  EXPECT_EQ(std::string("ten bytes!\0", 11), std::string(static_cast<const char*>(notes.MemLock(block)), 11));
  notes.MemUnlock(block);
  notes.MemFree(block);
  EXPECT_EQ((Lines{
                "KVR7004I: Loading resource source '#101' of type 1.",
                "KVR7009I: Resource source '#101' has been loaded, Length = 10 bytes.",
            }),
            Run.Lines());
}

TEST_F(MemoryResourceTest, OnDemandTheBlockIsServedInTheCallersPieces) {
  KVResourceLoader loader(Run.Env());
  PreparedResource nine = loader.LoadOnDemand("#102");  // a block of 10 bytes
  ASSERT_NE(nullptr, nine);
  EXPECT_EQ(ResourceFlag::Memory | ResourceFlag::OwnsData, nine->Flags);
  unsigned char buffer[4];
  std::vector<uint32_t> counts;
  std::string served;
  for (int call = 0; call < 4; ++call) {
    uint32_t count = OnDemandRead(buffer, sizeof buffer, nine.get());
    counts.push_back(count);
    served.append(reinterpret_cast<char*>(buffer), count);
  }
  nine.reset();
  EXPECT_EQ((Lines{
                "KVR7004I: Loading resource source '#102' of type 1.",
                "KVR7009I: Resource source '#102' has been loaded, Length = 9 bytes.",
                "KVR7056I: Memory Resource @ADDR has been prepared for loading On Demand.",
            }),
            Run.Lines());
  EXPECT_EQ((std::vector<uint32_t>{4, 4, 2, 0}), counts);
  EXPECT_EQ(std::string("nine byte\0", 10), served);
}

TEST_F(MemoryResourceTest, MissingAndEmptyResourcesGiveNothing) {
  {
    KVResourceLoader loader(Run.Env());
    EXPECT_EQ(0u, loader.Load("#999"));
    EXPECT_EQ(nullptr, loader.LoadOnDemand("#999"));
    EXPECT_EQ(0u, loader.Load("#103"));
  }
  const std::string notFound =
      "KVR0022E: Platform API Error: 0x0716 - The specified resource name cannot be found in the program.\r";
  EXPECT_EQ((Lines{
                "KVR7004I: Loading resource source '#999' of type 1.",
                "KVR7005E: Application resource source '#999' could not be located.",
                notFound,
                ".",
                "KVR7004I: Loading resource source '#999' of type 1.",
                "KVR7005E: Application resource source '#999' could not be located.",
                notFound,
                ".",
                "KVR7055E: Unable to create an On Demand request for an empty memory handle.",
                "KVR7004I: Loading resource source '#103' of type 1.",
                "KVR7007E: Application resource source '#103' was loaded with zero size.",
            }),
            Run.Lines());
}

TEST_F(MemoryResourceTest, AFailedAllocationIsReported) {
  Run.Notes.FailCall(NotesOp::MemAlloc, 1, 0x0107);
  KVResourceLoader loader(Run.Env());
  EXPECT_EQ(0u, loader.Load("#101"));
  EXPECT_EQ((Lines{
                "KVR7004I: Loading resource source '#101' of type 1.",
                "KVR0112E: Failed to allocate a 11 byte memory buffer.",
                Run.StatusLine(0x0107),
                "KVR7008E: Unable to allocate 11 bytes of memory for resource source '#101'.",
            }),
            Run.Lines());
}

TEST_F(MemoryResourceTest, UnrecognisedAndOverlongSourcesAreRefused) {
  KVResourceLoader loader(Run.Env());
  std::string overlong = "http://host/" + std::string(250, 'x');
  EXPECT_EQ(0u, loader.Load("data.dxl"));
  EXPECT_EQ(nullptr, loader.LoadOnDemand(""));
  EXPECT_EQ(nullptr, loader.LoadOnDemand(overlong.c_str()));
  EXPECT_EQ((Lines{
                "KVR7004I: Loading resource source 'data.dxl' of type 6.",
                "KVR7003E: Resource source 'data.dxl' is of an unrecognized or invalid type.",
                "KVR7004I: Loading resource source '' of type 6.",
                "KVR7003E: Resource source '' is of an unrecognized or invalid type.",
                "KVR7004I: Loading resource source '" + overlong.substr(0, 255) + "' of type 3.",
                "KVR7011E: Resource source '" + overlong.substr(0, 64) +
                    "...' is 262 characters long; a source may have at most 255.",
            }),
            Run.Lines());
}

TEST_F(MemoryResourceTest, AResourceOfNoKindHasNoReader) {
  KVResourceLoader loader(Run.Env());
  KVResource resource(Run.Env(), &loader);
  unsigned char buffer[4];
  EXPECT_EQ(0u, OnDemandRead(buffer, sizeof buffer, &resource));
  EXPECT_EQ((Lines{"KVR7053E: Unable to service an On Demand request because there is no On Demand handler for "
                   "this resource type."}),
            Run.Lines());
}

}  // namespace
