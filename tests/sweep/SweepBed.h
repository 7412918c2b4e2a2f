// What the sweep runs against: the sample design published on a local HTTP
// server, a data directory made by tesseldb init to copy for each run, and
// a pool that keeps several runs going at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDataDir.h"
#include "tests/sweep/FaultedRun.h"

class SweepBed {
 public:
  SweepBed();
  ~SweepBed();
  SweepBed(const SweepBed&) = delete;
  SweepBed& operator=(const SweepBed&) = delete;

  // Empty when the bed is ready, else why not.
  const std::string& Error() const { return Error_; }
  std::string ManifestUrl() const { return Server_->Url("/files/fieldservice/manifest.xml"); }
  // The same design with the first element's UNID required, for update runs.
  std::string UpdateManifestUrl() const { return Server_->Url("/files/fieldservice/manifest-update.xml"); }
  // The same design with every element's SHA256 value.
  std::string PinnedManifestUrl() const { return Server_->Url("/files/pinned/manifest.xml"); }
  // A fresh work directory whose data directory is a copy of the initialised
  // one, or of from (a data directory a run left) when given.
  std::string NewWorkDir(const std::string& from = "");

  // The server of the fixup runs, and the folder of their work directory
  // that is its data directory.
  static constexpr const char* ServerName = "CN=Sweep Server/O=Quorvane";
  static constexpr const char* ServerDir = "server";
  // Gives the server a copy of the database file db, made to need a fixup;
  // empty when done, else why not.
  std::string PrepareServer(const std::string& db);
  // A fresh work directory holding a copy of the prepared server, and a copy
  // of the initialised data directory that registers it there.
  std::string NewServerWorkDir();

 private:
  TempDataDir Directory_;  // removed last, after the server that publishes from it
  std::string Root_;
  std::string Template_;
  // The initialised data directory with the server registered, and the server's.
  std::string ServerClient_;
  std::string ServerTemplate_;
  std::unique_ptr<HttpTestServer> Server_;
  std::string Error_;
  size_t Runs_ = 0;
};

// Makes the runs, jobs at a time, each killed when it takes longer than
// timeoutSeconds; the outcomes in the order of the requests.
std::vector<FaultedRunOutcome> RunAll(const std::vector<FaultedRunRequest>& requests, unsigned jobs,
                                      unsigned timeoutSeconds);
