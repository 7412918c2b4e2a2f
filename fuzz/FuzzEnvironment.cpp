/*
 * Fills the settings, then builds the ExecEnvironment on pointers to them and the fakes.
 */
#include "fuzz/FuzzEnvironment.h"

#include <cstdio>

FuzzEnvironment::FuzzEnvironment(HttpApi* http, int32_t logLevel) {
  Settings.LogLevel = logLevel;
  std::snprintf(Settings.TargetDbName, sizeof Settings.TargetDbName, "%s", "fuzz.nsf");
  // An array, since argv's char* cannot take a literal.
  char program[] = "tesseld";
  char* argv[] = {program, nullptr};
  Environment_ = std::make_unique<ExecEnvironment>(1, argv, &Settings, Platform{&Notes, http, &System, &Lines});
}
