/*
 * Builds the surroundings of the fault sweep and drives its runs. The constructor starts a local
 * HTTP server over a temporary directory, publishes the sample design there twice, once with file
 * digests, and has tesseldb init make a template data directory; it stops at the first step that
 * fails and keeps the reason in Error_. Work directories are then copied from that template, or
 * from the server pair that PrepareServer sets up, so that one run's writes do not reach
 * another's. RunAll needs no bed: it starts the requested child processes, polls them and gathers
 * their outcomes.
 */
#include "tests/sweep/SweepBed.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/sign/ContentDigest.h"
#include "engine/store/ServerRegistry.h"
#include "tests/support/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

constexpr auto PollInterval = std::chrono::milliseconds(5);

// The first element as an update run's manifest names it: its UNID
// required, so that the prediction of what an update run downloads looks the
// UNID up in the database. A creating run could not take it (no note has the
// UNID yet), and a second element of the same note would replace what the
// run brought in.
const char* const ServiceCall = "<DESIGNELEMENT NAME=\"Service Call\" TYPE=\"FORM\" UNID=\"5D1A0C3E9B7F4A21B0C4D8E2F6A1B3C5\"";
// Both texts stop before the closing >, so the search also finds the line after WithDigests has
// put a SHA256 attribute behind the UNID, and the attribute added here lands between the two.
const char* const ServiceCallRequired =
    "<DESIGNELEMENT NAME=\"Service Call\" TYPE=\"FORM\" UNID=\"5D1A0C3E9B7F4A21B0C4D8E2F6A1B3C5\" REQUNIDMATCH=\"1\"";

// Each element's opening line given the SHA256 value of the file its URL
// line names under site (the line after it is "base/PATH").
std::string WithDigests(const std::string& content, const fs::path& site, const std::string& base) {
  std::istringstream in(content);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    // An opening line counts only when the next line starts with base and a slash; the rest of
    // that line is the file's path under site, so base/a.dxl reads site/a.dxl.
    if (line.rfind("<DESIGNELEMENT ", 0) == 0 && i + 1 < lines.size() && lines[i + 1].rfind(base + "/", 0) == 0) {
      std::stringstream file;
      file << std::ifstream(site / lines[i + 1].substr(base.size() + 1), std::ios::binary).rdbuf();
      ContentDigest digest;
      digest.Add(file.str().data(), file.str().size());
      line.insert(line.rfind('>'), " SHA256=\"" + digest.Hex() + "\"");
    }
    out += line + "\n";
  }
  return out;
}

// Copies the sample design into site, with its URLs pointing at base; pinned:
// every element with the SHA256 value of its file.
bool PublishDesign(const fs::path& site, const std::string& base, bool pinned) {
  std::error_code error;
  fs::copy(fs::path(TESSELD_SOURCE_DIR) / "examples" / "fieldservice", site, fs::copy_options::recursive, error);
  if (error) return false;
  fs::path manifest = site / "manifest.xml";
  std::stringstream text;
  text << std::ifstream(manifest).rdbuf();
  std::string content = text.str();
  const std::string marker = "@BASE@";
  for (size_t at = content.find(marker); at != std::string::npos; at = content.find(marker, at + base.size()))
    content.replace(at, marker.size(), base);
  // Has to follow the marker replacement, since WithDigests recognises a URL line by its base.
  if (pinned) content = WithDigests(content, site, base);
  std::ofstream(manifest, std::ios::trunc) << content;
  size_t element = content.find(ServiceCall);
  if (element == std::string::npos) return false;
  content.replace(element, std::string(ServiceCall).size(), ServiceCallRequired);
  std::ofstream(site / "manifest-update.xml", std::ios::trunc) << content;
  return true;
}

}  // namespace

SweepBed::SweepBed() : Directory_(TempDataDir::Unmade{"template"}) {
  if (Directory_.Path().empty()) {
    Error_ = "no temporary directory";
    return;
  }
  Root_ = Directory_.Root();
  Server_ = std::make_unique<HttpTestServer>(Root_);
  if (Server_->Port() == 0) {
    Error_ = "the HTTP server did not start";
    return;
  }
  if (!PublishDesign(fs::path(Root_) / "fieldservice", Server_->Url("/files/fieldservice"), false) ||
      !PublishDesign(fs::path(Root_) / "pinned", Server_->Url("/files/pinned"), true)) {
    Error_ = "the sample design cannot be copied";
    return;
  }
  Template_ = Directory_.Path();
  fs::create_directories(Template_);
  ProgramRunResult init = RunBuiltProgram("tesseldb", {"init", "--user", "CN=Sweep User/O=Quorvane"}, Template_);
  if (init.ExitCode != 0) Error_ = "tesseldb init failed";
}

