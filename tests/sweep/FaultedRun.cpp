/*
 * Forks a child that runs the program with one planned failure, and passes the findings back
 * through two files in the work directory. The child writes the program's lines to "lines", and
 * call counts and problems to "report", closed by an end mark; the parent parses both in
 * ReadFaultedRun once the child has ended. Each run needs a work directory of its own, since these
 * names are fixed.
 */
#include "tests/sweep/FaultedRun.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/Program.h"
#include "engine/Engine.h"
#include "platform/posix/CurlHttpApi.h"
#include "platform/posix/PosixSystemApi.h"
#include "tests/support/DatabaseCheck.h"
#include "tests/support/DescriptorLines.h"
#include "tests/support/FaultInjectingHttpApi.h"
#include "tests/support/FaultInjectingNotesApi.h"
#include "tests/support/FaultInjectingSystemApi.h"

namespace {

// The codes the failing calls give: a store that cannot be written, a
// connection that timed out, access denied.
constexpr uint32_t NotesFailure = 0x0207;
constexpr uint32_t HttpFailure = 12002;
constexpr uint32_t SystemFailure = 5;

// The last line of a complete report, so that a child that died while
// writing it counts as crashed.
const char* const ReportEnd = "end";

// The descriptor that opendir itself uses is counted too; as this holds for both counts that are
// compared, it cancels out.
size_t OpenFileCount() {
  size_t count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') ++count;
    closedir(dir);
  }
  return count;
}

void AddCount(std::vector<std::string>* problems, const char* what, size_t count) {
  // A count of 0 is no problem; 2 of "handles" gives "2 handles left open after the run".
  if (count == 0) return;
  char text[128];
  std::snprintf(text, sizeof text, "%zu %s left open after the run", count, what);
  problems->push_back(text);
}

void PlanFault(const PlannedFault& fault, FaultInjectingNotesApi* notes, FaultInjectingHttpApi* http,
               FaultInjectingSystemApi* system) {
  // Op is a plain number whose meaning depends on Api, so it is cast to that interface's own
  // enumeration only here.
  switch (fault.Api) {
    case FaultedApi::None:
      break;
    case FaultedApi::Notes:
      notes->FailCall(static_cast<NotesOp>(fault.Op), fault.Call, NotesFailure);
      break;
    case FaultedApi::Http:
      http->FailCall(static_cast<HttpOp>(fault.Op), fault.Call, HttpFailure);
      break;
    case FaultedApi::System:
      system->FailCall(static_cast<SystemOp>(fault.Op), fault.Call, SystemFailure);
      break;
  }
}

