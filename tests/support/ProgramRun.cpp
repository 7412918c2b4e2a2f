#include "tests/support/ProgramRun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "app/Program.h"
#include "tests/support/DescriptorLines.h"
#include "tests/support/ToolRun.h"

ProgramRunResult RunProgramInChild(const std::vector<std::string>& arguments, const Platform& platform) {
  ProgramRunResult result;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return result;
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    std::vector<std::string> copies;
    copies.push_back("tesseld");
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : copies) argv.push_back(text.data());
    argv.push_back(nullptr);
    DescriptorLines lines(fds[1]);
    Platform withLines = platform;
    withLines.Lines = &lines;
    _exit(RunProgram(static_cast<int>(copies.size()), argv.data(), withLines));
  }
  close(fds[1]);
  std::string text = ReadToEnd(fds[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  result.ExitCode = child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.Lines = OutputLines(text);
  return result;
}
