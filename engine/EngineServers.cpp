// Servers: a registered server (see store/NotesIni.h) is a canonical name
// and a data directory of its own, served by this same engine. Its console
// is a log file, console.log in its data directory; the one command it
// runs is "load Fixup <path> [options]", which fixes the database up: it
// clears the needs-fixup state and records the time in "$LASTFIXUP".
// A runtime with a server's identity (ServerKeyFileName in notes.ini)
// writes ConsoleLine's lines to console.log in its own data directory.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/EngineState.h"
#include "engine/store/DataPaths.h"
#include "engine/store/HierarchicalNames.h"
#include "engine/store/NotesIni.h"
#include "engine/store/PrivateFiles.h"
#include "engine/store/TimeDates.h"

namespace {

bool AppendConsoleLog(const std::string& dataDir, const std::string& line) {
  return store::AppendPrivateFile(dataDir + "/console.log", line + '\n');
}

// "load Fixup <path> [-options]": the path, or empty when the command is
// not a fixup. Options are accepted and have no further effect here.
std::string FixupTarget(const std::string& command) {
  std::string lower;
  for (char c : command) lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
  size_t start = lower.find_first_not_of(' ');
  if (start == std::string::npos || lower.compare(start, 5, "load ") != 0) return "";
  start = lower.find_first_not_of(' ', start + 5);
  if (start == std::string::npos || lower.compare(start, 6, "fixup ") != 0) return "";
  start = lower.find_first_not_of(' ', start + 6);
  if (start == std::string::npos) return "";
  size_t end = command.find(" -", start);
  std::string path = command.substr(start, end == std::string::npos ? std::string::npos : end - start);
  size_t last = path.find_last_not_of(' ');
  return last == std::string::npos ? "" : path.substr(0, last + 1);
}

int64_t NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

NotesStatus EngineState::FindServer(const std::string& name, store::ServerEntry* out) {
  std::string canonical = store::CanonicalizeHierarchical(name);
  return store::FindServer(DataDir, canonical, out) ? 0 : EngineErr::ServerUnreachable;
}

bool EngineState::ServerIdentity() const {
  std::string value;
  return Started && store::FindIniValue(store::ReadIni(DataDir), "ServerKeyFileName", &value);
}

NotesStatus Engine::ConsoleLine(const char* text, int32_t) {
  if (!State_->Started) return EngineErr::NotStarted;
  if (text == nullptr) return EngineErr::InvalidArgument;
  if (!State_->ServerIdentity()) return EngineErr::NoServerIdentity;
  return AppendConsoleLog(State_->DataDir, text) ? 0 : EngineErr::ConsoleLog;
}

NotesStatus Engine::ConsoleCommand(const char* server, const char* command, MemHandle* reply) {
  if (!State_->Started) return EngineErr::NotStarted;
  if (server == nullptr || command == nullptr || reply == nullptr) return EngineErr::InvalidArgument;
  store::ServerEntry entry;
  NotesStatus status = State_->FindServer(server, &entry);
  if (status != 0) return status;

  char answer[1024];
  std::string path = FixupTarget(command);
  if (path.empty()) {
    snprintf(answer, sizeof answer, "Unknown command: %s", command);
  } else {
    std::string file;
    std::shared_ptr<store::Database> db;
    status = store::ResolveDatabaseFile(entry.Directory, path, false, &file);
    // The server's own task: it writes beside whoever has the file open.
    if (status == 0) status = State_->OpenStore(file, &db, store::Database::Access::Write);
    if (status == 0) {
      store::WriteScope scope(*db);
      status = scope.Status();
      if (status == 0) status = db->SetNeedsFixup(false);
      if (status == 0) status = db->SetLastFixup(State_->Now());
      if (status == 0) status = scope.Commit();
    }
    if (status == 0) {
      snprintf(answer, sizeof answer, "Fixup: database %s has been fixed up", path.c_str());
    } else {
      const char* why = EngineErrorText(status);
      snprintf(answer, sizeof answer, "Fixup: unable to fix up database %s: %s", path.c_str(),
               why == nullptr ? "error" : why);
    }
  }
  AppendConsoleLog(entry.Directory, std::string("> ") + command);
  AppendConsoleLog(entry.Directory, answer);
  std::string text = answer;
  std::vector<unsigned char> bytes(text.begin(), text.end());
  bytes.push_back('\0');
  *reply = State_->Handles.Add(std::make_unique<MemBlock>(std::move(bytes)));
  return 0;
}

NotesStatus Engine::ServerLatency(const char* server, uint32_t, ServerLatencyInfo* out) {
  if (!State_->Started) return EngineErr::NotStarted;
  if (server == nullptr || out == nullptr) return EngineErr::InvalidArgument;
  store::ServerEntry entry;
  NotesStatus status = State_->FindServer(server, &entry);
  if (status != 0) return status;
  // The way there and back: reaching the server's directory, then its files.
  struct stat st;
  int64_t t0 = NowMs();
  if (stat(entry.Directory.c_str(), &st) != 0) return EngineErr::ServerUnreachable;
  int64_t t1 = NowMs();
  stat((entry.Directory + "/notes.ini").c_str(), &st);
  int64_t t2 = NowMs();
  out->ClientToServerMs = static_cast<uint32_t>(t1 - t0);
  out->ServerToClientMs = static_cast<uint32_t>(t2 - t1);
  out->Build = entry.Build;
  return 0;
}
