/*
 * Builds the runtime over fakes for fuzz targets and can silence standard output.
 */
#include "fuzz/FuzzEnvironment.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

FuzzEnvironment::FuzzEnvironment(HttpApi* http, int32_t logLevel) {
  Settings.LogLevel = logLevel;
  std::snprintf(Settings.TargetDbName, sizeof Settings.TargetDbName, "%s", "fuzz.nsf");
  char program[] = "tesseld";
  char* argv[] = {program, nullptr};
  // The environment gets pointers to these members, which are declared before Environment_ and so
  // are destroyed after it.
  Environment_ = std::make_unique<ExecEnvironment>(1, argv, &Settings, Platform{&Notes, http, &System});
}

void SilenceStandardOutput() {
  std::fflush(stdout);
  int null = open("/dev/null", O_WRONLY);
  if (null < 0) return;
  dup2(null, STDOUT_FILENO);
  close(null);
}
