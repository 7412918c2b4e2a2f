// The program from its command line to its exit code, on a given platform.
#pragma once

#include "platform/Platform.h"

// Exit codes.
namespace ExitCode {
constexpr int Success = 0;
constexpr int DesignIncomplete = 8;
constexpr int Failure = 16;
}  // namespace ExitCode

// Runs the program on platform, writing its lines to platform.Lines; the
// exit code.
int RunProgram(int argc, char** argv, const Platform& platform);
