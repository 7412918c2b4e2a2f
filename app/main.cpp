// Tesseld on this machine: the embedded engine, HTTP on libcurl, POSIX services.
#include <csignal>
#include <malloc.h>

#include "app/Program.h"
#include "engine/Engine.h"
#include "platform/posix/CurlHttpApi.h"
#include "platform/posix/NoThrowPlatform.h"
#include "platform/posix/PosixSystemApi.h"
#include "platform/posix/StandardOutputLines.h"

int main(int argc, char** argv) {
  // The lines are written on a best effort: a reader that has gone (a pipe
  // into "head -1") fails the write, and the run goes on.
  std::signal(SIGPIPE, SIG_IGN);
  // Blocks of 1 MiB and more (the values near the importer's 10 MB text
  // limit) are mapped and given back when freed. The allocator's own
  // threshold rises once such a block is freed, after which they stayed in
  // the heap and a design of great items peaked a good part higher.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  Engine engine;
  PosixSystemApi system;
  CurlHttpApi http(system);
  StandardOutputLines lines;
  NoThrowPlatform guarded(Platform{&engine, &http, &system, &lines});
  return RunProgram(argc, argv, guarded.Interfaces());
}
