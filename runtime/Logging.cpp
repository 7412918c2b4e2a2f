// Message lines: to the platform's lines, or to the server console while
// the runtime runs with a server's identity.
#include "runtime/Logging.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/LineSink.h"
#include "platform/NotesApi.h"
#include "platform/VisibleText.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/StatusText.h"

namespace {

constexpr size_t LineLimit = 512;

bool TracePasses(ExecEnvironment* env, int32_t traceNumber) {
  int32_t level = env->Settings->LogLevel;
  if (level != LogLevel::Trace && level != LogLevel::Debug) return false;
  int32_t filter = env->Settings->TraceFilter;
  return filter == 0 || filter == traceNumber;
}

// The message of a literal format: what the arguments bring (names, paths,
// URLs, texts of the DXL or the database) cannot end the line or drive the
// terminal.
__attribute__((format(printf, 2, 0))) void ComposeLine(char (&line)[LineLimit], const char* format, va_list args) {
  char raw[LineLimit];
  std::vsnprintf(raw, sizeof raw, format, args);
  std::snprintf(line, sizeof line, "%s", VisibleText(raw).c_str());
}

}  // namespace

int ExecEnvironment::LogMessage(char* text, const TimeDate*, int32_t) {
  // A "%" in a line would be read as a format by the console writer.
  size_t length = 0;
  for (; text[length] != '\0'; ++length) {
    if (length == LineLimit) {
      text[length] = '\0';
      break;
    }
    if (text[length] == '%') text[length] = ' ';
  }
  if (ServerIdentity && NotesStarted) {
    Notes().ConsoleLine(text, 0);
  } else {
    Lines().WriteLine(text);
  }
  return 1;
}

int LogVerbose(ExecEnvironment* env, char* text, int32_t statusNumber) {
  if (env->Settings->LogLevel >= LogLevel::Verbose) env->LogMessage(text, statusNumber);
  return 1;
}

int LogTrace(ExecEnvironment* env, const char* text, int32_t traceNumber, int32_t statusNumber) {
  if (!TracePasses(env, traceNumber)) return 1;
  char line[LineLimit];
  int written = std::snprintf(line, sizeof line, "%s (%i)", text, traceNumber);
  (void)written;  // a longer line is cut
  env->LogMessage(line, statusNumber);
  return 1;
}

int LogMessageF(ExecEnvironment* env, int32_t statusNumber, const char* format, ...) {
  char line[LineLimit];
  va_list args;
  va_start(args, format);
  ComposeLine(line, format, args);
  va_end(args);
  return env->LogMessage(line, statusNumber);
}

int LogVerboseF(ExecEnvironment* env, int32_t statusNumber, const char* format, ...) {
  if (env->Settings->LogLevel < LogLevel::Verbose) return 1;
  char line[LineLimit];
  va_list args;
  va_start(args, format);
  ComposeLine(line, format, args);
  va_end(args);
  return env->LogMessage(line, statusNumber);
}

int LogTraceF(ExecEnvironment* env, int32_t traceNumber, const char* format, ...) {
  if (!TracePasses(env, traceNumber)) return 1;
  char line[LineLimit];
  va_list args;
  va_start(args, format);
  ComposeLine(line, format, args);
  va_end(args);
  return LogTrace(env, line, traceNumber);
}

void LogStatusText(ExecEnvironment* env, uint16_t status, int32_t statusNumber) {
  char line[LineLimit];
  FormatStatusText(status, env, line);
  env->LogMessage(line, statusNumber);
}
