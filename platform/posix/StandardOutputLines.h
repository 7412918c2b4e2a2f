// The program's lines on standard output.
#pragma once

#include "platform/LineSink.h"

class StandardOutputLines final : public LineSink {
 public:
  // The line and its end, flushed at once so that a reader sees each line
  // as it is written. A failed write is ignored (a closed output, a reader
  // that has gone: main ignores SIGPIPE), and the run goes on.
  void WriteLine(const char* text) override;
};
