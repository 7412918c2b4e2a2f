// Runs the program in a child process, as a process would run it, and gives
// back its exit code and the lines it wrote: RunProgram itself on a platform
// the test builds, or one of the built programs (tesseld, tesseldb) with
// standard input from /dev/null and standard output on a pipe.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/Platform.h"

struct ProgramRunResult {
  int ExitCode = -1;  // 128 and the signal when one ended it; -1 when it could not be started
  std::vector<std::string> Lines;
};

// Runs RunProgram; the child's line sink hands the lines back, the one of
// platform is not used (it may be null). The child ends without releasing
// what the run left behind, as the process would. arguments exclude the
// program's name.
ProgramRunResult RunProgramInChild(const std::vector<std::string>& arguments, const Platform& platform);

// Where a built program's standard error goes.
enum class StandardError {
  Dropped,  // to /dev/null
  Kept,     // the test's own, where a sanitizer reports
  InLines,  // into the pipe of standard output, as a shell's 2>&1
};

struct StartedProgram {
  pid_t Pid = -1;   // -1 when it could not be started
  int Output = -1;  // the reading end of its standard output, the caller's to close
  std::chrono::steady_clock::time_point Started;
};

// Starts a built program; arguments exclude its name; settings ("NAME=value",
// NOTESDATA among them) are added to the child's environment.
// addressSpaceBytes, when not 0, limits the child's address space (RLIMIT_AS).
StartedProgram StartBuiltProgram(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& settings,
                                 StandardError errors = StandardError::Dropped, size_t addressSpaceBytes = 0);

struct FinishedProgram : ProgramRunResult {
  bool TimedOut = false;   // killed when its time was up
  double Seconds = 0;      // from its start to its end
  long PeakMegabytes = 0;  // its peak resident memory
};

// Reads a started program's output to its end, closes it and waits for the
// program; when maxSeconds is not 0 and it has not ended by then, kills it.
FinishedProgram FinishBuiltProgram(const StartedProgram& started, int maxSeconds = 0);

// Starts a built program on dataDir (NOTESDATA) and finishes it.
ProgramRunResult RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string& dataDir, StandardError errors = StandardError::Dropped);

// The lines of a program's output, without their line ends.
std::vector<std::string> OutputLines(const std::string& text);
