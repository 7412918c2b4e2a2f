// Runs one of the built programs (tesseld, tesseldb) in a child process on a
// given data directory, with standard input from /dev/null and standard
// output on a pipe.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct StartedProgram {
  pid_t Pid = -1;   // -1 when it could not be started
  int Output = -1;  // the reading end of its standard output, the caller's to close
};

// arguments exclude the program's name; settings ("NAME=value", NOTESDATA
// among them) are added to the child's environment. Standard error is kept
// when keepStandardError, else thrown away. addressSpaceBytes, when not 0,
// limits the child's address space (RLIMIT_AS).
StartedProgram StartBuiltProgram(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& settings, bool keepStandardError = false,
                                 size_t addressSpaceBytes = 0);

// Reads descriptor to its end, then closes it.
std::string ReadToEnd(int descriptor);

// The lines of a program's output, without their line ends.
std::vector<std::string> OutputLines(const std::string& text);

struct BinaryRun {
  int ExitCode = -1;  // -1 when it did not exit
  std::vector<std::string> Lines;
};

// Runs a built program to its end on dataDir; arguments exclude its name.
BinaryRun RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& dataDir);
