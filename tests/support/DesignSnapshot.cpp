#include "tests/support/DesignSnapshot.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "engine/store/StoreDatabase.h"
#include "engine/store/TextList.h"

namespace {

// Items that a run writes with the moment or the run's own state in them
// ("$DxlItems" takes in the note's universal ID, which a DXL without one
// leaves to the import).
const std::set<std::string> VaryingItems = {"$Signature", "$Revisions", "$UpdatedBy", "$DxlItems"};
// The default view a run makes when it has imported no view.
const char* const UntitledView = "0x0008 ";

std::string TitleOf(const store::StoredNote& note) {
  for (const store::StoredItem& item : note.Items) {
    if (item.Name != "$TITLE") continue;
    if (item.Type == ItemType::TextList) {
      std::vector<std::string> texts;
      std::string joined;
      if (!store::DecodeTextList(item.Value.data(), item.Value.size(), &texts)) return "(undecodable title)";
      for (const std::string& text : texts) joined += (joined.empty() ? "" : "|") + text;
      return joined;
    }
    return std::string(item.Value.begin(), item.Value.end());
  }
  return "";
}

std::string KeyOf(const store::StoredNote& note) {
  uint16_t noteClass = note.Class & 0x7FFF;
  if (noteClass == NoteClass::Icon) return "icon";
  char key[32];
  std::snprintf(key, sizeof key, "0x%04X ", noteClass);
  return key + TitleOf(note);
}

std::string DescribeDifference(const std::vector<store::StoredItem>& want, const std::vector<store::StoredItem>& got) {
  if (want.size() != got.size()) {
    char text[96];
    std::snprintf(text, sizeof text, "%zu items where the reference has %zu", got.size(), want.size());
    return text;
  }
  for (size_t i = 0; i < want.size(); ++i) {
    const store::StoredItem& a = want[i];
    const store::StoredItem& b = got[i];
    if (a.Name != b.Name) return "item " + std::to_string(i) + " is '" + b.Name + "', not '" + a.Name + "'";
    if (a.Type != b.Type || a.Flags != b.Flags || a.Value != b.Value) return "item '" + a.Name + "' differs";
  }
  return "";
}

}  // namespace

bool ReadDesignSnapshot(const std::string& file, DesignSnapshot* out, std::string* error) {
  std::unique_ptr<store::Database> db;
  char text[160];
  NotesStatus status = store::Database::Open(file, &db);
  if (status == 0) {
    std::vector<store::NoteSummary> notes;
    status = db->ListNotes(0x7FFF, &notes);
    for (size_t i = 0; status == 0 && i < notes.size(); ++i) {
      uint16_t noteClass = notes[i].Class & 0x7FFF;
      if (noteClass == NoteClass::Document || noteClass == NoteClass::Design) continue;
      store::StoredNote note;
      status = db->ReadNote(notes[i].Id, &note);
      if (status != 0) break;
      std::string key = KeyOf(note);
      // Item order is no part of a note's content, except among items of one name.
      std::stable_sort(note.Items.begin(), note.Items.end(),
                       [](const store::StoredItem& a, const store::StoredItem& b) { return a.Name < b.Name; });
      std::vector<store::StoredItem> items;
      for (store::StoredItem& item : note.Items) {
        // The title is the database's, which a run that fails to set it still ends well without.
        // So is the mark of an incomplete creation, which the title step removes.
        bool title = key == "icon" && (item.Name == "$TITLE" || item.Name == CreationIncompleteItem);
        if (VaryingItems.count(item.Name) == 0 && !title) items.push_back(std::move(item));
      }
      if (!out->Notes.emplace(key, std::move(items)).second) out->Duplicates.push_back(key);
    }
  }
  if (status == 0) return true;
  std::snprintf(text, sizeof text, "status 0x%04X reading the database", static_cast<unsigned>(status & 0x3FFF));
  *error = text;
  return false;
}

std::vector<std::string> CompareDesign(const DesignSnapshot& reference, const DesignSnapshot& actual,
                                       bool requireAll) {
  std::vector<std::string> problems;
  for (const std::string& key : actual.Duplicates) problems.push_back("more than one note '" + key + "'");
  for (const auto& [key, items] : actual.Notes) {
    if ((key == "icon" || key == UntitledView) && !requireAll) continue;
    auto want = reference.Notes.find(key);
    if (want == reference.Notes.end()) {
      problems.push_back("note '" + key + "' is not in the reference design");
      continue;
    }
    std::string difference = DescribeDifference(want->second, items);
    if (!difference.empty()) problems.push_back("note '" + key + "': " + difference);
  }
  if (requireAll) {
    for (const auto& entry : reference.Notes)
      if (actual.Notes.count(entry.first) == 0) problems.push_back("note '" + entry.first + "' is missing");
  }
  return problems;
}
