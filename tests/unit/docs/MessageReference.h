// The message reference as written in docs/messages.md: table rows whose first
// cell is a message ID (or the name of a line without one) and whose second
// cell holds the line's text in backticks, and the usage text in a fenced block.
#pragma once

#include <map>
#include <string>
#include <vector>

struct ReferenceEntry {
  std::string Id;       // "KVR0017I"; for a line without an ID, its name ("Starting banner")
  std::string Text;     // the text between the backticks of the second cell
  int Line = 0;         // line of the row in the document, from 1
  std::string Section;  // the "## " heading the row stands under, without the marks
};

struct MessageReference {
  std::vector<ReferenceEntry> Messages;              // rows whose first cell is a message ID
  std::map<std::string, ReferenceEntry> Unnumbered;  // the other rows with a backticked text, by name
  std::vector<std::string> UsageLines;               // the fenced block after the heading "Usage"
  std::vector<std::string> Errors;                   // rows that cannot be read, IDs given twice
};

// True for three capital letters, four digits and a severity letter I, W, E, S or T.
bool IsMessageId(const std::string& text);

// True when text begins with a message ID followed by ": ".
bool BeginsWithMessageId(const std::string& text);

MessageReference ParseMessageReference(const std::string& markdown);
