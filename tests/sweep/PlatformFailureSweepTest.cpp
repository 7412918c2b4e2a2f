// Complete runs of the sample design (a creating run with -S, an update run
// against the database a clean run made, and the same against a copy of it
// on a registered server that needs a fixup), each with one platform call
// failing: the k-th call of an operation, for every k the clean run reaches.
// Every run must end with documented messages and exit code 0, 8 or 16,
// leave nothing open, and leave a database that verifies and holds each
// element wholly or not at all (after exit code 0: the whole design).
//
// Every call of every operation that can fail is failed in turn, in runs
// made TESSELD_SWEEP_JOBS at a time (the number of processors). On a machine
// too slow for that, TESSELD_SWEEP_STRIDE=n keeps every call of the NotesApi
// operations that open, write, free or import, and of the HttpApi and
// SystemApi, and fails the other NotesApi operations (reads of what is open)
// at every n-th call only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "tests/support/FaultInjectingHttpApi.h"
#include "tests/support/FaultInjectingNotesApi.h"
#include "tests/support/FaultInjectingSystemApi.h"
#include "tests/sweep/SweepBed.h"

namespace {

const char* const Starting = "Quorvane (Tesseld) Version: 2.1.0 Build 59 is starting.";
const char* const Completed = "Quorvane (Tesseld) Version: 2.1.0 Build 59 has completed normally.";
const char* const DbName = "fieldservice.nsf";
// Under the sanitizers a run takes a few seconds; a hung one waits on a
// server that answers at once, so this is generous.
constexpr unsigned RunTimeoutSeconds = 120;
constexpr size_t ReportedFailures = 40;

// Operations that cannot fail: those that return nothing (the wrapper would
// only skip them), the locks of blocks and item values, which fail only for
// a handle that is not one, and the scan of an ID table in memory, whose
// false means its end.
const std::set<std::string> UnfailingOperations = {"MemLock", "BlockLock", "IdTableScan",
    "RuntimeTerminate", "CurrentTime", "WildcardTime", "MemUnlock",   "DbInfoModify", "LibraryUnload",
    "NoteGetInfo",      "NoteSetInfo", "BlockUnlock",  "InternationalSettings",       "OdsWrite",
    "CloseHandle",      "Sleep",       "SetLastError", "FreeResource"};

// The NotesApi operations whose failure changes what a run opens, writes,
// frees or imports: every one of their calls is failed in a strided sweep.
const std::set<std::string> WritingNotesOperations = {
    "NoteRecordImport",  "NoteImportRecord",
    "RuntimeStart",      "UserName",          "AbbreviateName",      "CanonicalizeName",
    "MemAlloc",          "MemRealloc",        "MemFree",             "DbCreate",
    "DbOpen",            "DbClose",           "DbInfoGet",           "DbInfoSet",
    "LibraryLoad",       "TransactionBegin",  "TransactionCommit",   "TransactionRollback",
    "AclCreate",         "AclAddEntry",       "AclUpdateEntry",      "AclStore",
    "NoteCreate",        "NoteOpen",          "NoteUpdate",          "NoteClose",
    "NoteDelete",        "NoteSign",          "ItemSetText",         "ItemAppend",
    "ItemDelete",        "ItemCopy",          "DbSpecialNoteId",     "DesignFindNote",
    "IdTableOfClass",    "CollectionOpen",    "CollectionUpdate",    "CollectionClose",
    "CollectionStatistics", "CollectionFindByName", "CollectionFindByKey", "CollectionRead",
    "FormulaCompile",    "FormulaAddSummaryItem", "FormulaMerge",    "DXLCreateImporter",
    "DXLSetImporterProperty", "DXLGetImporterProperty", "DXLImport", "DXLDeleteImporter",
    "NSFDbSetSpecialNoteID", "NSFDbFileSummary"};

unsigned EnvNumber(const char* name, unsigned fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? static_cast<unsigned>(std::atoi(value)) : fallback;
}

std::set<std::string> DocumentedIds() {
  std::ifstream in(std::string(TESSELD_SOURCE_DIR) + "/docs/messages.md");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> ids;
  std::regex id("[A-Z]{3}[0-9]{4}[IWEST]");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it)
    ids.insert(it->str());
  return ids;
}

