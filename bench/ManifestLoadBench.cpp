// Loads and parses one manifest file through DesignManager::LoadManifest on
// the real engine, in a data directory of its own, and nothing else:
// scripts/bench times it and takes its peak memory beside xmllint's.
//
//   bench_manifest_load FILE
// Exits 0 when the manifest loaded, 1 otherwise.
//
// It starts what loading a manifest file needs, as tesseldb check-manifest
// does: the runtime over the engine, without a target database (whose
// creation, a run's first step, is most of what a run's start costs) and
// without an HTTP client, which a file source never reaches. Linked with
// --as-needed, it does not load libcurl and the 25 libraries behind it.
#include <cstdio>
#include <memory>
#include <string>

#include "design/DesignManager.h"
#include "engine/Engine.h"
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
  StandardOutputLines lines;
  TestRunSettings settings;
  settings.CreateDatabase = 0;
  settings.TargetDbName[0] = '\0';
  char program[] = "bench_manifest_load";
  char* arguments[] = {program, nullptr};
  int loaded = 0;
  {
    auto environment = std::make_unique<ExecEnvironment>(1, arguments, &settings, Platform{&engine, nullptr, &system, &lines});
    auto manager = std::make_unique<DesignManager>(environment.get());
    loaded = manager->LoadManifest(source.c_str());
  }
  return loaded ? 0 : 1;
}
