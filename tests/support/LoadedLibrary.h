// The Notes library of a NotesApi, loaded as the program loads it and
// unloaded at the end of the scope, for tests that call its functions.
#pragma once

#include <string>

#include "platform/NotesApi.h"

class LoadedLibrary {
 public:
  explicit LoadedLibrary(NotesApi& notes) : Notes_(notes) {
    char dir[1024] = {};
    Status_ = Notes_.ProgramDirectory(dir, sizeof dir);
    if (Status_ == 0) Status_ = Notes_.LibraryLoad((std::string(dir) + "nnotes.dll").c_str(), &Handle_);
  }
  ~LoadedLibrary() {
    if (Status_ == 0) Notes_.LibraryUnload(Handle_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // The status of the load (0: loaded).
  NotesStatus Status() const { return Status_; }
  // A function of the library by name, as Function gives it; nullptr when not loaded.
  template <class F>
  F Function(const char* name) const {
    if (Status_ != 0) return nullptr;
    return reinterpret_cast<F>(static_cast<NotesLibrary*>(Handle_)->Function(name));
  }

 private:
  NotesApi& Notes_;
  LibraryHandle Handle_ = nullptr;
  NotesStatus Status_ = 0;
};
