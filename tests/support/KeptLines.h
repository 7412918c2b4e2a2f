// A line sink that keeps the lines it is given, for a test to read, as a
// reader of standard output would see them: a text that holds a line end
// is two lines.
#pragma once

#include <string>
#include <vector>

#include "platform/LineSink.h"

class KeptLines final : public LineSink {
 public:
  void WriteLine(const char* text) override;

  // The lines written since the last Take or Forget.
  const std::vector<std::string>& All() const { return Lines_; }
  // The same, which are then let go.
  std::vector<std::string> Take();
  // Lets go of the lines written so far (those of a start no test reads).
  void Forget() { Lines_.clear(); }

 private:
  std::vector<std::string> Lines_;
};
