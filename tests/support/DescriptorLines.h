// A line sink that writes each line with its end to a file descriptor at
// once: what a child process wrote before it died stays for its parent.
#pragma once

#include "platform/LineSink.h"

class DescriptorLines final : public LineSink {
 public:
  // descriptor stays the caller's to close.
  explicit DescriptorLines(int descriptor) : Descriptor_(descriptor) {}
  void WriteLine(const char* text) override;

 private:
  int Descriptor_;
};
