// The runtime environment's lifecycle: construction with the whole
// initialisation, the run's user names, and the shutdown.
#include "runtime/ExecEnvironment.h"

#include <cstdio>
#include <cstring>

#include "platform/NotesApi.h"
#include "platform/SystemApi.h"
#include "runtime/Logging.h"
#include "runtime/StatusText.h"

// Construction reports failure through Initialised, not by an exception, so the owner has to test
// that field before using the environment. The settings are kept as a pointer and must outlive the
// object, since even the shutdown trace reads them.
ExecEnvironment::ExecEnvironment(int argc, char** argv, RunSettings* settings, const Platform& platform)
    : Settings(settings), Platform_(platform) {
  Initialised = Initialise(argc, argv);
}

ExecEnvironment::~ExecEnvironment() { Shutdown(); }

int ExecEnvironment::Initialise(int argc, char** argv) {
  if (StartClock == nullptr) StartClock = new int64_t(System().MonotonicMilliseconds());

  NotesStatus status = Notes().RuntimeStart(argc, argv);
  if (StatusCode(status) != 0) {
    // Every later step would fail on a runtime that is not there.
    PackageTable = GetErrorPackageTable();
    LogMessageF(this, 0, "KVR0006S: Unable to start the Notes runtime.");
    LogStatusText(this, status);
    return 0;
  }

  char setting[512];
  ServerIdentity = Notes().ReadSetting("ServerKeyFileName", setting, sizeof setting) ? 1 : 0;
  NotesStarted = 1;
  PackageTable = GetErrorPackageTable();
  LogTrace(this, "KVR0062T: The Notes/Domino runtime environment has been initialised.", TraceNumber::Runtime);
  Notes().CurrentTime(&StartTime);
  LogVerboseF(this, 0, "KVR0001I: Notes runtime has been initialised.");

  if (!DetermineUserName()) return 0;
  LogTraceF(this, TraceNumber::Runtime,
            "KVR0067T: The runtime user name has been determined as '%s'.", AbbreviatedUserName);

  if (!OpenTargetDatabase()) return 0;
  LogTrace(this, "KVR0068T: The repository database has been opened/created.", TraceNumber::Runtime);
  LogTrace(this, "KVR0069T: The runtime logger has been initialised.", TraceNumber::Runtime);

  Initialised = 1;
  LogVerboseF(this, 0, "KVR0017I: The execution environment has been fully initialised.");
  LogTrace(this, "KVR0070T: The KV runtime has been fully initialised.", TraceNumber::Runtime);
  return 1;
}

int ExecEnvironment::DetermineUserName() {
  NotesStatus status = Notes().UserName(UserName, sizeof UserName);
  if (StatusCode(status) != 0) {
    LogMessageF(this, 0, "KVR0020E: Unable to determine the current user name.");
    LogStatusText(this, status);
    return 0;
  }
  // An empty name is replaced before the abbreviation below, which then works on "Local User".
  if (UserName[0] == '\0') {
    std::snprintf(UserName, sizeof UserName, "%s", "Local User");
    std::snprintf(AbbreviatedUserName, sizeof AbbreviatedUserName, "%s", "Local User");
    std::snprintf(CommonUserName, sizeof CommonUserName, "%s", "Local User");
  }
  uint16_t length = 0;
  // The limit of 256 leaves the last byte of the zeroed 257-byte array as a terminator for the
  // scan below.
  status = Notes().AbbreviateName(UserName, AbbreviatedUserName, 256, &length);
  if (StatusCode(status) != 0) {
    LogMessageF(this, 0, "KVR0020E: Unable to determine the current user name.");
    LogStatusText(this, status);
    return 0;
  }
  // The common name is what precedes the first slash: "Mail01/Sales/Org" gives 6 and so "Mail01".
  // Without a slash the whole name is taken.
  size_t common = std::strcspn(AbbreviatedUserName, "/");
  std::snprintf(CommonUserName, sizeof CommonUserName, "%.*s", static_cast<int>(common), AbbreviatedUserName);
  return 1;
}

int ExecEnvironment::Shutdown() {
  LogTrace(this, "KVR0071T: Commencing shutdown of the runtime environment.", TraceNumber::Runtime);
  if (RepositoryDatabase != 0) {
    if (NotesStarted) {
      NotesStatus status = Notes().DbClose(RepositoryDatabase);
      if (StatusCode(status) != 0) {
        LogMessageF(this, 0, "KVR0005E: Unable to close the repository database.");
        LogStatusText(this, status);
      } else {
        RepositoryDatabase = 0;
        LogVerboseF(this, 0, "KVR0004I: The repository database has been closed.");
      }
    } else {
      // The terminated runtime has reclaimed the handle whose close failed.
      RepositoryDatabase = 0;
    }
  }
  PackageTable = nullptr;
  if (NotesStarted) {
    Notes().RuntimeTerminate();
    NotesStarted = 0;
    LogVerboseF(this, 0, "KVR0002I: Notes runtime has been terminated.");
  }
  delete StartClock;
  StartClock = nullptr;
  return 1;
}
