/*
 * Ties an engine's lifetime to one EngineState, clearing its handles on destruction, and answers
 * queries about open handles, transactions and stores from it.
 */
#include "engine/Engine.h"

#include "engine/EngineState.h"

Engine::Engine() : State_(std::make_unique<EngineState>()) {}

Engine::~Engine() {
  State_->Handles.Clear();
}
size_t Engine::OpenHandleCount() const { return State_->Handles.Count(); }

size_t Engine::OpenBlockCount() const { return State_->Handles.MemoryCount(); }

size_t Engine::OpenTransactionCount() const {
  size_t n = 0;
  for (const auto& entry : State_->Stores) {
    // Entries are weak references: a database already gone locks to null and is skipped.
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
