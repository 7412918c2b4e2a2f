#include <cstdio>
#include <cstring>

#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/EngineState.h"
#include "engine/store/DataPaths.h"
#include "engine/store/NotesIni.h"

NotesStatus Engine::RuntimeStart(int, char**) {
  if (State_->Started) return 0;
  NotesStatus status = store::ResolveDataDirectory(&State_->DataDir);
  if (status != 0) return status;
  State_->Started = true;
  return 0;
}

void Engine::RuntimeTerminate() {
  State_->Handles.Clear();
  State_->Stores.clear();
  State_->Started = false;
}

bool Engine::ReadSetting(const char* name, char* out, size_t size) {
  if (!State_->Started || name == nullptr) return false;
  std::string value;
  if (!store::FindIniValue(store::ReadIni(State_->DataDir), name, &value)) return false;
  if (out != nullptr && size != 0) snprintf(out, size, "%s", value.c_str());
  return true;
}

bool Engine::WriteSetting(const char* name, const char* value) {
  if (!State_->Started || name == nullptr || name[0] == '\0' || value == nullptr) return false;
  // A key or value with a line end would add lines of its own to the file.
  if (strpbrk(name, "=\r\n") != nullptr || strpbrk(value, "\r\n") != nullptr) return false;
  return store::WriteIniValue(State_->DataDir, name, value, value[0] == '\0');
}

void Engine::CurrentTime(TimeDate* out) {
  if (out != nullptr) *out = State_->Now();
}

void Engine::WildcardTime(TimeDate* out) {
  // The earliest time there is: every note is modified after it.
  if (out != nullptr) *out = TimeDate{{0, 0}};
}
