// One run of the program on this machine's platform (the embedded engine,
// HTTP on libcurl, POSIX services) behind the fault-injecting wrappers, in a
// child process, with one planned failure: the k-th call of one operation.
// The child checks what the run left behind before it exits: transactions,
// handles and memory blocks still open in the engine, files still open, and
// the database (tesseldb verify, and every design note against a reference).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/DesignSnapshot.h"

enum class FaultedApi { None, Notes, Http, System };

struct PlannedFault {
  FaultedApi Api = FaultedApi::None;
  uint16_t Op = 0;
  uint32_t Call = 0;  // 1-based
};

// "NotesApi DbOpen #3", or "no fault".
std::string DescribeFault(const PlannedFault& fault);

struct FaultedRunRequest {
  PlannedFault Fault;
  // Holds the data directory "notesdata" and the child's output files.
  std::string WorkDir;
  std::vector<std::string> Arguments;  // without the program's name
  std::string DbName;                  // the target, relative to the data directory
  // The registered server that holds the target, and its data directory
  // (relative to WorkDir); both empty when the target is local.
  std::string Server;
  std::string ServerDir;
  // The design a run that fails must match note for note where it has a
  // note, and a run that succeeds must match whole; nullptr: not checked.
  const DesignSnapshot* Reference = nullptr;
};

struct FaultedRunOutcome {
  int ExitCode = -1;
  bool Crashed = false;  // ended by a signal, or without its report
  bool Hung = false;     // killed when its time was up
  std::vector<std::string> Lines;
  // What the child found wrong after the run.
  std::vector<std::string> Problems;
  // The number of calls of each operation, by interface and name.
  std::map<std::string, uint32_t> NotesCalls, HttpCalls, SystemCalls;
};

// Forks the child that makes the run; -1 when it cannot.
pid_t StartFaultedRun(const FaultedRunRequest& request);
// Reads what the child left in the work directory once it has ended;
// status is its wait status (or the outcome is marked hung).
FaultedRunOutcome ReadFaultedRun(const FaultedRunRequest& request, int waitStatus, bool hung);
