/*
 * Points the standard output descriptor at a temporary file and puts the saved one back on
 * destruction. Working on the descriptor also catches output from child processes and code that
 * bypasses stdio.
 */
#include "tests/support/StdoutCapture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

StdoutCapture::StdoutCapture() {
  // Text buffered earlier belongs to the old output and must leave before the switch.
  std::fflush(stdout);
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/stdout-XXXXXX";
  File_ = mkstemp(pattern.data());
  // The file loses its name at once but lives until its last descriptor is closed, so nothing is
  // left to clean up.
  unlink(pattern.c_str());
  SavedStdout_ = dup(STDOUT_FILENO);
  dup2(File_, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() {
  std::fflush(stdout);
  // A failed assertion inside the capture wrote its report here too.
  if (::testing::Test::HasFailure()) {
    for (const std::string& line : Lines()) std::fprintf(stderr, "%s\n", line.c_str());
  }
  dup2(SavedStdout_, STDOUT_FILENO);
  close(SavedStdout_);
  close(File_);
}

std::vector<std::string> StdoutCapture::Lines() {
  std::fflush(stdout);
  std::string text;
  char buffer[4096];
  off_t offset = 0;
  ssize_t got;
  // pread leaves the file offset alone, which the writing descriptor shares, so Lines can be
  // called in the middle of a capture.
  while ((got = pread(File_, buffer, sizeof buffer, offset)) > 0) {
    text.append(buffer, static_cast<size_t>(got));
    offset += got;
  }
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
