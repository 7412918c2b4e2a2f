#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/docs/MessageComparison.h"
#include "tests/unit/docs/MessageReference.h"

namespace {

using Lines = std::vector<std::string>;

const char* const Sample =
    "# Messages\n"
    "\n"
    "## Runtime (KVR)\n"
    "\n"
    "| ID | Text | When | What to do |\n"
    "|---|---|---|---|\n"
    "| KVR0014E | `KVR0014E: Unable to open database '%s'.` | an open failed | check the path |\n"
    "| KVR0075I | `KVR0075I: Local open on '%s'  %s took %i ms.` | a | b |\n"
    "| KVR0099W | no backticks here | a | b |\n"
    "| KVR0014E | `KVR0014E: again.` | a | b |\n"
    "| Status text | `API ERROR: %s (0x%.4X - %s), means: %s` | a | b |\n"
    "\n"
    "### Usage\n"
    "\n"
    "```text\n"
    "Usage:\n"
    "  [-U] - Optional switch.\n"
    "```\n"
    "\n"
    "```text\n"
    "not usage\n"
    "```\n";

TEST(MessageReferenceParse, ReadsEntriesUnnumberedRowsAndUsage) {
  MessageReference reference = ParseMessageReference(Sample);
  ASSERT_EQ(reference.Messages.size(), 2u);
  EXPECT_EQ(reference.Messages[0].Id, "KVR0014E");
  EXPECT_EQ(reference.Messages[0].Text, "KVR0014E: Unable to open database '%s'.");
  EXPECT_EQ(reference.Messages[0].Line, 7);
  EXPECT_EQ(reference.Messages[0].Section, "Runtime (KVR)");
  EXPECT_EQ(reference.Messages[1].Text, "KVR0075I: Local open on '%s'  %s took %i ms.");
  ASSERT_EQ(reference.Unnumbered.count("Status text"), 1u);
  EXPECT_EQ(reference.Unnumbered["Status text"].Text, "API ERROR: %s (0x%.4X - %s), means: %s");
  EXPECT_EQ(reference.UsageLines, (Lines{"Usage:", "  [-U] - Optional switch."}));
  EXPECT_EQ(reference.Errors,
            (Lines{"line 9: KVR0099W has no text in backticks", "line 10: KVR0014E is listed a second time"}));
}

struct IdCase {
  const char* Text;
  bool Expected;
};

class MessageIdTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(MessageIdTest, RecognisesTheIdPattern) { EXPECT_EQ(IsMessageId(GetParam().Text), GetParam().Expected); }

INSTANTIATE_TEST_SUITE_P(Ids, MessageIdTest,
                         ::testing::Values(IdCase{"KVR0017I", true}, IdCase{"QMB0030S", true}, IdCase{"KVR5636T", true},
                                           IdCase{"KVR7001W", true}, IdCase{"KVR0017X", false},
                                           IdCase{"KV0017I", false}, IdCase{"kvr0017I", false},
                                           IdCase{"KVR00A7E", false}, IdCase{"KVR00017E", false}));

TEST(MessageComparison, ListsEachKindOfDifference) {
  std::vector<CodeMessage> code{
      {"KVR0001I", "KVR0001I: Notes runtime has been initialised.", "runtime/A.cpp:3"},
      {"KVR0014E", "KVR0014E: Unable to open database '%s'.", "runtime/B.cpp:7"},
      {"KVR0014E", "KVR0014E: Unable to open the database '%s'.", "runtime/B.cpp:9"},
      {"KVR0006S", "KVR0006S: Unable to start the Notes runtime.", "runtime/C.cpp:1"},
  };
  std::vector<ReferenceEntry> reference{
      {"KVR0001I", "KVR0001I: Notes runtime has been initialised.", 10, ""},
      {"KVR0014E", "KVR0014E: Unable to open database '%s'.", 11, ""},
      {"KVR0002I", "KVR0002I: Notes runtime has been terminated.", 12, ""},
      {"KVR0003S", "KVR0004S: Wrong ID.", 13, ""},
  };
  MessageDifferences differences = CompareMessages(code, reference);
  EXPECT_EQ(differences.MissingFromReference,
            (Lines{"KVR0006S \"KVR0006S: Unable to start the Notes runtime.\" at runtime/C.cpp:1"}));
  EXPECT_EQ(differences.MissingFromCode,
            (Lines{"KVR0002I \"KVR0002I: Notes runtime has been terminated.\" at reference line 12",
                   "KVR0003S \"KVR0004S: Wrong ID.\" at reference line 13"}));
  EXPECT_EQ(
      differences.TextsDiffer,
      (Lines{
          "KVR0014E: the code has \"KVR0014E: Unable to open the database '%s'.\" at runtime/B.cpp:9, "
          "the reference has \"KVR0014E: Unable to open database '%s'.\" at line 11",
          "KVR0003S: the reference's text \"KVR0004S: Wrong ID.\" at reference line 13 does not begin with its ID"}));
}

TEST(MessageComparison, AgreeingSidesHaveNoDifferences) {
  std::vector<CodeMessage> code{{"KVR0017I", "KVR0017I: x.", "a:1"},
                                {"KVR0017T", "KVR0017T: y %s.", "b:2"},
                                {"KVR0017T", "KVR0017T: y %s.", "c:3"}};
  std::vector<ReferenceEntry> reference{{"KVR0017I", "KVR0017I: x.", 1, ""}, {"KVR0017T", "KVR0017T: y %s.", 2, ""}};
  MessageDifferences differences = CompareMessages(code, reference);
  EXPECT_TRUE(differences.MissingFromReference.empty());
  EXPECT_TRUE(differences.MissingFromCode.empty());
  EXPECT_TRUE(differences.TextsDiffer.empty());
}

}  // namespace
