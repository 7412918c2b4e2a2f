#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/EngineState.h"

// One transaction at a time per database file: every handle on the file
// shares it, and a Begin while one is open fails with TransactionOpen.
NotesStatus Engine::TransactionBegin(DbHandle db) {
  DbObject* object = State_->Db(db);
  return object == nullptr ? EngineErr::InvalidHandle : object->Store->Begin();
}

NotesStatus Engine::TransactionCommit(DbHandle db) {
  DbObject* object = State_->Db(db);
  return object == nullptr ? EngineErr::InvalidHandle : object->Store->Commit();
}

NotesStatus Engine::TransactionRollback(DbHandle db) {
  DbObject* object = State_->Db(db);
  return object == nullptr ? EngineErr::InvalidHandle : object->Store->Rollback();
}
