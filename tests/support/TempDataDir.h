// A fresh Notes data directory for one test: made under $TMPDIR (or /tmp),
// named in NOTESDATA while it lives, with a notes.ini of the given lines,
// and removed with everything in it at the end.
#pragma once

#include <string>
#include <vector>

class TempDataDir {
 public:
  explicit TempDataDir(const std::vector<std::string>& notesIni = {"UserName=CN=Test User/O=Example"});
  ~TempDataDir();
  TempDataDir(const TempDataDir&) = delete;
  TempDataDir& operator=(const TempDataDir&) = delete;

  const std::string& Path() const { return Path_; }

 private:
  std::string Path_;
  std::string SavedNotesData_;
  bool HadNotesData_ = false;
};
