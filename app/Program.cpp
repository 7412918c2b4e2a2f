#include "app/Program.h"

#include <cstdio>
#include <new>

#include "app/AppRunSettings.h"
#include "app/DesignPhase.h"
#include "platform/LineSink.h"
#include "runtime/ExecEnvironment.h"

namespace {

constexpr const char* ProductName = "Quorvane";
constexpr const char* ProgramName = "Tesseld";
constexpr const char* VersionText = "2.1.0 Build 59";

void PrintBanner(LineSink& lines, const char* ending) {
  char line[512];
  std::snprintf(line, sizeof line, "%s (%s) Version: %s %s", ProductName, ProgramName, VersionText, ending);
  lines.WriteLine(line);
}

// A runtime environment that did not initialise is neither shut down nor
// destroyed: whatever it started stays in place until the process ends. It
// is kept reachable here so that it is not mistaken for a leak.
void LeaveUntilProcessEnds(ExecEnvironment* environment) {
  [[maybe_unused]] static ExecEnvironment* left = nullptr;
  left = environment;
}

void CloseDown(ExecEnvironment* environment, AppRunSettings* settings) {
  environment->Shutdown();
  delete environment;
  delete settings;
}

}  // namespace

int RunProgram(int argc, char** argv, const Platform& platform) {
  LineSink& lines = *platform.Lines;
  PrintBanner(lines, "is starting.");

  AppRunSettings* settings = new (std::nothrow) AppRunSettings(argc, argv, lines);
  if (settings == nullptr) {
    lines.WriteLine("QMB0043S: Insufficient memory to start program execution.");
    return ExitCode::Failure;
  }
  // Deleting the settings writes nothing, so even the paths that end the run
  // at once release them.
  if (!settings->Proceed) {
    delete settings;
    return ExitCode::Success;
  }
  if (!settings->Valid) {
    delete settings;
    lines.WriteLine("QMB0030S: Unable to start program execution.");
    return ExitCode::Failure;
  }

  ExecEnvironment* environment = new (std::nothrow) ExecEnvironment(argc, argv, settings, platform);
  if (environment == nullptr) {
    delete settings;
    lines.WriteLine("QMB0043S: Insufficient memory to start program execution.");
    return ExitCode::Failure;
  }
  if (!environment->Initialised) {
    LeaveUntilProcessEnds(environment);
    lines.WriteLine("QMB0030S: Unable to start program execution.");
    return ExitCode::Failure;
  }

  int exitCode = RunDesignPhase(environment, settings);
  CloseDown(environment, settings);
  if (exitCode == ExitCode::Failure) return exitCode;

  PrintBanner(lines, "has completed normally.");
  return exitCode;
}
