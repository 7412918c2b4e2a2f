// Runs the built tesseldb with arguments (through the shell, so quote them)
// on the data directory the test set in NOTESDATA; collects its standard
// output lines (then its standard error's, with errors) and exit code.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

struct ToolRun {
  int ExitCode = -1;
  std::vector<std::string> Lines;
};

inline ToolRun RunTool(const std::string& arguments, bool errors = false) {
  std::string command = std::string(TESSELD_BIN_DIR) + "/tesseldb " + arguments + (errors ? " 2>&1" : " 2>/dev/null");
  ToolRun run;
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return run;
  char line[4096];
  while (fgets(line, sizeof line, out) != nullptr) {
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    run.Lines.push_back(text);
  }
  int status = pclose(out);
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}