SweepBed::~SweepBed() { Server_.reset(); }

std::string SweepBed::NewWorkDir(const std::string& from) {
  // Runs_ is shared with NewServerWorkDir, and counting up before use makes the names runs/1,
  // runs/2 and so on, without a repeat between the two.
  std::string dir = Root_ + "/runs/" + std::to_string(++Runs_);
  fs::create_directories(dir);
  std::error_code ignored;
  fs::copy(from.empty() ? Template_ : from, dir + "/notesdata", fs::copy_options::recursive, ignored);
  return dir;
}

std::string SweepBed::PrepareServer(const std::string& db) {
  ServerClient_ = Root_ + "/server-client";
  ServerTemplate_ = Root_ + "/server-template";
  std::error_code error;
  fs::copy(Template_, ServerClient_, fs::copy_options::recursive, error);
  if (!error) fs::create_directories(ServerTemplate_, error);
  if (!error) fs::copy(db, fs::path(ServerTemplate_) / fs::path(db).filename(), error);
  if (error) return "the server's database cannot be copied: " + error.message();
  std::string problem;
  if (!store::RegisterServer(ServerClient_, {ServerName, ServerTemplate_, store::DefaultServerBuild}, &problem))
    return "the server cannot be registered: " + problem;
  // The mark is set on the copy in ServerTemplate_, which ServerName now stands for; the file db
  // is left as it was.
  ProgramRunResult marked = RunBuiltProgram(
      "tesseldb", {"admin", "fixup", fs::path(db).filename().string(), "--server", ServerName, "--needs", "on"},
      ServerClient_);
  if (marked.ExitCode != 0) return "tesseldb admin fixup failed";
  return "";
}

// Needs a PrepareServer that succeeded, since it copies the two directories that one fills.
std::string SweepBed::NewServerWorkDir() {
  std::string dir = Root_ + "/runs/" + std::to_string(++Runs_);
  std::string server = dir + "/" + ServerDir;
  fs::create_directories(dir);
  std::error_code ignored;
  fs::copy(ServerClient_, dir + "/notesdata", fs::copy_options::recursive, ignored);
  fs::copy(ServerTemplate_, server, fs::copy_options::recursive, ignored);
  // The copied client still registers ServerName at ServerTemplate_; registering it again points
  // the run at its own copy, so that its writes leave the template unchanged for the next run.
  store::RegisterServer(dir + "/notesdata", {ServerName, server, store::DefaultServerBuild});
  return dir;
}

std::vector<FaultedRunOutcome> RunAll(const std::vector<FaultedRunRequest>& requests, unsigned jobs,
                                      unsigned timeoutSeconds) {
  struct Running {
    pid_t Pid;
    size_t Index;
    std::chrono::steady_clock::time_point Deadline;
  };
  std::vector<FaultedRunOutcome> outcomes(requests.size());
  std::vector<Running> running;
  size_t next = 0;
  while (next < requests.size() || !running.empty()) {
    // Fills the free places first: with 3 requests and 2 jobs, requests 0 and 1 start at once, and
    // 2 starts in the pass after either ends.
    while (running.size() < jobs && next < requests.size()) {
      pid_t pid = StartFaultedRun(requests[next]);
      if (pid < 0) {
        outcomes[next].Crashed = true;
      } else {
        running.push_back({pid, next, std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds)});
      }
      ++next;
    }
    bool ended = false;
    for (size_t i = 0; i < running.size();) {
      int status = 0;
      bool hung = false;
      pid_t done = waitpid(running[i].Pid, &status, WNOHANG);
      // Looked at only when waitpid reports the child as still running, so a run that ended after
      // its deadline but before this poll is read as ended, not hung.
      if (done == 0 && std::chrono::steady_clock::now() > running[i].Deadline) {
        kill(running[i].Pid, SIGKILL);
        // Waits without WNOHANG: SIGKILL cannot be caught, and the wait both collects the child
        // and fills in status for ReadFaultedRun.
        waitpid(running[i].Pid, &status, 0);
        hung = true;
        done = running[i].Pid;
      }
      if (done == 0) {
        ++i;
        continue;
      }
      outcomes[running[i].Index] = ReadFaultedRun(requests[running[i].Index], status, hung);
      running.erase(running.begin() + static_cast<long>(i));
      ended = true;
    }
    if (!ended) std::this_thread::sleep_for(PollInterval);
  }
  return outcomes;
}
