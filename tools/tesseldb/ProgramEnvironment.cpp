/*
 * Starting builds the environment over a sink that discards what it writes itself, then empties
 * Lines, so a command finds there only what was logged afterwards. Stopping destroys it and leaves
 * the caller's pointer null.
 */
#include "tools/tesseldb/ProgramEnvironment.h"

#include <cstdio>

#include "engine/Engine.h"
#include "platform/LineSink.h"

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
  // Works in the caller's buffer, so text must be writable and end in a zero: "50% done" is kept
  // as "50  done".
  for (char* c = text; *c != '\0'; ++c) {
    if (*c == '%') *c = ' ';
  }
  Lines.emplace_back(text);
  return 1;
}

namespace {

// Where the lines that the environment writes itself go (its override keeps
// the rest): those of its construction and destruction.
DroppedLines StartAndStopLines;

}  // namespace

std::unique_ptr<CommandEnvironment> StartCommandEnvironment(CommandSettings* settings, Engine& engine, HttpApi* http,
                                                            SystemApi* system) {
  static char program[] = "tesseldb";
  // The closing null is not part of the count of 1 passed below.
  static char* arguments[] = {program, nullptr};
  auto environment =
      std::make_unique<CommandEnvironment>(1, arguments, settings, Platform{&engine, http, system, &StartAndStopLines});
  environment->Lines.clear();
  return environment;
}

void StopCommandEnvironment(std::unique_ptr<CommandEnvironment>& environment) { environment.reset(); }
