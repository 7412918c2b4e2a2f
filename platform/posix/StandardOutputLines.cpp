/*
 * Writes each line and its newline through stdio, then flushes.
 */
#include "platform/posix/StandardOutputLines.h"

#include <cstdio>

void StandardOutputLines::WriteLine(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
