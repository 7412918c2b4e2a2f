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

// The section of the reference that holds a message, by the number ranges of
// the subsystems; empty for an ID outside all of them.
std::string SubsystemSection(const std::string& id) {
  int number = std::stoi(id.substr(3, 4));
  if (id.compare(0, 3, "QMB") == 0) return number >= 30 && number <= 54 ? "Application driver (QMB)" : "";
  if (id.compare(0, 3, "KVR") != 0) return "";
  const std::string resource = "Resource loading (KVR7001 to KVR7092, KVR0017T, KVR0019T)";
  if (id == "KVR0017T" || id == "KVR0019T") return resource;
  if (number >= 1 && number <= 249) return "Runtime environment (KVR0001 to KVR0249)";
  if (number >= 5501 && number <= 5665) return "Design manager (KVR5501 to KVR5665)";
  if (number >= 7001 && number <= 7092) return resource;
  return "";
}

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

TEST_F(MessageReferenceTest, EachMessageStandsWithItsSubsystem) {
  std::vector<std::string> misplaced;
  for (const ReferenceEntry& entry : Reference->Messages) {
    std::string expected = SubsystemSection(entry.Id);
    std::string where = " (line " + std::to_string(entry.Line) + ")";
    if (expected.empty()) {
      misplaced.push_back(entry.Id + where + " lies outside the number ranges of the subsystems");
    } else if (entry.Section != expected) {
      misplaced.push_back(entry.Id + where + " stands under \"" + entry.Section + "\", its place is \"" + expected +
                          "\"");
    }
  }
  EXPECT_TRUE(misplaced.empty()) << DescribeDifferences("Messages out of place", misplaced);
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
