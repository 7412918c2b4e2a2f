/*
 * Points NOTESDATA at a new directory holding a notes.ini and puts the variable back before
 * deleting the directory. As the environment belongs to the whole process, lifetimes of two such
 * objects must nest.
 */
#include "tests/support/TempDataDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

TempDataDir::TempDataDir(const std::vector<std::string>& notesIni) {
  const char* saved = std::getenv("NOTESDATA");
  // Unset and empty are kept apart, so that the destructor restores whichever it was.
  HadNotesData_ = saved != nullptr;
  if (HadNotesData_) SavedNotesData_ = saved;
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/notesdata-XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr) Path_ = pattern;
  std::FILE* ini = std::fopen((Path_ + "/notes.ini").c_str(), "w");
  if (ini != nullptr) {
    for (const std::string& line : notesIni) std::fprintf(ini, "%s\n", line.c_str());
    std::fclose(ini);
  }
  setenv("NOTESDATA", Path_.c_str(), 1);
}

TempDataDir::~TempDataDir() {
  if (HadNotesData_) {
    setenv("NOTESDATA", SavedNotesData_.c_str(), 1);
  } else {
    unsetenv("NOTESDATA");
  }
  std::error_code ignored;
  // The error_code overload reports file system errors there instead of throwing out of the
  // destructor.
  if (!Path_.empty()) std::filesystem::remove_all(Path_, ignored);
}
