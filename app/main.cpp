// Tesseld on this machine: the embedded engine, HTTP on libcurl, POSIX services.
#include "app/Program.h"
#include "engine/Engine.h"
#include "platform/posix/CurlHttpApi.h"
#include "platform/posix/NoThrowPlatform.h"
#include "platform/posix/PosixSystemApi.h"

int main(int argc, char** argv) {
  Engine engine;
  PosixSystemApi system;
  CurlHttpApi http;
  NoThrowPlatform guarded(Platform{&engine, &http, &system});
  return RunProgram(argc, argv, guarded.Interfaces());
}
