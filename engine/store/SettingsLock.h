// The settings lock of a data directory: an exclusive lock on the file
// notes.ini.lock beside notes.ini, held while the object lives, so that a
// change that spans notes.ini and the key files (tesseldb init) is made by
// one process at a time. Waits for another holder.
#pragma once

#include <string>

namespace store {

class SettingsLock {
 public:
  explicit SettingsLock(const std::string& dataDir);
  ~SettingsLock();
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;
  // False when the lock file could not be opened or locked.
  bool Held() const { return Fd_ >= 0; }

 private:
  int Fd_ = -1;
};

}  // namespace store
