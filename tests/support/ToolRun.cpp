/*
 * Starts a built program in a forked child with its output on a pipe, and offers the steps to
 * finish it: read the pipe to its end, wait for the process, split the text into lines.
 * RunBuiltProgram does these in that order; a caller of StartBuiltProgram must close the
 * descriptor and wait for the process itself.
 */
#include "tests/support/ToolRun.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

StartedProgram StartBuiltProgram(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& settings, bool keepStandardError,
                                 size_t addressSpaceBytes) {
  StartedProgram started;
  std::string path = std::string(TESSELD_BIN_DIR) + "/" + program;
  // Built before the fork: the child only duplicates descriptors and execs.
  std::vector<std::string> words = {path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into words, which must not change from here to execv.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = settings;
  int fds[2];
  if (pipe(fds) != 0) return started;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    if (!keepStandardError) dup2(null, STDERR_FILENO);
    close(fds[0]);
    // The duplicates made above stay open across execv, so the originals are no longer needed.
    close(fds[1]);
    for (std::string& setting : environment) putenv(setting.data());
    rlimit limit{addressSpaceBytes, addressSpaceBytes};
    // A program that cannot be limited as asked is not run; the child ends with 127, as it does
    // when execv fails.
    if (addressSpaceBytes != 0 && setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held this writing end, reading the pipe would not come to an end.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return started;
  }
  started.Pid = pid;
  started.Output = fds[0];
  return started;
}

std::string ReadToEnd(int descriptor) {
  std::string text;
  char chunk[4096];
  // A read error ends the loop like the end of the data, and the text read so far is returned.
  for (ssize_t n; (n = read(descriptor, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
  close(descriptor);
  return text;
}

std::vector<std::string> OutputLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // Steps over the line end, so "a\n" gives one line and empty text gives none.
    start = end + 1;
  }
  return lines;
}

BinaryRun RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& dataDir) {
  BinaryRun run;
  StartedProgram started = StartBuiltProgram(program, arguments, {"NOTESDATA=" + dataDir});
  if (started.Pid < 0) return run;
  // Read before the wait: a program that fills the pipe would otherwise block and not exit.
  std::string text = ReadToEnd(started.Output);
  int status = 0;
  // A program ended by a signal keeps the exit code -1.
  if (waitpid(started.Pid, &status, 0) == started.Pid && WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
  run.Lines = OutputLines(text);
  return run;
}
