// The logging entry points besides ExecEnvironment::LogMessage. Each returns 1.
#pragma once

#include <cstdint>

class ExecEnvironment;

// The trace numbers that a trace filter (-T:n) selects: each part of the
// program traces under its own.
namespace TraceNumber {
constexpr int32_t Runtime = 1;
constexpr int32_t Resource = 20;
constexpr int32_t Design = 24;
}  // namespace TraceNumber

// Writes through LogMessage at the Verbose level and above.
int LogVerbose(ExecEnvironment* env, char* text, int32_t statusNumber = 0);
// At the Trace and Debug levels, when the trace filter lets traceNumber
// through: writes "text (traceNumber)".
int LogTrace(ExecEnvironment* env, const char* text, int32_t traceNumber, int32_t statusNumber = 0);
// Writes a labelled dump of length bytes, 16 a row.
int LogHexDump(ExecEnvironment* env, const void* data, int32_t length, int32_t statusNumber);

// Formatted forms: the format is a literal, formatted into a 512-byte buffer;
// control characters and bytes that are not UTF-8 in the result are written
// escaped (VisibleText), so that one call writes one line.
int LogMessageF(ExecEnvironment* env, int32_t statusNumber, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int LogVerboseF(ExecEnvironment* env, int32_t statusNumber, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int LogTraceF(ExecEnvironment* env, int32_t traceNumber, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The second line after a failed Notes call: FormatStatusText, then LogMessage.
void LogStatusText(ExecEnvironment* env, uint16_t status, int32_t statusNumber = 0);
