// The resources of this program come from its resources/ folder.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/PlatformMessages.h"
#include "platform/posix/PosixSystemApi.h"

namespace {

std::string ResourceText(SystemApi& system, const char* name) {
  ResourceHandle found = system.FindResource(name, "KVRESOURCE");
  // A marker of its own, so a missing resource is not mistaken for an empty one.
  if (found == 0) return "<none>";
  ResourceHandle loaded = system.LoadResource(found);
  const char* bytes = static_cast<const char*>(system.LockResource(loaded));
  // The length comes from ResourceSize, not from a terminating null. The text is copied before the
  // resource is freed.
  std::string text(bytes, system.ResourceSize(found));
  system.FreeResource(loaded);
  return text;
}

TEST(ProgramResourcesTest, ResourcesAreFoundByNameOrNumber) {
  PosixSystemApi system;
  EXPECT_EQ("ten bytes!", ResourceText(system, "#101"));
  // The number counts, not its spelling: leading zeros are ignored.
  EXPECT_EQ("ten bytes!", ResourceText(system, "#0101"));
  EXPECT_EQ("named resource", ResourceText(system, "Greeting"));
  // Names match regardless of case.
  EXPECT_EQ("named resource", ResourceText(system, "GREETING"));
  EXPECT_EQ("", ResourceText(system, "empty"));
}

TEST(ProgramResourcesTest, AMissingNameOrTypeLeavesItsCode) {
  PosixSystemApi system;
  EXPECT_EQ(0u, system.FindResource("#102", "KVRESOURCE"));
  EXPECT_EQ(SystemError::ResourceNameNotFound, system.LastError());
  // Without the # this is a name, not the number 101, so nothing is found.
  EXPECT_EQ(0u, system.FindResource("101", "KVRESOURCE"));
  EXPECT_EQ(SystemError::ResourceNameNotFound, system.LastError());
  // Number 101 exists under KVRESOURCE, so the code must blame the type.
  EXPECT_EQ(0u, system.FindResource("#101", "OTHERTYPE"));
  EXPECT_EQ(SystemError::ResourceTypeNotFound, system.LastError());
}

}  // namespace
