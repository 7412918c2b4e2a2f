/*
 * Reads, replaces, appends to and creates small files and directories for their owner alone.
 * Writers set the mode explicitly after creating, since the umask can take bits from the mode
 * passed to open or mkdir. Replacement goes through a temporary file and a rename, while appending
 * and OpenPrivateFile share OpenOrMake and work on the file itself.
 */
#include "engine/store/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace store {

namespace {

constexpr mode_t FileMode = 0600;
constexpr mode_t DirectoryMode = 0700;

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  // write may take only part of the text, so each round goes on from done; a signal before any
  // byte was written is no failure.
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Opens an existing file, or makes it 0600 (the umask does not widen or
// narrow that: fchmod sets it after the create).
int OpenOrMake(const std::string& file, int access) {
  // When another process makes the file between the two opens, the exclusive create fails with
  // EEXIST and the second round opens that file instead.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = open(file.c_str(), access | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = open(file.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, FileMode);
    if (fd >= 0) {
      fchmod(fd, FileMode);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

FileRead ReadPrivateFile(const std::string& file, std::string* out) {
  // Not blocking on a FIFO: its open returns at once, and fstat refuses it.
  int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileRead::Missing : FileRead::Unreadable;
  struct stat st;
  std::string content;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buffer[8192];
  while (ok) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  if (!ok) return FileRead::Unreadable;
  *out = std::move(content);
  return FileRead::Read;
}

bool ReplacePrivateFile(const std::string& file, const std::string& content) {
  std::string temporary = file + ".tmp" + std::to_string(getpid());
  // A process of the same number that died midway may have left this name behind, and O_EXCL would
  // then refuse it.
  unlink(temporary.c_str());
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, FileMode);
  if (fd < 0) return false;
  // The content must be on the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  bool written = fchmod(fd, FileMode) == 0 && WriteAll(fd, content) && fsync(fd) == 0;
  // close comes first in the expression so that the descriptor is released even when writing
  // failed.
  written = close(fd) == 0 && written;
  if (!written || rename(temporary.c_str(), file.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool AppendPrivateFile(const std::string& file, const std::string& text) {
  int fd = OpenOrMake(file, O_WRONLY | O_APPEND);
  if (fd < 0) return false;
  struct stat st;
  bool written = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && WriteAll(fd, text);
  return close(fd) == 0 && written;
}

int OpenPrivateFile(const std::string& file) { return OpenOrMake(file, O_RDWR); }

void SyncDirectoryOf(const std::string& file) {
  size_t slash = file.find_last_of('/');
  // "notes.ini" gives ".", "/notes.ini" gives "/", and "/data/notes.ini" gives "/data".
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool MakePrivateDirectory(const std::string& dir) {
  // Only a directory made here gets its mode set; one that exists keeps the mode it has.
  if (mkdir(dir.c_str(), DirectoryMode) == 0) return chmod(dir.c_str(), DirectoryMode) == 0;
  return errno == EEXIST;
}

}  // namespace store
