// Fetching ahead, as far as the design manager takes part: it predicts which
// elements' DXL the run will download, in the order it will ask for them, and
// tells the HTTP client, which may download them ahead (HttpApi::ExpectRequests).
// A wrong prediction costs a download or a wait, never another outcome, so
// nothing here logs and every failure only narrows or drops the prediction.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "design/DesignManager.h"
#include "platform/HttpApi.h"
#include "platform/NotesApi.h"
#include "resource/KVResourceLoader.h"
#include "runtime/ExecEnvironment.h"

namespace {

// The notes.ini settings of the window and their units.
constexpr const char* RequestsSetting = "FetchAhead";
constexpr const char* HeldSetting = "FetchAheadMemoryKB";
constexpr const char* BodySetting = "FetchAheadBodyKB";
constexpr uint64_t KiB = 1024;
// Every class but documents: the design notes whose UNIDs count.
constexpr uint16_t DesignClasses = NoteClass::All & ~NoteClass::Document;

// A setting that is a decimal number, or the default when it is absent or not one.
uint64_t NumberSetting(NotesApi& notes, const char* name, uint64_t fallback) {
  char text[32];
  if (!notes.ReadSetting(name, text, sizeof text) || !isdigit(static_cast<unsigned char>(text[0]))) return fallback;
  char* end = nullptr;
  unsigned long long value = strtoull(text, &end, 10);
  return *end == '\0' ? value : fallback;
}

std::string Upper(const char* text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

FetchAheadLimits DesignManager::FetchAheadSettings() {
  NotesApi& notes = Environment_->Notes();
  FetchAheadLimits limits;
  uint64_t requests = NumberSetting(notes, RequestsSetting, limits.Requests);
  limits.Requests = requests > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(requests);
  limits.HeldBytes = NumberSetting(notes, HeldSetting, limits.HeldBytes / KiB) * KiB;
  limits.BodyBytes = NumberSetting(notes, BodySetting, limits.BodyBytes / KiB) * KiB;
  return limits;
}

bool DesignManager::CollectDesignNotes(DbHandle database, bool digests, DesignNotesSeen* seen) {
  NotesApi& notes = Environment_->Notes();
  TimeDate since;
  notes.WildcardTime(&since);
  MemHandle table = 0;
  NotesStatus status = notes.IdTableOfClass(database, &since, DesignClasses, &table);
  if (StatusCode(status) == Err::NoMoreIds) return true;
  if (StatusCode(status) != 0) return false;
  bool complete = true;
  NoteId id = 0;
  for (bool first = true; notes.IdTableScan(table, first, &id); first = false) {
    NoteHandle note = 0;
    if (StatusCode(notes.NoteOpen(database, id, 0, &note)) != 0) {
      complete = false;
      continue;
    }
    OriginatorId originator = {};
    notes.NoteGetInfo(note, NoteField::Originator, &originator);
    ImportRecord record;
    if (digests && StatusCode(notes.NoteImportRecord(note, &record)) == 0 && record.Intact)
      seen->Kept.insert({record.Digest, record.Signed});
    notes.NoteClose(note);
    char text[33];
    Environment_->GetUNIDString(&originator.Unid, text);
    seen->Unids.insert(text);
  }
  notes.MemFree(table);
  return complete;
}

void DesignManager::ExpectElementDownloads() {
  if (Manifest_ == nullptr) return;
  const bool update = Environment_->Settings->UpdateDesign != 0;
  // The sets in the order they are applied: a name that two sets carry
  // applies the first of them each time.
  std::vector<const DesignElement*> order;
  bool unidsNeeded = false;
  bool digestsNeeded = false;
  for (const DesignSet& listed : Manifest_->Sets) {
    const DesignSet* set = FindDesignSet(listed.Name);
    for (size_t j = 0; set != nullptr && j < set->Elements.size(); ++j) {
      const DesignElement* element = &set->Elements[j];
      if (ClassifySource(element->Url) != SourceType::Url) continue;
      order.push_back(element);
      unidsNeeded = unidsNeeded || (update && (element->Options & ElementOptionRequireUnidMatch) != 0);
      digestsNeeded = digestsNeeded || (update && element->Sha256[0] != '\0');
    }
  }
  if (order.empty()) return;
  FetchAheadLimits limits = FetchAheadSettings();
  if (limits.Requests == 0) return;

  DesignNotesSeen seen;
  bool unidsKnown = (unidsNeeded || digestsNeeded) &&
                    CollectDesignNotes(Environment_->RepositoryDatabase, digestsNeeded, &seen) && unidsNeeded;
  std::set<std::pair<int32_t, std::string>> created;
  std::vector<const char*> urls;
  for (const DesignElement* element : order) {
    bool required = (element->Options & ElementOptionRequireUnidMatch) != 0;
    if (ElementIsLookedFor(element->Type)) {
      if (!update) {
        // A new database holds no element until the run imports it: a
        // required one is never found, a repeated one is found and skipped.
        if (required || !created.insert({element->Type, Upper(element->Name)}).second) continue;
      } else if (required && unidsKnown && element->Unid[0] != '\0' && seen.Unids.count(Upper(element->Unid)) == 0) {
        continue;
      }
    }
    // An update keeps, without a download, an element whose digest a note
    // records as intact and signed as the run would sign it (the search may
    // find another note: then its request is made when it comes). The icon
    // is imported every time.
    const bool keepable = ElementIsLookedFor(element->Type) || element->Type == ElementType::HelpAbout ||
                          element->Type == ElementType::HelpUsing;
    if (update && keepable && element->Sha256[0] != '\0' &&
        seen.Kept.count({element->Sha256, SigningAsked(element)}) != 0) {
      continue;
    }
    urls.push_back(element->Url);
  }
  if (urls.empty()) return;
  FetchingAhead_ = Environment_->Http().ExpectRequests(urls.data(), urls.size(), limits);
  FetchAheadLimits_ = limits;
}

void DesignManager::EndElementDownloads() {
  if (!FetchingAhead_) return;
  Environment_->Http().ExpectRequests(nullptr, 0, FetchAheadLimits_);
  FetchingAhead_ = false;
}