[[noreturn]] void RunInChild(const FaultedRunRequest& request) {
  std::string dataDir = request.WorkDir + "/notesdata";
  setenv("NOTESDATA", dataDir.c_str(), 1);
  // Opened with truncation, so lines of an earlier run in the same directory do not remain.
  int out = open((request.WorkDir + "/lines").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  DescriptorLines lines(out);

  std::vector<std::string> problems;
  std::ofstream report(request.WorkDir + "/report");
  int exitCode = -1;
  {
    // The engine and the wrappers live only in this block, so they are gone before the database is
    // checked below.
    Engine engine;
    PosixSystemApi posixSystem;
    CurlHttpApi curlHttp(posixSystem);
    FaultInjectingNotesApi notes(&engine);
    FaultInjectingSystemApi system(&posixSystem);
    FaultInjectingHttpApi http(&curlHttp, &posixSystem);
    // Must come before RunProgram, so that calls are counted against the plan from the first one.
    PlanFault(request.Fault, &notes, &http, &system);

    std::vector<std::string> words = {"tesseld"};
    words.insert(words.end(), request.Arguments.begin(), request.Arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // Taken after the lines and report files are open, so these do not count as left behind.
    size_t filesBefore = OpenFileCount();
    exitCode = RunProgram(static_cast<int>(words.size()), argv.data(), Platform{&notes, &http, &system, &lines});

    AddCount(&problems, "transactions", engine.OpenTransactionCount());
    // A run whose runtime did not start right ends with the runtime left
    // started, as the process would: end it here before counting files.
    if (notes.Calls(NotesOp::RuntimeStart) > 0 && notes.Calls(NotesOp::RuntimeTerminate) == 0) {
      // In this case handles and memory blocks are not reported, as the program had no chance to
      // release them in order.
      engine.RuntimeTerminate();
    } else {
      AddCount(&problems, "handles", engine.OpenHandleCount());
      AddCount(&problems, "memory blocks", engine.OpenBlockCount());
    }
    size_t filesAfter = OpenFileCount();
    // Only a rise counts; the test also keeps the unsigned subtraction from wrapping when fewer
    // files are open.
    if (filesAfter > filesBefore) AddCount(&problems, "files", filesAfter - filesBefore);

    // Gives lines such as "calls notes DbOpen 3", the form that ReadFaultedRun scans.
    for (const auto& [name, count] : notes.CallCounts()) report << "calls notes " << name << " " << count << "\n";
    for (const auto& [name, count] : http.CallCounts()) report << "calls http " << name << " " << count << "\n";
    for (const auto& [name, count] : system.CallCounts()) report << "calls system " << name << " " << count << "\n";
  }
  // The database must verify and hold every element wholly or not at all;
  // after a run that succeeded, every element.
  bool succeeded = exitCode == ExitCode::Success;
  std::vector<std::string> found =
      request.Server.empty()
          ? CheckDatabase(dataDir, request.DbName, request.Reference, succeeded)
          : CheckServerDatabase(dataDir, request.Server, request.WorkDir + "/" + request.ServerDir, request.DbName,
                                request.Reference, succeeded);
  // What was left open is listed before what is wrong in the database.
  for (const std::string& problem : found) problems.push_back(problem);
  for (const std::string& problem : problems) report << "problem " << problem << "\n";
  report << ReportEnd << "\n";
  // _exit runs no destructors, so without this close the buffered report would be lost and the run
  // taken for a crash.
  report.close();
  _exit(exitCode);
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  // A file that is not there gives no lines, which for the report means a crash.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

std::string DescribeFault(const PlannedFault& fault) {
  const char* api = "";
  const char* op = "";
  switch (fault.Api) {
    case FaultedApi::None:
      return "no fault";
    case FaultedApi::Notes:
      api = "NotesApi";
      op = NotesOpName(static_cast<NotesOp>(fault.Op));
      break;
    case FaultedApi::Http:
      api = "HttpApi";
      op = HttpOpName(static_cast<HttpOp>(fault.Op));
      break;
    case FaultedApi::System:
      api = "SystemApi";
      op = SystemOpName(static_cast<SystemOp>(fault.Op));
      break;
  }
  char text[128];
  std::snprintf(text, sizeof text, "%s %s #%u", api, op, fault.Call);
  return text;
}

pid_t StartFaultedRun(const FaultedRunRequest& request) {
  // Otherwise the child would inherit unwritten output and could print it a second time.
  std::fflush(stdout);
  pid_t pid = fork();
  // RunInChild does not return, so only the parent gets past this line.
  if (pid == 0) RunInChild(request);
  return pid;
}

FaultedRunOutcome ReadFaultedRun(const FaultedRunRequest& request, int waitStatus, bool hung) {
  FaultedRunOutcome outcome;
  outcome.Hung = hung;
  outcome.Lines = ReadLines(request.WorkDir + "/lines");
  std::vector<std::string> report = ReadLines(request.WorkDir + "/report");
  // An exit code alone is not enough: the report must also end with its mark. A hung run is never
  // counted as crashed as well.
  outcome.Crashed = !hung && (!WIFEXITED(waitStatus) || report.empty() || report.back() != ReportEnd);
  // Stays -1 for a child ended by a signal.
  if (WIFEXITED(waitStatus)) outcome.ExitCode = WEXITSTATUS(waitStatus);
  for (const std::string& line : report) {
    if (line.rfind("problem ", 0) == 0) {
      // 8 is the length of "problem ", so the text after it is kept whole.
      outcome.Problems.push_back(line.substr(8));
    } else if (line.rfind("calls ", 0) == 0) {
      // The widths in the scan, 15 and 63, leave room for the closing null of each array.
      char api[16], name[64];
      unsigned count = 0;
      // A line that does not give all three values is skipped.
      if (std::sscanf(line.c_str(), "calls %15s %63s %u", api, name, &count) != 3) continue;
      std::string which = api;
      // A name other than "notes" or "http" is taken as the system interface.
      auto& counts = which == "notes" ? outcome.NotesCalls : which == "http" ? outcome.HttpCalls : outcome.SystemCalls;
      counts[name] = count;
    }
  }
  return outcome;
}
