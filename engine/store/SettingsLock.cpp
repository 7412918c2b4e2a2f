/*
 * Takes an exclusive flock on construction and lets it go by closing the descriptor.
 */
#include "engine/store/SettingsLock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "engine/store/PrivateFiles.h"

namespace store {

SettingsLock::SettingsLock(const std::string& dataDir) {
  int fd = OpenPrivateFile(dataDir + "/notes.ini.lock");
  if (fd < 0) return;
  int rc;
  // A signal can interrupt the wait, which then starts again.
  while ((rc = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    close(fd);
    return;
  }
  Fd_ = fd;
}

SettingsLock::~SettingsLock() {
  if (Fd_ >= 0) close(Fd_);
}

}  // namespace store
