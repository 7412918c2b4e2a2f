// The importer's result log: text lines ending in CR LF, errors and
// warnings each with the line and column of the input they concern. A text
// keeps its control characters escaped (VisibleText): what it quotes from the
// document never ends a line of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A place in the input: 1-based line and column (in characters).
struct DxlPosition {
  uint32_t Line = 1;
  uint32_t Column = 1;
};

class DxlLog {
 public:
  // Empties the log; warnings are recorded only when keepWarnings is set.
  void Reset(bool keepWarnings);
  void Error(DxlPosition at, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void Warning(DxlPosition at, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // A line without a position (the closing summary).
  void Note(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Where the log stands, to take it back there with Rewind.
  struct Mark {
    size_t Length = 0;
    size_t Errors = 0;
    size_t Warnings = 0;
  };
  Mark Here() const { return {Text_.size(), Errors_, Warnings_}; }
  void Rewind(const Mark& mark);

  size_t Errors() const { return Errors_; }
  size_t Warnings() const { return Warnings_; }
  const std::string& Text() const { return Text_; }

 private:
  void Append(const char* kind, DxlPosition at, const char* text);

  std::string Text_;
  size_t Errors_ = 0;
  size_t Warnings_ = 0;
  bool KeepWarnings_ = true;
};
