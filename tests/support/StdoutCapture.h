// Captures what the process writes to standard output while it lives, as
// lines; when the running test has failed, they are replayed on standard error.
#pragma once

#include <string>
#include <vector>

class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // The lines written so far, without their line ends.
  std::vector<std::string> Lines();

 private:
  int SavedStdout_ = -1;
  int File_ = -1;
};
