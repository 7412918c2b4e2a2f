// The design manager's construction and destruction lines, and its two texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "design/DesignManager.h"
#include "tests/unit/design/ManifestTestEnvironment.h"

namespace {

using Lines = std::vector<std::string>;

const char* const OldBuildWarning =
    "KVR5557W: The current version of Domino does not import DXL reliably (use 7.0.3 and up).";
// All counts are 0 because the tests that expect this line never apply a manifest.
const char* const NothingDone =
    "KVR5544I: Design Manager completed, 0 Design Sets were applied, 0 Design Elements were added and 0 were "
    "skipped.";

// The form of "%p" differs between C libraries, so the expected address is made with the same
// conversion and not written by hand.
std::string Address(const void* pointer) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", pointer);
  return text;
}

// HasTarget set to false clears the database handle in the environment, and Answers set to false
// makes the build query fail. Build is what the fake database would report.
struct BuildCase {
  const char* Name;
  bool HasTarget;
  bool Answers;
  uint16_t Build;
  Lines Expected;
};

class DesignManagerBuildCheck : public ::testing::TestWithParam<BuildCase> {};

TEST_P(DesignManagerBuildCheck, ReportsTheBuildOfTheTargetDatabase) {
  const BuildCase& c = GetParam();
  ManifestTestEnvironment env;
  ASSERT_NE(env.Env()->RepositoryDatabase, 0u);
  // Set before the manager is made, because the constructor is what queries the build and logs it.
  env.Notes.Databases[TargetDatabaseName].Build = c.Build;
  env.Notes.BuildAnswers = c.Answers;
  // Kept so that it can be put back at the end, also in the case that runs with a handle of 0.
  DbHandle target = env.Env()->RepositoryDatabase;
  if (!c.HasTarget) env.Env()->RepositoryDatabase = 0;
  std::unique_ptr<DesignManager> manager;
  Lines lines = env.Logged([&] { manager = std::make_unique<DesignManager>(env.Env()); });
  EXPECT_EQ(lines, c.Expected);
  // Destroyed inside Logged so that its closing lines stay out of the comparison, and while the
  // environment it was given still exists.
  env.Logged([&] { manager.reset(); });
  env.Env()->RepositoryDatabase = target;
}

// The warning stops between 265 and 266. A failed query counts as build 0, although the database
// has 400, and so brings the warning as well. Without a target database nothing is logged, not
// even for build 265.
INSTANTIATE_TEST_SUITE_P(
    Builds, DesignManagerBuildCheck,
    ::testing::Values(
        BuildCase{"Build265", true, true, 265, {"KVR5556I: Current Domino build number is 265.", OldBuildWarning}},
        BuildCase{"Build266", true, true, 266, {"KVR5556I: Current Domino build number is 266."}},
        BuildCase{"Build400", true, true, 400, {"KVR5556I: Current Domino build number is 400."}},
        BuildCase{"QueryFails", true, false, 400, {"KVR5556I: Current Domino build number is 0.", OldBuildWarning}},
        BuildCase{"NoTargetDatabase", false, true, 265, {}}),
    [](const ::testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.Name); });

// Traced says whether the two lines about the instance are expected at this level and filter.
struct LevelCase {
  const char* Name;
  int32_t Level;
  int32_t Filter;
  bool Traced;
};

class DesignManagerInstanceLines : public ::testing::TestWithParam<LevelCase> {};

TEST_P(DesignManagerInstanceLines, AppearAboveVerboseWhateverTheTraceFilter) {
  const LevelCase& c = GetParam();
  ManifestTestEnvironment env(c.Level, c.Filter);
  env.Notes.Databases[TargetDatabaseName].Build = 400;
  std::unique_ptr<DesignManager> manager;
  Lines created = env.Logged([&] { manager = std::make_unique<DesignManager>(env.Env()); });
  // Has to be read before the reset, after which the pointer is null.
  std::string address = Address(manager.get());
  Lines destroyed = env.Logged([&] { manager.reset(); });

  // The order counts: the build comes before the creation line, and the summary before the
  // destruction line.
  Lines expectCreated = {"KVR5556I: Current Domino build number is 400."};
  Lines expectDestroyed = {NothingDone};
  if (c.Traced) {
    expectCreated.push_back("KVR5501T: A new DesignManager instance has been created @" + address + ".");
    expectDestroyed.push_back("KVR5502T: A DesignManager instance  @" + address + " has been destroyed.");
  }
  EXPECT_EQ(created, expectCreated);
  EXPECT_EQ(destroyed, expectDestroyed);
}

