#include "engine/dxl/DxlLog.h"

#include <cstdarg>
#include <cstdio>

#include "platform/VisibleText.h"

namespace {
// A line of the log never exceeds this; longer texts are cut. It stays below
// the 511 characters at which a reader of the log would split a line, so
// that no text of the document can begin a line of its own.
constexpr size_t MaxLine = 480;

void AppendLine(std::string* log, const char* head, const char* text) {
  std::string line = head;
  line += VisibleText(text);
  if (line.size() > MaxLine) line.resize(MaxLine);
  *log += line;
  *log += "\r\n";
}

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
  char head[64];
  snprintf(head, sizeof(head), "%s at line %u, column %u: ", kind, at.Line, at.Column);
  AppendLine(&Text_, head, text);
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
  AppendLine(&Text_, "", text);
}
