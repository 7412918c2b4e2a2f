// The run settings: everything the command line decides. The runtime and the
// logging know them only through this base; AppRunSettings fills them.
#pragma once

#include <cstdint>

// Logging levels.
namespace LogLevel {
constexpr int32_t Normal = 20;
constexpr int32_t Verbose = 30;
constexpr int32_t Trace = 40;
constexpr int32_t Debug = 50;
}  // namespace LogLevel

class RunSettings {
 public:
  int32_t Proceed = 0;
  int32_t Valid = 0;
  int32_t CreateDatabase = 0;
  int32_t UpdateDesign = 0;
  int32_t SignElements = 0;
  int32_t ReuseExistingDatabase = 0;
  int32_t LogLevel = 0;
  int32_t TraceFilter = 0;
  char TargetServer[257] = {};
  char TargetDbName[257] = {};

  virtual int SetDefaults() = 0;
  virtual int ParseCommandLine(int argc, char** argv) = 0;
  virtual void ShowUsage() = 0;
  virtual void ReportSettings() = 0;

 protected:
  // Deleted through the derived type only.
  ~RunSettings() = default;
};
