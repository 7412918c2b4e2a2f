#include <cstdio>
#include <cstring>

#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/EngineState.h"
#include "engine/store/DataPaths.h"
#include "engine/store/NotesIni.h"

NotesStatus Engine::RuntimeStart(int, char**) { return StartOn(true); }

NotesStatus Engine::RuntimeStartOnExisting() { return StartOn(false); }

NotesStatus Engine::StartOn(bool makeDataDirectory) {
  if (State_->Started) return 0;
  std::string dataDir;
  NotesStatus status = store::ResolveDataDirectory(&dataDir, makeDataDirectory);
  if (status != 0) return status;
  // Settings that cannot be read would be taken for no settings at all: a
  // run for "Local User" instead of the configured one.
  store::IniLines settings;
  if (!store::LoadIni(dataDir, &settings)) return EngineErr::IniUnreadable;
  State_->DataDir = dataDir;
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
  if (!State_->Started || name == nullptr || value == nullptr) return false;
  return store::WriteIniValue(State_->DataDir, name, value, value[0] == '\0');
}

void Engine::CurrentTime(TimeDate* out) {
  if (out != nullptr) *out = State_->Now();
}

void Engine::WildcardTime(TimeDate* out) {
  // The earliest time there is: every note is modified after it.
  if (out != nullptr) *out = TimeDate{{0, 0}};
}