// Verbose is still too low for the instance lines, while Trace and Debug show them. The filters 20
// and 1 don't suppress them.
INSTANTIATE_TEST_SUITE_P(Levels, DesignManagerInstanceLines,
                         ::testing::Values(LevelCase{"Normal", LogLevel::Normal, 0, false},
                                           LevelCase{"Verbose", LogLevel::Verbose, 0, false},
                                           LevelCase{"Trace", LogLevel::Trace, 0, true},
                                           LevelCase{"TraceFilteredToResources", LogLevel::Trace, 20, true},
                                           LevelCase{"DebugFilteredToRuntime", LogLevel::Debug, 1, true}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.Name); });

TEST(DesignManagerLifecycle, DestructionDeletesTheImporterOnce) {
  ManifestTestEnvironment env;
  std::unique_ptr<DesignManager> manager;
  env.Logged([&] { manager = std::make_unique<DesignManager>(env.Env()); });
  ASSERT_EQ(manager->CreateImporter(), 1);
  Lines destroyed = env.Logged([&] { manager.reset(); });
  // Comparing the whole list checks both the handle, 77 from the fake, and that it was deleted
  // exactly once.
  EXPECT_EQ(env.Notes.DeletedImporters, std::vector<ImporterHandle>{77});
  EXPECT_EQ(destroyed, Lines{NothingDone});
}

TEST(DesignManagerLifecycle, DestructionWithoutAnImporterDeletesNone) {
  ManifestTestEnvironment env;
  std::unique_ptr<DesignManager> manager;
  env.Logged([&] { manager = std::make_unique<DesignManager>(env.Env()); });
  env.Logged([&] { manager.reset(); });
  EXPECT_TRUE(env.Notes.DeletedImporters.empty());
}

TEST(DesignManagerTexts, TheVersionTextNamesBuild119) {
  ManifestTestEnvironment env;
  // The method is given no size, so the caller has to provide the room. The expected text takes 42
  // characters and a terminator.
  char text[50];
  env.Manager().GetVersionText(text);
  EXPECT_STREQ(text, "RIRiduzi Verave Razazuv 2.2.0 (build: 119)");
}

TEST(DesignManagerTexts, TheTitleCarriesTheVersionInUpperCase) {
  ManifestTestEnvironment env;
  std::string text = LoadedText(
      "<DESIGNMANIFEST NAME=\"Sales App\" VERSION=\"1.2b-rc\">\n<DESIGNSET NAME=\"Main\">\n"
      "<DESIGNELEMENT NAME=\"Orders\" TYPE=\"FORM\">\nhttp://example.test/orders.dxl\n</DESIGNELEMENT>\n"
      "</DESIGNSET>\n</DESIGNMANIFEST>\n");
  int parsed = 0;
  env.Logged([&] { parsed = env.Manager().ParseManifest(text.data()); });
  ASSERT_EQ(parsed, 1);
  char title[128];
  env.Manager().GetDatabaseTitle(title);
  // The name keeps its case and only the version is raised: "1.2b-rc" becomes "1.2B-RC", between
  // the fixed words "New", "v" and "Database".
  EXPECT_STREQ(title, "New Sales App v1.2B-RC Database");
}

TEST(DesignManagerTexts, WithoutAManifestTheTitleIsEmpty) {
  ManifestTestEnvironment env;
  // Filled beforehand, so an empty result proves that the method wrote to the buffer and didn't
  // just return.
  char title[128] = "unchanged";
  env.Manager().GetDatabaseTitle(title);
  EXPECT_STREQ(title, "");
}

TEST(DesignManagerManifest, DiscardingLeavesTheManagerWithoutOne) {
  ManifestTestEnvironment env;
  std::string text = LoadedText(
      "<DESIGNMANIFEST NAME=\"Sales\" VERSION=\"1\">\n<DESIGNSET NAME=\"Main\">\n"
      "<DESIGNELEMENT NAME=\"Orders\">\nhttp://example.test/orders.dxl\n</DESIGNELEMENT>\n"
      "</DESIGNSET>\n</DESIGNMANIFEST>\n");
  env.Logged([&] { env.Manager().ParseManifest(text.data()); });
  // Without this check the test would also pass if parsing had produced no manifest.
  ASSERT_NE(env.Manager().Manifest(), nullptr);
  env.Manager().DiscardManifest();
  EXPECT_EQ(env.Manager().Manifest(), nullptr);
  // A second call with nothing left to discard has to be harmless.
  env.Manager().DiscardManifest();
  EXPECT_EQ(env.Manager().Manifest(), nullptr);
}

}  // namespace
