/*
 * Builds a list of problems in stages, where an empty list means the database passed. The two
 * public functions differ only in the path and the tesseldb arguments they hand to CheckFile. A
 * missing or unreadable file ends the check at once, but a failed verify does not: its output is
 * kept and the design comparison still adds its own findings.
 */
#include "tests/support/DatabaseCheck.h"

#include <sys/stat.h>

#include "tests/support/ProgramRun.h"

namespace {

// file: the database file; verify: the arguments of tesseldb that verify it from dataDir.
std::vector<std::string> CheckFile(const std::string& dataDir, const std::string& file,
                                   const std::vector<std::string>& verify, const DesignSnapshot* reference,
                                   bool requireAll) {
  std::vector<std::string> problems;
  struct stat info;
  if (stat(file.c_str(), &info) != 0) {
    if (requireAll) problems.push_back("there is no database");
    return problems;
  }
  ProgramRunResult verified = RunBuiltProgram("tesseldb", verify, dataDir);
  if (verified.ExitCode != 0) {
    problems.push_back("tesseldb verify failed:");
    for (const std::string& line : verified.Lines) problems.push_back("  " + line);
  }
  if (reference == nullptr) return problems;
  DesignSnapshot design;
  std::string error;
  if (!ReadDesignSnapshot(file, &design, &error)) {
    problems.push_back("the database cannot be read: " + error);
    return problems;
  }
  // Without requireAll, CompareDesign skips the icon and the untitled view and reports no absent
  // notes, so a partly built design can still pass.
  for (const std::string& problem : CompareDesign(*reference, design, requireAll)) problems.push_back(problem);
  return problems;
}

}  // namespace

std::vector<std::string> CheckDatabase(const std::string& dataDir, const std::string& dbName,
                                       const DesignSnapshot* reference, bool requireAll) {
  return CheckFile(dataDir, dataDir + "/" + dbName, {"verify", dbName}, reference, requireAll);
}

std::vector<std::string> CheckServerDatabase(const std::string& dataDir, const std::string& server,
                                             const std::string& serverDir, const std::string& dbName,
                                             const DesignSnapshot* reference, bool requireAll) {
  // The file is read directly under serverDir, while verify runs in dataDir and reaches it by
  // server name, so both must lead to the same database.
  return CheckFile(dataDir, serverDir + "/" + dbName, {"verify", dbName, "--server", server}, reference,
                   requireAll);
}
