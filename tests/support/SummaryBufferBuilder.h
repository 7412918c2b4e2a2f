// Builds summary buffers in the layout NotesApi documents, for fakes that serve them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SummaryField {
  std::string Name;
  uint16_t Type;
  std::string Value;  // the bytes after the type word
};

std::vector<unsigned char> BuildSummary(const std::vector<SummaryField>& fields);
