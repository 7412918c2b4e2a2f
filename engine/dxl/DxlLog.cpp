#include "engine/dxl/DxlLog.h"

#include <cstdarg>
#include <cstdio>

namespace {
// A line of the log never exceeds this; longer texts are cut.
constexpr size_t MaxLine = 480;
}  // namespace

void DxlLog::Reset(bool keepWarnings) {
  Text_.clear();
  Errors_ = 0;
  Warnings_ = 0;
  KeepWarnings_ = keepWarnings;
}

void DxlLog::Rewind(const Mark& mark) {
  Text_.resize(mark.Length);
  Errors_ = mark.Errors;
  Warnings_ = mark.Warnings;
}

void DxlLog::Append(const char* kind, DxlPosition at, const char* text) {
  char line[MaxLine + 64];
  snprintf(line, sizeof(line), "%s at line %u, column %u: %s\r\n", kind, at.Line, at.Column, text);
  Text_ += line;
}

void DxlLog::Error(DxlPosition at, const char* format, ...) {
  char text[MaxLine];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  ++Errors_;
  Append("Error", at, text);
}

void DxlLog::Warning(DxlPosition at, const char* format, ...) {
  ++Warnings_;
  if (!KeepWarnings_) return;
  char text[MaxLine];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  Append("Warning", at, text);
}

void DxlLog::Note(const char* format, ...) {
  char text[MaxLine];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  Text_ += text;
  Text_ += "\r\n";
}
