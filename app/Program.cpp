#include "app/Program.h"

#include <cstdio>
#include <new>

#include "app/AppRunSettings.h"
#include "app/DesignPhase.h"
#include "runtime/ExecEnvironment.h"

namespace {

constexpr const char* ProductName = "Quorvane";
constexpr const char* ProgramName = "Tesseld";
constexpr const char* VersionText = "2.1.0 Build 59";

void PrintLine(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void PrintBanner(const char* ending) {
  char line[512];
  std::snprintf(line, sizeof line, "%s (%s) Version: %s %s", ProductName, ProgramName, VersionText, ending);
  PrintLine(line);
}

void CloseDown(ExecEnvironment* environment, AppRunSettings* settings) {
  environment->Shutdown();
  delete environment;
  delete settings;
}

}  // namespace

int RunProgram(int argc, char** argv, const Platform& platform) {
  PrintBanner("is starting.");

  AppRunSettings* settings = new (std::nothrow) AppRunSettings(argc, argv);
  if (settings == nullptr) {
    PrintLine("QMB0043S: Insufficient memory to start program execution.");
    return ExitCode::Failure;
  }
  if (!settings->Proceed) return ExitCode::Success;
  if (!settings->Valid) {
    PrintLine("QMB0030S: Unable to start program execution.");
    return ExitCode::Failure;
  }

  ExecEnvironment* environment = new (std::nothrow) ExecEnvironment(argc, argv, settings, platform);
  if (environment == nullptr) {
    PrintLine("QMB0043S: Insufficient memory to start program execution.");
    return ExitCode::Failure;
  }
  // A runtime that did not start is left as it is: the process ends here.
  if (!environment->Initialised) {
    PrintLine("QMB0030S: Unable to start program execution.");
    return ExitCode::Failure;
  }

  int exitCode = RunDesignPhase(environment, settings);
  CloseDown(environment, settings);
  if (exitCode == ExitCode::Failure) return exitCode;

  PrintBanner("has completed normally.");
  return exitCode;
}
