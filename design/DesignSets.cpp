// Applying the manifest's design sets in order, each over the database's
// design collection, which is opened once a set and repaired when it is
// missing. The first failure ends the design work.
#include <cstring>
#include <string>

#include "design/DesignManager.h"
#include "platform/NotesApi.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"
#include "runtime/NotesHandles.h"

namespace {

constexpr uint16_t OpenExisting = 4;
constexpr uint16_t OpenCreating = 0;

}  // namespace

int DesignManager::ApplyAllDesignSets() {
  ExpectElementDownloads();
  int applied = 1;
  for (size_t i = 0; applied && Manifest_ != nullptr && i < Manifest_->Sets.size(); ++i) {
    // The set's name is copied: a failure discards the manifest, set and all.
    const std::string name = Manifest_->Sets[i].Name;
    if (!ApplyDesignSet(Environment_->RepositoryDatabase, name.c_str()) || Manifest_ == nullptr) applied = 0;
  }
  // Done or stopped, the run asks for no further element: nothing more is
  // downloaded ahead, and what is under way ends.
  EndElementDownloads();
  return applied;
}

int DesignManager::ApplyDesignSet(DbHandle database, const char* setName) {
  if (Manifest_ == nullptr) return 1;
  NotesApi& notes = Environment_->Notes();
  LogVerboseF(Environment_, 0, "KVR5519I: Processing a request to apply Design Set: %s to the repository.", setName);

  CollectionHandle collection = 0;
  NotesStatus status =
      notes.CollectionOpen(database, database, SpecialNote::DesignCollection, OpenExisting, &collection);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5613E: Failed to open design collection in database.");
    LogStatusText(Environment_, status);
    uint16_t flags = OpenExisting;
    if (StatusCode(status) == Err::CollectionMissing) {
      LogMessageF(Environment_, 0, "KVR5638W: Attempting to fix database design collection by creating collection.");
      flags = OpenCreating;
    } else if (StatusCode(status) == Err::NoteMissing) {
      LogMessageF(Environment_, 0,
                  "KVR5637W: Attempting to fix database design collection by creating collection note.");
      if (!RebuildDesignCollection(database)) {
        LogMessageF(Environment_, 0, "KVR5636E: Failed to create/rebuild design collection in database.");
        return 0;
      }
    } else {
      return 0;
    }
    collection = 0;
    status = notes.CollectionOpen(database, database, SpecialNote::DesignCollection, flags, &collection);
    if (StatusCode(status) != 0) {
      LogMessageF(Environment_, 0, "KVR5613E: Failed to open design collection in database.");
      LogStatusText(Environment_, status);
      return 0;
    }
  }

  CollectionOwner opened(notes, collection);

  DesignSet* set = FindDesignSet(setName);
  if (set == nullptr) {
    LogMessageF(Environment_, 0, "KVR5520E: Design Set '%s' could not be located in the loaded design manifest.",
                setName);
    return 1;
  }
  ++SetsApplied_;

  for (DesignElement& element : set->Elements) {
    // A failed element may discard the manifest; the set is not touched after that.
    if (!UpdateDesignElement(&element, database, collection) || Manifest_ == nullptr) return 0;
  }

  status = opened.Close();
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5620E: Failed to close design collection in database.");
    LogStatusText(Environment_, status);
    return 0;
  }
  LogVerboseF(Environment_, 0, "KVR5521I: Completed a request to apply Design Set: %s to the repository.", setName);
  return 1;
}

DesignSet* DesignManager::FindDesignSet(const char* name) {
  if (Manifest_ == nullptr) return nullptr;
  for (DesignSet& set : Manifest_->Sets) {
    if (strcmp(set.Name, name) == 0) return &set;
  }
  return nullptr;
}
