/*
 * Redirects standard output before forking, so that the child inherits the redirection and the
 * parent can read the lines once waitpid returns.
 */
#include "tests/support/ProgramRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "app/Program.h"
#include "tests/support/StdoutCapture.h"

ProgramRunResult RunProgramInChild(const std::vector<std::string>& arguments, const Platform& platform) {
  ProgramRunResult result;
  StdoutCapture capture;
  pid_t child = fork();
  if (child == 0) {
    std::vector<std::string> copies;
    copies.push_back("tesseld");
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    // Pointers are taken only after copies is complete, since its growth would move the strings.
    std::vector<char*> argv;
    for (std::string& text : copies) argv.push_back(text.data());
    argv.push_back(nullptr);
    int code = RunProgram(static_cast<int>(copies.size()), argv.data(), platform);
    // _exit flushes no stdio buffers, so output still held there would be lost.
    std::fflush(stdout);
    _exit(code);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit code and gives -1.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.Lines = capture.Lines();
  return result;
}
