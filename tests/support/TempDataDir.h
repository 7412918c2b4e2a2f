// A fresh Notes data directory for one test: made under $TMPDIR (or /tmp),
// named in NOTESDATA while it lives (the value before is put back), and
// removed at the end with everything in it and beside it.
#pragma once

#include <string>
#include <vector>

class TempDataDir {
 public:
  // The data directory is made, with a notes.ini of the given lines.
  explicit TempDataDir(const std::vector<std::string>& notesIni = {"UserName=CN=Test User/O=Example"});
  // The data directory, name in a directory of the test's own, is not made:
  // what starts on it makes it, and the test may make what it needs beside
  // it (other data directories, servers' directories, sites).
  struct Unmade {
    const char* Name = "data";
  };
  explicit TempDataDir(Unmade unmade);
  ~TempDataDir();
  TempDataDir(const TempDataDir&) = delete;
  TempDataDir& operator=(const TempDataDir&) = delete;

  // The data directory, as its real path; empty when none could be made.
  const std::string& Path() const { return Path_; }
  // The directory that holds it (itself when it was made with a notes.ini).
  const std::string& Root() const { return Root_; }

 private:
  // Makes Root_ and names Path_ in NOTESDATA.
  void Make(const std::string& dataName);

  std::string Root_;
  std::string Path_;
  std::string SavedNotesData_;
  bool HadNotesData_ = false;
};
