// Tesseld on this machine: the embedded engine, HTTP on libcurl, POSIX services.
#include <csignal>

#include "app/Program.h"
#include "engine/Engine.h"
#include "platform/posix/CurlHttpApi.h"
#include "platform/posix/PosixSystemApi.h"

int main(int argc, char** argv) {
  // The lines are written on a best effort: a reader that has gone (a pipe
  // into "head -1") fails the write, and the run goes on.
  std::signal(SIGPIPE, SIG_IGN);
  Engine engine;
  PosixSystemApi system;
  CurlHttpApi http;
  Platform platform{&engine, &http, &system};
  return RunProgram(argc, argv, platform);
}
