/*
 * Compares the messages found in the code with the entries of a reference, in both directions, and
 * turns the differences into readable lines. CompareMessages first indexes both lists by ID, then
 * walks the code's IDs for missing or differing texts, and last the reference for badly formed or
 * unused entries. DescribeDifferences lays out one such list under a title with its count.
 */
#include "tests/unit/docs/MessageComparison.h"

#include <map>
#include <set>

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

MessageDifferences CompareMessages(const std::vector<CodeMessage>& code, const std::vector<ReferenceEntry>& reference) {
  MessageDifferences differences;
  // Holds pointers into the caller's vectors, which must stay unchanged during the comparison. If
  // an ID is documented twice, the later entry is the one compared.
  std::map<std::string, std::vector<const CodeMessage*>> byId;
  for (const CodeMessage& message : code) byId[message.Id].push_back(&message);
  std::map<std::string, const ReferenceEntry*> documented;
  for (const ReferenceEntry& entry : reference) documented[entry.Id] = &entry;

  for (const auto& [id, uses] : byId) {
    auto entry = documented.find(id);
    if (entry == documented.end()) {
      differences.MissingFromReference.push_back(id + " " + Quoted(uses.front()->Text) + " at " + uses.front()->Where);
      continue;
    }
    std::set<std::string> reported;
    for (const CodeMessage* use : uses) {
      // The set is reached only for differing texts, so the same wrong text used in three places
      // is reported once, at its first place.
      if (use->Text == entry->second->Text || !reported.insert(use->Text).second) continue;
      differences.TextsDiffer.push_back(id + ": the code has " + Quoted(use->Text) + " at " + use->Where +
                                        ", the reference has " + Quoted(entry->second->Text) + " at line " +
                                        std::to_string(entry->second->Line));
    }
  }
  for (const ReferenceEntry& entry : reference) {
    // A result of 0 means the text starts with the ID, a colon and a space.
    if (entry.Text.rfind(entry.Id + ": ", 0) != 0) {
      differences.TextsDiffer.push_back(entry.Id + ": the reference's text " + Quoted(entry.Text) +
                                        " at reference line " + std::to_string(entry.Line) +
                                        " does not begin with its ID");
    }
    if (byId.count(entry.Id) == 0) {
      differences.MissingFromCode.push_back(entry.Id + " " + Quoted(entry.Text) + " at reference line " +
                                            std::to_string(entry.Line));
    }
  }
  return differences;
}

std::string DescribeDifferences(const std::string& title, const std::vector<std::string>& lines) {
  std::string text = title + " (" + std::to_string(lines.size()) + "):\n";
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}