bool Contains(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// Why the lines and exit code are not those of a run that ended as documented; empty when they are.
std::string CheckEnding(const FaultedRunOutcome& run, const std::set<std::string>& documented) {
  if (run.Hung) return "the run hung";
  if (run.Crashed) return "the run crashed";
  const std::vector<std::string>& lines = run.Lines;
  if (lines.empty() || lines.front() != Starting) return "no starting banner";
  std::regex message("([A-Z]{3}[0-9]{4}[IWEST]): .*");
  // What may follow a message line besides another: the status text after a
  // failure, the end of a platform text that has a line break of its own,
  // and the importer's log after a failed import.
  bool statusTextAllowed = false, platformTextOpen = false, importerLog = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::smatch match;
    if (line == Completed && i + 1 == lines.size()) break;
    if (std::regex_match(line, match, message)) {
      std::string id = match[1].str();
      if (documented.count(id) == 0) return "undocumented line: " + line;
      char severity = id.back();
      statusTextAllowed = severity == 'E' || severity == 'S' || severity == 'W';
      platformTextOpen = id == "KVR0022E" && lines[i].back() == '\r';
      importerLog = id == "KVR5525E" || id == "KVR5573E" || (importerLog && id == "KVR0022E");
    } else if (statusTextAllowed && line.rfind("API ERROR: ", 0) == 0) {
      statusTextAllowed = false;
    } else if (platformTextOpen && line == ".") {
      platformTextOpen = false;
    } else if (!importerLog) {
      return "unexpected line: " + line;
    }
  }
  bool completed = lines.back() == Completed;
  switch (run.ExitCode) {
    case 0:
      if (!completed || !Contains(lines, "QMB0034I: ")) return "exit code 0 without a completed design";
      if (Contains(lines, "QMB0035E: ")) return "exit code 0 after QMB0035E";
      return "";
    case 8:
      if (!completed || !Contains(lines, "QMB0035E: ")) return "exit code 8 without QMB0035E and the banner";
      return "";
    case 16:
      if (completed) return "exit code 16 with the completion banner";
      if (!Contains(lines, "QMB0030S: ") && !Contains(lines, "QMB0032E: ") && !Contains(lines, "QMB0043S: "))
        return "exit code 16 without QMB0030S, QMB0032E or QMB0043S";
      return "";
    default:
      return "exit code " + std::to_string(run.ExitCode);
  }
}

