#include "engine/EngineState.h"

#include <sys/time.h>

#include "engine/store/TimeDates.h"

NotesStatus EngineState::OpenStore(const std::string& file, std::shared_ptr<store::Database>* out) {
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

NotesStatus EngineState::SaveNote(store::Database& db, store::StoredNote* note) {
  store::WriteScope scope(db);
  if (scope.Status() != 0) return scope.Status();
  NotesStatus status = db.WriteNote(note);
  for (size_t i = 0; status == 0 && i < NoteHooks.size(); ++i) status = NoteHooks[i](db, note, 0);
  return status == 0 ? scope.Commit() : status;
}

NotesStatus EngineState::DeleteNote(store::Database& db, NoteId id) {
  store::WriteScope scope(db);
  if (scope.Status() != 0) return scope.Status();
  NotesStatus status = db.DeleteNote(id);
  for (size_t i = 0; status == 0 && i < NoteHooks.size(); ++i) status = NoteHooks[i](db, nullptr, id);
  return status == 0 ? scope.Commit() : status;
}

TimeDate EngineState::Now() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  int64_t now = static_cast<int64_t>(tv.tv_sec) * 100 + tv.tv_usec / 10000;
  if (now <= LastHundredths) now = LastHundredths + 1;
  LastHundredths = now;
  return store::TimeFromUnixHundredths(now);
}
