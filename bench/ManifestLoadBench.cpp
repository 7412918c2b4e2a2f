// Loads and parses one manifest file through DesignManager::LoadManifest on
// the real engine, in a data directory of its own, and nothing else:
// scripts/bench times it and takes its peak memory beside xmllint's.
//
//   bench_manifest_load FILE
// Exits 0 when the manifest loaded, 1 otherwise.
#include <cstdio>
#include <memory>
#include <string>

#include "design/DesignManager.h"
#include "engine/Engine.h"
#include "platform/posix/CurlHttpApi.h"
#include "platform/posix/PosixSystemApi.h"
#include "platform/posix/StandardOutputLines.h"
#include "runtime/ExecEnvironment.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TempDataDir.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_manifest_load FILE\n");
    return 2;
  }
  std::string source = std::string("file://") + argv[1];
  TempDataDir dataDir;
  Engine engine;
  PosixSystemApi system;
  CurlHttpApi http(system);
  StandardOutputLines lines;
  TestRunSettings settings;
  char program[] = "bench_manifest_load";
  char* arguments[] = {program, nullptr};
  int loaded = 0;
  {
    auto environment =
        std::make_unique<ExecEnvironment>(1, arguments, &settings, Platform{&engine, &http, &system, &lines});
    auto manager = std::make_unique<DesignManager>(environment.get());
    loaded = manager->LoadManifest(source.c_str());
  }
  return loaded ? 0 : 1;
}
