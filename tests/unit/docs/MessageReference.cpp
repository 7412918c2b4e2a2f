#include "tests/unit/docs/MessageReference.h"

#include <cctype>
#include <set>
#include <sstream>

namespace {

std::string Trim(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The cells of a table row "| a | b | c |", split at the bars that stand
// outside backticks and are not written as "\|".
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::string cell;
  bool inCode = false;
  for (std::size_t i = 1; i < row.size(); ++i) {
    char c = row[i];
    if (c == '`') inCode = !inCode;
    if (c == '|' && !inCode && row[i - 1] != '\\') {
      cells.push_back(cell);
      cell.clear();
    } else {
      cell += c;
    }
  }
  if (!Trim(cell).empty()) cells.push_back(cell);
  return cells;
}

// The text between the first pair of backticks, or false if there is none.
bool CodeSpan(const std::string& cell, std::string* text) {
  std::size_t open = cell.find('`');
  if (open == std::string::npos) return false;
  std::size_t close = cell.find('`', open + 1);
  if (close == std::string::npos) return false;
  *text = cell.substr(open + 1, close - open - 1);
  return true;
}

bool IsHeading(const std::string& line) { return !line.empty() && line[0] == '#'; }

}  // namespace

bool IsMessageId(const std::string& text) {
  if (text.size() != 8) return false;
  for (int i = 0; i < 3; ++i) {
    if (text[i] < 'A' || text[i] > 'Z') return false;
  }
  for (int i = 3; i < 7; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return std::string("IWEST").find(text[7]) != std::string::npos;
}

bool BeginsWithMessageId(const std::string& text) {
  return text.size() > 10 && IsMessageId(text.substr(0, 8)) && text.compare(8, 2, ": ") == 0;
}

MessageReference ParseMessageReference(const std::string& markdown) {
  MessageReference reference;
  std::set<std::string> seen;
  std::istringstream lines(markdown);
  std::string line;
  int number = 0;
  bool afterUsageHeading = false;
  bool inFence = false;
  bool inUsage = false;
  std::string section;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("```", 0) == 0) {
      if (inFence) {
        inFence = false;
        inUsage = false;
      } else {
        inFence = true;
        inUsage = afterUsageHeading && reference.UsageLines.empty();
        afterUsageHeading = false;
      }
      continue;
    }
    if (inFence) {
      if (inUsage) reference.UsageLines.push_back(line);
      continue;
    }
    if (IsHeading(line)) {
      if (line.rfind("## ", 0) == 0) section = Trim(line.substr(3));
      afterUsageHeading = line.find("Usage") != std::string::npos;
      continue;
    }
    if (line.rfind("|", 0) != 0) continue;
    std::vector<std::string> cells = Cells(line);
    if (cells.size() < 2) continue;
    std::string first = Trim(cells[0]);
    std::string text;
    bool hasText = CodeSpan(cells[1], &text);
    if (IsMessageId(first)) {
      if (!hasText) {
        reference.Errors.push_back("line " + std::to_string(number) + ": " + first + " has no text in backticks");
        continue;
      }
      if (!seen.insert(first).second) {
        reference.Errors.push_back("line " + std::to_string(number) + ": " + first + " is listed a second time");
        continue;
      }
      reference.Messages.push_back(ReferenceEntry{first, text, number, section});
    } else if (hasText) {
      reference.Unnumbered[first] = ReferenceEntry{first, text, number, section};
    }
  }
  return reference;
}
