// Runs one of the built programs (tesseld, tesseldb) in a child process on a
// given data directory, with standard input from /dev/null; gives back its
// exit code (-1 when it did not exit) and its standard output lines.
#pragma once

#include <string>
#include <vector>

struct BinaryRun {
  int ExitCode = -1;
  std::vector<std::string> Lines;
};

// arguments exclude the program's name.
BinaryRun RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& dataDir);
