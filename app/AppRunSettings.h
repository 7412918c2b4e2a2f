// The run settings of this program: the command-line grammar, the usage text
// and the defaults. Every line it prints goes to the line sink it is given.
#pragma once

#include <cstdint>

#include "runtime/RunSettings.h"

class LineSink;

// Longest text a command-line argument may have.
constexpr int MaxArgumentLength = 255;

class AppRunSettings final : public RunSettings {
 public:
  // SetDefaults, then ParseCommandLine into Valid, then ReportSettings above
  // Normal; the lines go to lines, which must outlive the settings.
  AppRunSettings(int argc, char** argv, LineSink& lines);

  char ManifestURL[256] = {};
  int32_t TrapMask = 0;

  int SetDefaults() override;
  // 1 when the command line is usable; Proceed is 0 after a request for the usage.
  int ParseCommandLine(int argc, char** argv) override;
  void ShowUsage() override;
  void ReportSettings() override;

 private:
  void ApplySwitch(const char* argument);
  // The lines of the command line's messages, which quote its arguments.
  void PrintLine(const char* text);

  LineSink& Lines_;
};
