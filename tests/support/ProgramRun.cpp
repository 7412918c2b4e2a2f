/*
 * Forks a child whose output goes into a pipe, then reads that pipe until it ends and collects the
 * exit status. RunProgramInChild calls RunProgram in the forked copy of the test itself, while
 * StartBuiltProgram replaces the child with a program from TESSELD_BIN_DIR. Both describe the
 * child in a StartedProgram, which FinishBuiltProgram must get once, since it closes the pipe and
 * reaps the process.
 */
#include "tests/support/ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/Program.h"
#include "tests/support/DescriptorLines.h"

namespace {

// A child killed by SIGKILL (9) gives 137, as a shell would report it.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// The arguments of a child's exec or RunProgram: name first, then a null.
std::vector<char*> ArgumentVector(std::vector<std::string>& words) {
  std::vector<char*> argv;
  // The pointers lead into words itself, so words must outlive the vector and stay unchanged while
  // it is used.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

ProgramRunResult RunProgramInChild(const std::vector<std::string>& arguments, const Platform& platform) {
  ProgramRunResult result;
  std::vector<std::string> words = {"tesseld"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = ArgumentVector(words);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return result;
  // Text still buffered here would be copied into the child and could be printed twice.
  std::fflush(stdout);
  StartedProgram started;
  started.Started = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    DescriptorLines lines(fds[1]);
    Platform withLines = platform;
    withLines.Lines = &lines;
    // _exit runs no destructors or exit handlers, so the test's own state copied by the fork is
    // not torn down in the child.
    _exit(RunProgram(static_cast<int>(words.size()), argv.data(), withLines));
  }
  // The parent must give up its writing end, or its read of the pipe would never see the end.
  close(fds[1]);
  started.Pid = child;
  started.Output = fds[0];
  if (child < 0) {
    close(fds[0]);
    return result;
  }
  // Waits without a time limit; the result keeps only the exit code and lines, not the timing and
  // memory fields.
  return FinishBuiltProgram(started);
}

StartedProgram StartBuiltProgram(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& settings, StandardError errors,
                                 size_t addressSpaceBytes) {
  StartedProgram started;
  std::string path = std::string(TESSELD_BIN_DIR) + "/" + program;
  // Built before the fork: the child only duplicates descriptors and execs.
  std::vector<std::string> words = {path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = ArgumentVector(words);
  std::vector<std::string> environment = settings;
  int fds[2];
  if (pipe(fds) != 0) return started;
  started.Started = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    if (errors == StandardError::Dropped) dup2(null, STDERR_FILENO);
    if (errors == StandardError::InLines) dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    // putenv keeps the pointer and not a copy, so the strings must live until execv.
    for (std::string& setting : environment) putenv(setting.data());
    rlimit limit{addressSpaceBytes, addressSpaceBytes};
    // Set in the child, so the test process keeps its own limits; when the limit is refused the
    // program is not run at all.
    if (addressSpaceBytes != 0 && setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    execv(path.c_str(), argv.data());
    // Reached only when execv failed: a missing program therefore shows as exit code 127, not as
    // the -1 of a failed fork.
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return started;
  }
  started.Pid = pid;
  started.Output = fds[0];
  return started;
}

FinishedProgram FinishBuiltProgram(const StartedProgram& started, int maxSeconds) {
  FinishedProgram run;
  if (started.Pid < 0) return run;
  std::string text;
  char buffer[65536];
  // Counts from the start of the program, so time the caller spent before this call is used up
  // too.
  auto deadline = started.Started + std::chrono::seconds(maxSeconds);
  for (;;) {
    if (maxSeconds != 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{started.Output, POLLIN, 0};
      // Less than one millisecond left is cut to 0 and counts as time up.
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0) {
        kill(started.Pid, SIGKILL);
        run.TimedOut = true;
        // Lines read before the kill are kept, and the wait below still reaps the child, which
        // then gives 137.
        break;
      }
    }
    ssize_t n = read(started.Output, buffer, sizeof buffer);
    // The output is drained before the wait, because a child blocked on a full pipe would not end.
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(started.Output);
  int status = 0;
  rusage usage{};
  if (wait4(started.Pid, &status, 0, &usage) == started.Pid) run.ExitCode = ExitCodeOf(status);
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started.Started).count();
  // Linux gives ru_maxrss in kilobytes.
  run.PeakMegabytes = usage.ru_maxrss / 1024;
  run.Lines = OutputLines(text);
  return run;
}

ProgramRunResult RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string& dataDir, StandardError errors) {
  return FinishBuiltProgram(StartBuiltProgram(program, arguments, {"NOTESDATA=" + dataDir}, errors));
}

std::vector<std::string> OutputLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    // A last line without a line end still counts, while a final line end adds no empty line:
    // "a\n\nb\n" gives "a", "" and "b".
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
