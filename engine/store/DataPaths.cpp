/*
 * Finds the data directory from the environment and turns a relative database path into an
 * absolute file beneath it. ResolveDatabaseFile resolves dataDir again for itself, so it does not
 * depend on ResolveDataDirectory having run. It vets the path's text before touching the disk,
 * then walks the directories, resolving each one and comparing it with the base before going
 * deeper. Within makes that comparison on text alone, so both of its arguments must already be
 * resolved.
 */
#include "engine/store/DataPaths.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "engine/EngineErrors.h"
#include "engine/store/PrivateFiles.h"

namespace store {

bool MakeDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 steps over a leading slash: "/a/b" yields "/a", then "/a/b", and
    // never an empty first part.
    size_t next = path.find('/', pos + 1);
    partial = path.substr(0, next);
    if (!partial.empty() && !MakePrivateDirectory(partial)) return false;
    pos = next;
  }
  struct stat st;
  // MakePrivateDirectory also accepts a name that exists as a plain file, so this last check
  // decides whether the path really is a directory.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

NotesStatus ResolveDataDirectory(std::string* out, bool create) {
  std::string dir;
  const char* env = getenv("NOTESDATA");
  if (env != nullptr && env[0] != '\0') {
    dir = env;
  } else {
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == '\0') return EngineErr::DirectoryFailed;
    dir = std::string(home) + "/.local/share/quorvane/notesdata";
  }
  struct stat st;
  if (!create && stat(dir.c_str(), &st) != 0)
    return errno == ENOENT ? EngineErr::NoDataDirectory : EngineErr::DirectoryFailed;
  if (create && !MakeDirectories(dir)) return EngineErr::DirectoryFailed;
  char real[PATH_MAX];
  if (realpath(dir.c_str(), real) == nullptr) return EngineErr::DirectoryFailed;
  *out = real;
  return 0;
}

namespace {
bool Within(const std::string& base, const std::string& path) {
  // The separator test keeps "/data2" from counting as inside "/data"; a base of "/" already ends
  // in one.
  return path == base || (path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
                          (base.back() == '/' || path[base.size()] == '/'));
}
}  // namespace

NotesStatus ResolveDatabaseFile(const std::string& dataDir, const std::string& path, bool createParents,
                                std::string* out) {
  if (path.empty() || path[0] == '/' || path[0] == '\\') return EngineErr::PathRefused;
  // "C:..." names a drive: absolute on the platform the paths come from.
  if (path.size() >= 2 && path[1] == ':' && isalpha(static_cast<unsigned char>(path[0])))
    return EngineErr::PathRefused;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == "..") return EngineErr::PathRefused;
    // Empty and "." parts vanish, so "mail//./a.nsf" becomes "mail" and "a.nsf".
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  if (parts.empty()) return EngineErr::PathRefused;
  char real[PATH_MAX];
  if (realpath(dataDir.c_str(), real) == nullptr) return EngineErr::DirectoryFailed;
  std::string base = real;
  // Walk the directories, resolving each so that no link leads outside.
  std::string dir = base;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string next = dir + "/" + parts[i];
    struct stat st;
    if (stat(next.c_str(), &st) != 0) {
      if (!createParents) {
        *out = next;
        for (size_t j = i + 1; j < parts.size(); ++j) *out += "/" + parts[j];
        return 0;  // the open will find no file
      }
      // By now dir has been found to lie within base, so a directory is made only there.
      if (!MakePrivateDirectory(next)) return EngineErr::DirectoryFailed;
    }
    if (realpath(next.c_str(), real) == nullptr) return EngineErr::PathRefused;
    dir = real;
    if (!Within(base, dir)) return EngineErr::PathRefused;
  }
  std::string file = dir + "/" + parts.back();
  struct stat st;
  // A missing file is no error here, since the caller may be about to create it. A link whose
  // target does not exist fails realpath and is refused.
  if (lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (realpath(file.c_str(), real) == nullptr || !Within(base, real)) return EngineErr::PathRefused;
    file = real;
  }
  *out = file;
  return 0;
}

}  // namespace store
