// Compares the messages that the program's sources hold with the entries of
// the message reference and lists every difference as one readable line.
#pragma once

#include <string>
#include <vector>

#include "tests/unit/docs/MessageReference.h"

struct CodeMessage {
  std::string Id;
  std::string Text;   // the whole format text, "KVR0014E: Unable to open database '%s'."
  std::string Where;  // "runtime/DatabaseOpen.cpp:73"
};

struct MessageDifferences {
  std::vector<std::string> MissingFromReference;  // in the code, not in the reference
  std::vector<std::string> MissingFromCode;       // in the reference, not in the code
  std::vector<std::string> TextsDiffer;           // same ID, other text (also two texts in the code)
};

MessageDifferences CompareMessages(const std::vector<CodeMessage>& code, const std::vector<ReferenceEntry>& reference);

// The lines under a title, one difference a line, for a failure message.
std::string DescribeDifferences(const std::string& title, const std::vector<std::string>& lines);
