/*
 * Writes unbuffered, resuming after short writes and interrupts; any other failure silently drops
 * the rest of the line.
 */
#include "tests/support/DescriptorLines.h"

#include <unistd.h>

#include <cerrno>
#include <string>

void DescriptorLines::WriteLine(const char* text) {
  std::string line = std::string(text) + "\n";
  for (size_t done = 0; done < line.size();) {
    ssize_t wrote = write(Descriptor_, line.data() + done, line.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<size_t>(wrote);
  }
}
