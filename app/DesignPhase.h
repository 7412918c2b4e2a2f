// The design phase of a run: load the manifest, apply the design sets, set
// the title, ensure a default view and report the build.
#pragma once

class AppRunSettings;
class ExecEnvironment;

// The run's exit code: ExitCode::Success, ExitCode::DesignIncomplete when the
// design was applied with errors, or ExitCode::Failure when the manifest could
// not be loaded (the run then closes down without the completion banner).
int RunDesignPhase(ExecEnvironment* environment, AppRunSettings* settings);
