/*
 * Shares open stores among callers, passes note saves and deletes on to the store, and gives out
 * strictly increasing times. Stores holds weak pointers, so a store lives only as long as someone
 * outside the map holds it.
 */
#include "engine/EngineState.h"

#include <sys/time.h>

#include "engine/store/TimeDates.h"

NotesStatus EngineState::OpenStore(const std::string& file, std::shared_ptr<store::Database>* out,
                                   store::Database::Access access) {
  std::erase_if(Stores, [](const auto& entry) { return entry.second.expired(); });
  const bool reading = access == store::Database::Access::Read;
  // A file name cannot contain a NUL byte, so this key never equals that of another file.
  const std::string key = reading ? file + std::string(1, '\0') + "read" : file;
  auto it = Stores.find(key);
  if (it != Stores.end()) {
    if (auto shared = it->second.lock()) {
      *out = shared;
      return 0;
    }
  }
  std::unique_ptr<store::Database> db;
  NotesStatus status = store::Database::Open(file, &db, access);
  if (status != 0) return status;
  std::shared_ptr<store::Database> shared(std::move(db));
  Stores[key] = shared;
  *out = shared;
  return 0;
}

NotesStatus EngineState::SaveNote(store::Database& db, store::StoredNote* note) { return db.WriteNote(note); }

NotesStatus EngineState::DeleteNote(store::Database& db, NoteId id) { return db.DeleteNote(id); }

TimeDate EngineState::Now() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  int64_t now = static_cast<int64_t>(tv.tv_sec) * 100 + tv.tv_usec / 10000;
  // Two calls within one hundredth, or a clock set back, still move forward: after 500, a clock
  // reading of 500 or 490 gives 501.
  if (now <= LastHundredths) now = LastHundredths + 1;
  LastHundredths = now;
  return store::TimeFromUnixHundredths(now);
}
