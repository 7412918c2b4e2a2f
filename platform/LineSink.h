// Where the program writes its lines: standard output in the program
// (platform/posix/StandardOutputLines), lines kept for a test to read.
#pragma once

class LineSink {
 public:
  virtual ~LineSink() = default;
  // Writes text as one line, without its end, on a best effort: a line that
  // cannot be written is lost and the caller goes on, as it always has.
  virtual void WriteLine(const char* text) = 0;
};

// Drops every line: for runs whose lines no one reads.
class DroppedLines final : public LineSink {
 public:
  void WriteLine(const char*) override {}
};
