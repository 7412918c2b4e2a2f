// What the commands that run the program's own design code share (check-
// manifest, digest, plan): run settings without a target database, a
// runtime environment that keeps the lines it logs instead of writing them,
// and drops those of its start and stop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/RunSettings.h"
#include "runtime/ExecEnvironment.h"

class Engine;
class HttpApi;
class SystemApi;

// The settings of a command: no target database; the level of the lines
// kept, the update and signing switches as a run would have them.
class CommandSettings final : public RunSettings {
 public:
  explicit CommandSettings(const char* usage) : Usage_(usage) { SetDefaults(); }
  int SetDefaults() override;
  // Each command reads its own arguments.
  int ParseCommandLine(int, char**) override { return 1; }
  void ShowUsage() override;
  void ReportSettings() override {}

 private:
  const char* Usage_;
};

// The runtime environment of a run that keeps the lines it logs, with each
// "%" made a blank as a run writes it.
class CommandEnvironment final : public ExecEnvironment {
 public:
  using ExecEnvironment::ExecEnvironment;
  using ExecEnvironment::LogMessage;
  int LogMessage(char* text, const TimeDate*, int32_t) override;

  std::vector<std::string> Lines;
};

// The environment started over the engine and the platform given, with no
// line kept from its start: the start and the stop report on the runtime
// and on a target database that a command does not have.
std::unique_ptr<CommandEnvironment> StartCommandEnvironment(CommandSettings* settings, Engine& engine, HttpApi* http,
                                                            SystemApi* system);
// Ends it, dropping the lines of its stop.
void StopCommandEnvironment(std::unique_ptr<CommandEnvironment>& environment);
