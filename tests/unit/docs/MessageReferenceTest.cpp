// docs/messages.md and the program's sources must list the same messages
// with the same texts, so that neither can drift from the other.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FakePlatform.h"
#include "tests/support/ProgramRun.h"
#include "tests/unit/docs/MessageComparison.h"
#include "tests/unit/docs/MessageReference.h"
#include "tests/unit/docs/ProgramSources.h"

namespace {

const char* const ReferencePath = "docs/messages.md";

class MessageReferenceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream in(std::string(TESSELD_SOURCE_DIR) + "/" + ReferencePath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    Reference = new MessageReference(ParseMessageReference(text.str()));
    Literals = new std::vector<ProgramLiteral>(ReadProgramLiterals(TESSELD_SOURCE_DIR));
    Differences = new MessageDifferences(CompareMessages(ProgramMessages(*Literals), Reference->Messages));
  }
  static void TearDownTestSuite() {
    delete Differences;
    delete Literals;
    delete Reference;
  }

  static const ReferenceEntry* Unnumbered(const char* name) {
    auto entry = Reference->Unnumbered.find(name);
    return entry == Reference->Unnumbered.end() ? nullptr : &entry->second;
  }

  static bool ProgramHasLiteral(const std::string& text) {
    for (const ProgramLiteral& literal : *Literals) {
      if (literal.Text == text) return true;
    }
    return false;
  }

  static MessageReference* Reference;
  static std::vector<ProgramLiteral>* Literals;
  static MessageDifferences* Differences;
};

MessageReference* MessageReferenceTest::Reference = nullptr;
std::vector<ProgramLiteral>* MessageReferenceTest::Literals = nullptr;
MessageDifferences* MessageReferenceTest::Differences = nullptr;

TEST_F(MessageReferenceTest, ReferenceCanBeRead) {
  EXPECT_FALSE(Reference->Messages.empty()) << ReferencePath << " holds no message entries";
  EXPECT_TRUE(Reference->Errors.empty()) << DescribeDifferences(
      std::string("Rows of ") + ReferencePath + " that cannot be read", Reference->Errors);
}

TEST_F(MessageReferenceTest, EveryMessageOfTheCodeIsInTheReference) {
  EXPECT_TRUE(Differences->MissingFromReference.empty()) << DescribeDifferences(
      std::string("Messages of the code missing from ") + ReferencePath, Differences->MissingFromReference);
}

TEST_F(MessageReferenceTest, EveryEntryOfTheReferenceIsInTheCode) {
  EXPECT_TRUE(Differences->MissingFromCode.empty()) << DescribeDifferences(
      std::string("Entries of ") + ReferencePath + " that no source logs", Differences->MissingFromCode);
}

TEST_F(MessageReferenceTest, TextsAreThoseOfTheCode) {
  EXPECT_TRUE(Differences->TextsDiffer.empty())
      << DescribeDifferences("Message texts that differ", Differences->TextsDiffer);
}

TEST_F(MessageReferenceTest, StatusTextLineIsTheCodesFormat) {
  const ReferenceEntry* line = Unnumbered("Status text");
  ASSERT_NE(line, nullptr) << ReferencePath << " has no row named \"Status text\"";
  EXPECT_TRUE(ProgramHasLiteral(line->Text))
      << "no source formats \"" << line->Text << "\" (line " << line->Line << ")";
}

// The starting banner and the usage are what a run with -? writes; the
// completion banner ends as the program ends it.
TEST_F(MessageReferenceTest, BannersAndUsageAreThoseOfARun) {
  const ReferenceEntry* starting = Unnumbered("Starting banner");
  const ReferenceEntry* completed = Unnumbered("Completion banner");
  ASSERT_NE(starting, nullptr) << ReferencePath << " has no row named \"Starting banner\"";
  ASSERT_NE(completed, nullptr) << ReferencePath << " has no row named \"Completion banner\"";

  std::vector<std::string> expected{starting->Text};
  expected.insert(expected.end(), Reference->UsageLines.begin(), Reference->UsageLines.end());
  FakePlatform fakes;
  ProgramRunResult run = RunProgramInChild({"-?"}, fakes.Get());
  EXPECT_EQ(run.Lines, expected);

  const std::string startingEnd = "is starting.";
  const std::string completedEnd = "has completed normally.";
  ASSERT_TRUE(starting->Text.size() > startingEnd.size() &&
              starting->Text.compare(starting->Text.size() - startingEnd.size(), startingEnd.size(), startingEnd) == 0);
  EXPECT_EQ(completed->Text, starting->Text.substr(0, starting->Text.size() - startingEnd.size()) + completedEnd);
  EXPECT_TRUE(ProgramHasLiteral(completedEnd)) << "no source ends a banner with \"" << completedEnd << "\"";
}

}  // namespace
