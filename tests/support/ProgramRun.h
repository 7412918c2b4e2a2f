// Runs RunProgram in a child process, as the program would run, and gives
// back its exit code and the lines it wrote to standard output. The child
// ends without releasing what the run left behind, as the process would.
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"

struct ProgramRunResult {
  int ExitCode = -1;
  std::vector<std::string> Lines;
};

// arguments exclude the program's name.
ProgramRunResult RunProgramInChild(const std::vector<std::string>& arguments, const Platform& platform);
