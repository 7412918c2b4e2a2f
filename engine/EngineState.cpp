#include "engine/EngineState.h"

#include <sys/time.h>

#include "engine/store/TimeDates.h"

NotesStatus EngineState::OpenStore(const std::string& file, std::shared_ptr<store::Database>* out) {
  std::erase_if(Stores, [](const auto& entry) { return entry.second.expired(); });
  auto it = Stores.find(file);
  if (it != Stores.end()) {
    if (auto shared = it->second.lock()) {
      *out = shared;
      return 0;
    }
  }
  std::unique_ptr<store::Database> db;
  NotesStatus status = store::Database::Open(file, &db);
  if (status != 0) return status;
  std::shared_ptr<store::Database> shared(std::move(db));
  Stores[file] = shared;
  *out = shared;
  return 0;
}

NotesStatus EngineState::SaveNote(store::Database& db, store::StoredNote* note) { return db.WriteNote(note); }

NotesStatus EngineState::DeleteNote(store::Database& db, NoteId id) { return db.DeleteNote(id); }

TimeDate EngineState::Now() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  int64_t now = static_cast<int64_t>(tv.tv_sec) * 100 + tv.tv_usec / 10000;
  if (now <= LastHundredths) now = LastHundredths + 1;
  LastHundredths = now;
  return store::TimeFromUnixHundredths(now);
}
