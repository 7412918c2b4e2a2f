/*
 * Shows a run's lines in failure messages and checks that the expected ones occur in order.
 */
#include "tests/hostile/HostileLines.h"

#include <gtest/gtest.h>

#include <algorithm>

std::string Show(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

void ExpectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  auto at = lines.begin();
  for (const std::string& line : expected) {
    // Only whole, equal lines match; other lines may stand between them.
    at = std::find(at, lines.end(), line);
    ASSERT_NE(at, lines.end()) << "missing, or out of order: " << line << "\n" << Show(lines);
  }
}
