/*
 * Lets a command run the program's design code without its usual output. The settings supply
 * defaults, and the environment collects log lines in Lines for the command to read. Start and
 * stop each run under a QuietStandardOutput, whose scope decides how long output is discarded.
 */
#include "tools/tesseldb/ProgramEnvironment.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "engine/Engine.h"

int CommandSettings::SetDefaults() {
  Proceed = 1;
  Valid = 1;
  CreateDatabase = 0;
  LogLevel = LogLevel::Normal;
  TraceFilter = 0;
  return 1;
}

void CommandSettings::ShowUsage() { std::fprintf(stderr, "usage: tesseldb %s\n", Usage_); }

int CommandEnvironment::LogMessage(char* text, const TimeDate*, int32_t) {
  for (char* c = text; *c != '\0'; ++c) {
    if (*c == '%') *c = ' ';
  }
  Lines.emplace_back(text);
  return 1;
}

QuietStandardOutput::QuietStandardOutput() {
  // Text already buffered must reach the real output before the descriptor is switched.
  std::fflush(stdout);
  Saved_ = dup(STDOUT_FILENO);
  int nowhere = open("/dev/null", O_WRONLY);
  if (nowhere >= 0) {
    dup2(nowhere, STDOUT_FILENO);
    close(nowhere);
  }
}

QuietStandardOutput::~QuietStandardOutput() {
  // Text buffered in the meantime is flushed while the descriptor still leads to /dev/null; after
  // the restore it would appear in the command's output.
  std::fflush(stdout);
  if (Saved_ >= 0) {
    dup2(Saved_, STDOUT_FILENO);
    close(Saved_);
  }
}

std::unique_ptr<CommandEnvironment> StartCommandEnvironment(CommandSettings* settings, Engine& engine, HttpApi* http,
                                                            SystemApi* system) {
  static char program[] = "tesseldb";
  static char* arguments[] = {program, nullptr};
  std::unique_ptr<CommandEnvironment> environment;
  {
    QuietStandardOutput quiet;
    environment = std::make_unique<CommandEnvironment>(1, arguments, settings, Platform{&engine, http, system});
  }
  environment->Lines.clear();
  return environment;
}

void StopCommandEnvironment(std::unique_ptr<CommandEnvironment>& environment) {
  QuietStandardOutput quiet;
  environment.reset();
}
