/*
 * Splits text at line ends on writing and hands the kept lines over on request.
 */
#include "tests/support/KeptLines.h"

#include <cstring>
#include <utility>

void KeptLines::WriteLine(const char* text) {
  // "a\nb" gives "a" and "b"; "a\n" gives "a" and an empty line.
  for (const char* end; (end = std::strchr(text, '\n')) != nullptr; text = end + 1) Lines_.emplace_back(text, end);
  Lines_.emplace_back(text);
}

std::vector<std::string> KeptLines::Take() { return std::exchange(Lines_, {}); }
