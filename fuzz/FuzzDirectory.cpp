/*
 * Makes a uniquely named temporary directory once and gives every caller the same path.
 */
#include "fuzz/FuzzDirectory.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

namespace {

std::string* Made = nullptr;

void Remove() {
  std::error_code ignored;
  std::filesystem::remove_all(*Made, ignored);
}

std::string* Make() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tesseld-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "fuzz: no directory could be made\n");
    std::abort();
  }
  Made = new std::string(pattern);
  // Made must be set by now, as Remove dereferences it; the string is never deleted, so it still
  // exists at exit.
  std::atexit(Remove);
  return Made;
}

}  // namespace

const std::string& FuzzDirectory() {
  static const std::string* directory = Make();
  return *directory;
}
