// Runs RunProgram in a child process, as the program would run, and gives
// back its exit code and the lines it wrote (to its line sink, which the
// child replaces with one that hands them back). The child ends without
// releasing what the run left behind, as the process would.
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"

struct ProgramRunResult {
  int ExitCode = -1;
  std::vector<std::string> Lines;
};

// arguments exclude the program's name; the line sink of platform is not
// used (it may be null).
ProgramRunResult RunProgramInChild(const std::vector<std::string>& arguments, const Platform& platform);
