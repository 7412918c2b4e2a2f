#include "engine/Engine.h"

#include "engine/EngineExports.h"
#include "engine/EngineState.h"

namespace {
// The process's current engine: the exported library functions have no
// other way to reach it.
Engine* CurrentEngine = nullptr;

// The exports are only ever found by name (dlsym); this table makes a
// static link keep them in every executable that has an Engine.
[[gnu::used]] void* const ExportedFunctions[] = {reinterpret_cast<void*>(&NSFDbSetSpecialNoteID),
                                                 reinterpret_cast<void*>(&NSFDbFileSummary)};
}  // namespace

Engine::Engine() : State_(std::make_unique<EngineState>()) { CurrentEngine = this; }

Engine::~Engine() {
  State_->Handles.Clear();
  if (CurrentEngine == this) CurrentEngine = nullptr;
}

Engine* Engine::Current() { return CurrentEngine; }

size_t Engine::OpenHandleCount() const { return State_->Handles.Count(); }

size_t Engine::OpenBlockCount() const { return State_->Handles.MemoryCount(); }

size_t Engine::OpenTransactionCount() const {
  size_t n = 0;
  for (const auto& entry : State_->Stores) {
    auto db = entry.second.lock();
    if (db && db->InTransaction()) ++n;
  }
  return n;
}

const std::string& Engine::DataDirectory() const { return State_->DataDir; }

store::Database* Engine::DbStore(DbHandle db) {
  DbObject* object = State_->Db(db);
  return object == nullptr ? nullptr : object->Store.get();
}
