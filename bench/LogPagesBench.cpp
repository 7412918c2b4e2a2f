// Tesseld itself (the program of app/main.cpp on the same platform), with
// SQLite's default file system wrapped so that it counts the pages written
// to the write-ahead logs: scripts/bench runs it on manifests of 1 and of
// 1,024 small forms and takes the pages an element's commit adds.
//
//   bench_log_pages TESSELD-ARGUMENTS...
// Runs as tesseld does, exit code included, and writes "log pages: N" on
// standard error at the end.
#include <sqlite3.h>

#include <csignal>
#include <cstdio>

#include "app/Program.h"
#include "engine/Engine.h"
#include "platform/posix/CurlHttpApi.h"
#include "platform/posix/NoThrowPlatform.h"
#include "platform/posix/PosixSystemApi.h"
#include "platform/posix/StandardOutputLines.h"

namespace {

// SQLite writes a log frame as its 24-byte header, then the page.
constexpr int FrameHeaderBytes = 24;

sqlite3_vfs* Real = nullptr;
sqlite3_vfs Counting;
sqlite3_io_methods LogMethods;
const sqlite3_io_methods* RealLogMethods = nullptr;
long LogPages = 0;

// A log file keeps the real file system's methods but its write, which
// counts the frames and hands on.
int CountingWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  if (amount == FrameHeaderBytes) ++LogPages;
  return RealLogMethods->xWrite(file, data, amount, offset);
}

int CountingOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  int rc = Real->xOpen(Real, name, file, flags, outFlags);
  if (rc != SQLITE_OK || (flags & SQLITE_OPEN_WAL) == 0 || file->pMethods == nullptr) return rc;
  if (RealLogMethods == nullptr) {
    RealLogMethods = file->pMethods;
    LogMethods = *file->pMethods;
    LogMethods.xWrite = &CountingWrite;
  }
  file->pMethods = &LogMethods;
  return rc;
}

void InstallCountingFileSystem() {
  Real = sqlite3_vfs_find(nullptr);
  Counting = *Real;
  Counting.zName = "bench-log-pages";
  Counting.pAppData = Real;
  Counting.xOpen = &CountingOpen;
  sqlite3_vfs_register(&Counting, 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  InstallCountingFileSystem();
  int code = 0;
  {
    Engine engine;
    PosixSystemApi system;
    CurlHttpApi http(system);
    StandardOutputLines lines;
    NoThrowPlatform guarded(Platform{&engine, &http, &system, &lines});
    code = RunProgram(argc, argv, guarded.Interfaces());
  }
  std::fprintf(stderr, "log pages: %ld\n", LogPages);
  return code;
}
