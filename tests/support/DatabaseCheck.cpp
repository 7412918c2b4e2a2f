#include "tests/support/DatabaseCheck.h"

#include <sys/stat.h>

#include "tests/support/ProgramRun.h"

std::vector<std::string> CheckDatabase(const std::string& dataDir, const std::string& dbName,
                                       const DesignSnapshot* reference, bool requireAll) {
  std::vector<std::string> problems;
  std::string file = dataDir + "/" + dbName;
  struct stat info;
  if (stat(file.c_str(), &info) != 0) {
    if (requireAll) problems.push_back("there is no database");
    return problems;
  }
  ProgramRunResult verify = RunBuiltProgram("tesseldb", {"verify", dbName}, dataDir);
  if (verify.ExitCode != 0) {
    problems.push_back("tesseldb verify failed:");
    for (const std::string& line : verify.Lines) problems.push_back("  " + line);
  }
  if (reference == nullptr) return problems;
  DesignSnapshot design;
  std::string error;
  if (!ReadDesignSnapshot(file, &design, &error)) {
    problems.push_back("the database cannot be read: " + error);
    return problems;
  }
  for (const std::string& problem : CompareDesign(*reference, design, requireAll)) problems.push_back(problem);
  return problems;
}
