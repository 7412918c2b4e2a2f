/*
 * Saves NOTESDATA, makes a uniquely named directory and points the variable at the data path in
 * it, all in Make, which both constructors use; the destructor undoes this. The variable belongs
 * to the whole process, so objects whose lives overlap must end in reverse order.
 */
#include "tests/support/TempDataDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

TempDataDir::TempDataDir(const std::vector<std::string>& notesIni) {
  Make("");
  std::FILE* ini = std::fopen((Path_ + "/notes.ini").c_str(), "w");
  if (ini != nullptr) {
    for (const std::string& line : notesIni) std::fprintf(ini, "%s\n", line.c_str());
    std::fclose(ini);
  }
}

TempDataDir::TempDataDir(Unmade unmade) { Make(unmade.Name); }

void TempDataDir::Make(const std::string& dataName) {
  const char* saved = std::getenv("NOTESDATA");
  HadNotesData_ = saved != nullptr;
  // Copied, because the setenv below may invalidate the pointer getenv gave.
  if (HadNotesData_) SavedNotesData_ = saved;
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/notesdata-XXXXXX";
  // The real path: a test compares paths that a program resolved.
  std::error_code error;
  // mkdtemp writes the final name into pattern; on failure Root_ and Path_ stay empty.
  if (mkdtemp(pattern.data()) != nullptr) Root_ = std::filesystem::canonical(pattern, error).string();
  Path_ = Root_.empty() || dataName.empty() ? Root_ : Root_ + "/" + dataName;
  setenv("NOTESDATA", Path_.c_str(), 1);
}

TempDataDir::~TempDataDir() {
  // A variable that was unset is removed again, not left set to an empty value.
  if (HadNotesData_) {
    setenv("NOTESDATA", SavedNotesData_.c_str(), 1);
  } else {
    unsetenv("NOTESDATA");
  }
  std::error_code ignored;
  if (!Root_.empty()) std::filesystem::remove_all(Root_, ignored);
}
