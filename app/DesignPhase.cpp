/*
 * Runs the design work of one run in a fixed order: create the manager, load the manifest, apply
 * the design sets, ensure a default view, then report. A missing manager or manifest ends the
 * phase at once with Failure, whereas errors in the design sets only change the exit code and the
 * later steps still run. The environment is borrowed and stays alive for the caller to shut down.
 */
#include "app/DesignPhase.h"

#include <cstdio>
#include <memory>
#include <new>

#include "app/AppRunSettings.h"
#include "app/Program.h"
#include "design/DesignManager.h"
#include "runtime/DatabaseServices.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"

namespace {

constexpr int RuntimeBuild = 106;
constexpr int TrapDesignPhase = 0x0001;

}  // namespace

int RunDesignPhase(ExecEnvironment* environment, AppRunSettings* settings) {
  // The nothrow form gives null when memory runs out, so the shortage becomes a message and an
  // exit code instead of an exception.
  std::unique_ptr<DesignManager> manager(new (std::nothrow) DesignManager(environment));
  if (!manager) {
    LogMessageF(environment, 0, "QMB0044S: Insufficient memory to create the design manager.");
    return ExitCode::Failure;
  }

  char text[50];
  if (settings->LogLevel >= LogLevel::Verbose) {
    snprintf(text, sizeof text, "VARerera ZI Duvozaz 3.12.0 (build: %i)", RuntimeBuild);
    LogMessageF(environment, 0, "QMB0036I: Using Runtime Version: %s.", text);
    manager->GetVersionText(text);
    LogMessageF(environment, 0, "QMB0037I: Using Design Manager Version: %s.", text);
  }

  if (!manager->LoadManifest(settings->ManifestURL)) {
    LogMessageF(environment, 0, "QMB0032E: Unable to load the design manifest, processing abandoned.");
    return ExitCode::Failure;
  }

  LogMessageF(environment, 0, "QMB0033I: Loading database design elements from the Internet, please wait.....");
  int exitCode = ExitCode::Success;
  if (manager->ApplyAllDesignSets()) {
    LogMessageF(environment, 0, "QMB0034I: The database design has been applied to the database.");
    // An update run keeps the title the database already has, and so does a run whose design sets
    // failed.
    if (!settings->UpdateDesign) {
      char title[128];
      manager->GetDatabaseTitle(title);
      SetDatabaseTitle(environment, title);
      if (settings->LogLevel >= LogLevel::Verbose)
        LogMessageF(environment, 0, "QMB0038I: The database title has been set to '%s'.", title);
    }
  } else {
    LogMessageF(environment, 0,
                "QMB0035E: Errors were experienced while loading designs, database design is incomplete.");
    // An incomplete database must be visible to a script that checks the exit code.
    exitCode = ExitCode::DesignIncomplete;
  }

  // Returns nothing, so a failure in here is logged but leaves the exit code as it is.
  manager->EnsureDefaultView(environment->RepositoryDatabase);
  manager.reset();

  LogMessageF(environment, 0, "QMB0039I: The database '%s' has been built on '%s'.", settings->TargetDbName,
              settings->TargetServer);
  // The mask is tested bit by bit: -Z:1 and -Z:3 trigger this trap, -Z:2 does not.
  if (settings->TrapMask & TrapDesignPhase) {
    char reason[512];
    snprintf(reason, sizeof reason, "QMB0040I: Trap %i has been triggered.", 1);
    LogMessageF(environment, 0, "%s", reason);
    environment->ReportPanic(reason);
  }
  return exitCode;
}