template <typename Op>
void AddFaults(const std::map<std::string, uint32_t>& calls, FaultedApi api, bool (*parse)(const char*, Op*),
               const std::set<std::string>* everyCall, unsigned stride, std::vector<PlannedFault>* out) {
  for (const auto& [name, count] : calls) {
    Op op;
    if (UnfailingOperations.count(name) != 0 || !parse(name.c_str(), &op)) continue;
    bool all = everyCall == nullptr || everyCall->count(name) != 0;
    for (uint32_t k = 1; k <= count; ++k)
      if (all || (k - 1) % stride == 0 || k == count) out->push_back({api, static_cast<uint16_t>(op), k});
  }
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Two outcomes that a run documents as it goes on: an agent whose schedule
// could not be completed keeps the schedule it was imported with, and a
// database whose views could not be listed gets an untitled default view.
std::vector<std::string> UnexpectedProblems(const FaultedRunOutcome& run) {
  bool scheduleFailed = Contains(run.Lines, "KVR5530E: ") || Contains(run.Lines, "KVR5531E: ") ||
                        Contains(run.Lines, "KVR5532E: ");
  bool viewsUnlisted = Contains(run.Lines, "KVR5651E: ");
  std::vector<std::string> problems;
  for (const std::string& problem : run.Problems) {
    bool accepted = (scheduleFailed && EndsWith(problem, "item '$AssistInfo' differs")) ||
                    (viewsUnlisted && problem == "note '0x0008 ' is not in the reference design");
    if (!accepted) problems.push_back(problem);
  }
  return problems;
}

// The lines with what differs from run to run masked: times (how long a
// step took, and when the server fixed the database up).
std::vector<std::string> Masked(const std::vector<std::string>& lines) {
  static const std::regex took("took [0-9]+ ms");
  static const std::regex fixedAt("Fixup Timestamp: .*$");
  std::vector<std::string> out;
  for (const std::string& line : lines)
    out.push_back(std::regex_replace(std::regex_replace(line, took, "took N ms"), fixedAt, "Fixup Timestamp: T"));
  return out;
}

// Failing the telling of the downloads ahead, or a read of the settings
// (which are only ever absent here), must leave the run as the clean one.
bool ChangesNothing(const PlannedFault& fault) {
  return (fault.Api == FaultedApi::Http && fault.Op == static_cast<uint16_t>(HttpOp::ExpectRequests)) ||
         (fault.Api == FaultedApi::Notes && fault.Op == static_cast<uint16_t>(NotesOp::ReadSetting));
}

std::string Describe(const FaultedRunOutcome& run) {
  std::string text = "exit code " + std::to_string(run.ExitCode) + "\n";
  for (const std::string& line : run.Lines) text += "  | " + line + "\n";
  for (const std::string& problem : run.Problems) text += "  ! " + problem + "\n";
  return text;
}

class PlatformFailureSweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Bed.Error(), "");
    Jobs = EnvNumber("TESSELD_SWEEP_JOBS", std::max(2u, std::thread::hardware_concurrency()));
  }

  FaultedRunRequest Request(const PlannedFault& fault, const std::string& from, bool update) {
    FaultedRunRequest request;
    request.Fault = fault;
    request.WorkDir = Remote ? Bed.NewServerWorkDir() : Bed.NewWorkDir(from);
    request.Arguments = {Remote ? SweepBed::ServerName : "Local", DbName,
                         Pinned ? Bed.PinnedManifestUrl() : update ? Bed.UpdateManifestUrl() : Bed.ManifestUrl(), "-S"};
    if (update) request.Arguments.push_back("-U");
    request.DbName = DbName;
    if (Remote) {
      request.Server = SweepBed::ServerName;
      request.ServerDir = SweepBed::ServerDir;
    }
    request.Reference = &Reference;
    return request;
  }

  // A run without a fault, which must succeed; the directory that holds its
  // target (its data directory, or its server's) is kept.
  FaultedRunOutcome CleanRun(const std::string& from, bool update, std::string* dataDir) {
    std::vector<FaultedRunRequest> requests = {Request({}, from, update)};
    requests[0].Reference = nullptr;
    FaultedRunOutcome run = RunAll(requests, 1, RunTimeoutSeconds)[0];
    *dataDir = requests[0].WorkDir + "/" + (Remote ? SweepBed::ServerDir : "notesdata");
    EXPECT_EQ(CheckEnding(run, Documented), "") << Describe(run);
    EXPECT_EQ(run.ExitCode, 0) << Describe(run);
    EXPECT_TRUE(run.Problems.empty()) << Describe(run);
    return run;
  }

  // Reads the design of a clean run as the reference of the sweep.
  void TakeReference(const std::string& dataDir) {
    std::string error;
    ASSERT_TRUE(ReadDesignSnapshot(dataDir + "/" + DbName, &Reference, &error)) << error;
    ASSERT_GE(Reference.Notes.size(), 16u);
  }

  void Sweep(const FaultedRunOutcome& clean, const std::string& from, bool update) {
    unsigned stride = EnvNumber("TESSELD_SWEEP_STRIDE", 1);
    bool full = stride == 1;
    std::vector<PlannedFault> faults;
    AddFaults<NotesOp>(clean.NotesCalls, FaultedApi::Notes, ParseNotesOp, full ? nullptr : &WritingNotesOperations,
                       stride, &faults);
    AddFaults<HttpOp>(clean.HttpCalls, FaultedApi::Http, ParseHttpOp, nullptr, stride, &faults);
    AddFaults<SystemOp>(clean.SystemCalls, FaultedApi::System, ParseSystemOp, nullptr, stride, &faults);

    std::vector<FaultedRunRequest> requests;
    for (const PlannedFault& fault : faults) requests.push_back(Request(fault, from, update));
    std::vector<FaultedRunOutcome> outcomes = RunAll(requests, Jobs, RunTimeoutSeconds);

    std::map<int, size_t> byExit;
    size_t failed = 0;
    for (size_t i = 0; i < outcomes.size(); ++i) {
      const FaultedRunOutcome& run = outcomes[i];
      ++byExit[run.ExitCode];
      std::string ending = CheckEnding(run, Documented);
      if (ending.empty() && ChangesNothing(faults[i]) &&
          (run.ExitCode != clean.ExitCode || Masked(run.Lines) != Masked(clean.Lines))) {
        ending = "the run differs from the clean run";
      }
      if (!ending.empty() || !UnexpectedProblems(run).empty()) {
        if (++failed <= ReportedFailures)
          ADD_FAILURE() << DescribeFault(faults[i]) << ": " << (ending.empty() ? "problems after the run" : ending)
                        << "\n" << Describe(run);
      }
      std::error_code ignored;
      std::filesystem::remove_all(requests[i].WorkDir, ignored);
    }
    std::printf("%s sweep (%s): %zu runs, %zu failed;", update ? "update" : "creating", full ? "every call" : "strided",
                outcomes.size(), failed);
    for (const auto& [code, count] : byExit) std::printf(" exit %d: %zu;", code, count);
    std::printf("\n");
    EXPECT_EQ(failed, 0u);
  }

  // A creating run, then the update run over what it left, swept; remote:
  // over a copy of it on the server, which needs a fixup first.
  void SweepUpdateRun(bool remote = false) {
    std::string created;
    CleanRun("", false, &created);
    ASSERT_FALSE(HasFailure());
    TakeReference(created);
    ASSERT_FALSE(HasFailure());
    if (remote) {
      ASSERT_EQ(Bed.PrepareServer(created + "/" + DbName), "");
      Remote = true;
    }
    std::string updated;
    FaultedRunOutcome clean = CleanRun(created, true, &updated);
    ASSERT_FALSE(HasFailure());
    DesignSnapshot afterUpdate;
    std::string error;
    ASSERT_TRUE(ReadDesignSnapshot(updated + "/" + DbName, &afterUpdate, &error)) << error;
    EXPECT_EQ(CompareDesign(Reference, afterUpdate, true), std::vector<std::string>{});
    // The library function that the fixup calls is failed like any operation.
    if (remote) {
      EXPECT_NE(clean.NotesCalls.count("NSFDbFileSummary"), 0u);
    }
    Sweep(clean, created, true);
  }

  SweepBed Bed;
  // The runs read the manifest whose elements carry digests.
  bool Pinned = false;
  // The runs target the bed's server (PrepareServer) in place of Local.
  bool Remote = false;
  std::set<std::string> Documented = DocumentedIds();
  DesignSnapshot Reference;
  unsigned Jobs = 2;
};

TEST_F(PlatformFailureSweepTest, CreatingRunWithEachCallFailing) {
  std::string dataDir;
  FaultedRunOutcome clean = CleanRun("", false, &dataDir);
  ASSERT_FALSE(HasFailure());
  // The library function that a creating run calls is failed like any operation.
  EXPECT_NE(clean.NotesCalls.count("NSFDbSetSpecialNoteID"), 0u);
  TakeReference(dataDir);
  ASSERT_FALSE(HasFailure());
  Sweep(clean, "", false);
}

TEST_F(PlatformFailureSweepTest, UpdateRunWithEachCallFailing) { SweepUpdateRun(); }

// With digests an update run of the unchanged design keeps its elements:
// each call of the keeping run fails in turn.
TEST_F(PlatformFailureSweepTest, UpdateRunWithDigestsWithEachCallFailing) {
  Pinned = true;
  SweepUpdateRun();
}

// An update run against a registered server whose database needs a fixup:
// the run has the server's console fix it up and reads the time of the
// fixup from the file summary before it goes on, each call failing in turn.
TEST_F(PlatformFailureSweepTest, UpdateRunWithFixupWithEachCallFailing) { SweepUpdateRun(true); }

}  // namespace
