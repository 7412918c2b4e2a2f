// Creating a database locally or on a server, with the default access
// control list that every database made here receives.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/NotesApi.h"
#include "runtime/DatabaseServices.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"
#include "runtime/NotesHandles.h"

namespace {

// How a database is created: of the standard class with the creation
// options, never over an existing file, unencrypted and without a size limit.
constexpr uint16_t CreateClass = 0xFF01;
constexpr uint16_t CreateOptions = 0x0804;
constexpr bool OverwriteExisting = false;
constexpr uint8_t NoEncryption = 0;
constexpr int64_t NoSizeLimit = 0;
constexpr uint16_t ManagerAccess = 6;
constexpr uint16_t NoAccess = 0;
constexpr uint16_t UpdateFlags = 0x000A;

// Adds an entry that the ACL can do without: a failure is a warning.
void AddOptionalEntry(ExecEnvironment* env, MemHandle acl, const char* name, uint16_t level,
                      const uint8_t privileges[10], uint16_t flags, const char* warning) {
  NotesStatus status = env->Notes().AclAddEntry(acl, name, level, privileges, flags);
  if (StatusCode(status) != 0) {
    char line[512];
    std::snprintf(line, sizeof line, "%s", warning);
    env->LogMessage(line, 0);
    LogStatusText(env, status);
  }
}

// Every entry in order; 0 after the message of the entry that the ACL cannot lack.
int FillDefaultAcl(ExecEnvironment* env, MemHandle acl, const char* canonicalServer) {
  NotesApi& notes = env->Notes();
  const uint8_t privileges[10] = {};
  uint16_t userFlags = env->ServerIdentity ? 0x8002 : 0x0020;
  NotesStatus status = notes.AclAddEntry(acl, env->UserName, ManagerAccess, privileges, userFlags);
  if (StatusCode(status) == Err::AclEntryExists) {
    LogTraceF(env, TraceNumber::Runtime, "KVR0051T: Updating entry '%s' in pattern ACL.", env->UserName);
    status = notes.AclUpdateEntry(acl, env->UserName, UpdateFlags, nullptr, ManagerAccess, privileges, 0x0020);
  }
  if (StatusCode(status) != 0) {
    LogMessageF(env, 0, "KVR0038E: Unable to add the current user to the ACL as Manager.");
    LogStatusText(env, status);
    return 0;
  }

  status = notes.AclUpdateEntry(acl, nullptr, UpdateFlags, nullptr, NoAccess, privileges, 0x1600);
  if (StatusCode(status) != 0 && StatusCode(status) != Err::AclEntryExists) {
    LogMessageF(env, 0, "KVR0039W: Unable to set the default ACL entry to No Access.");
    LogStatusText(env, status);
  }
  AddOptionalEntry(env, acl, "Anonymous", NoAccess, privileges, 0x1620,
                   "KVR0040W: Unable to add the anonymous ACL entry with No Access.");
  if (canonicalServer[0] != '\0' && strcasecmp(canonicalServer, env->UserName) != 0) {
    AddOptionalEntry(env, acl, canonicalServer, ManagerAccess, privileges, 0x8002,
                     "KVR0041W: Unable to add the server ACL entry with Manager Access.");
  }
  AddOptionalEntry(env, acl, "LocalDomainServers", ManagerAccess, privileges, 0x0042,
                   "KVR0042W: Unable to add the LocalDomainServers ACL entry with Manager Access.");
  AddOptionalEntry(env, acl, "LocalDomainAdmins", ManagerAccess, privileges, 0x0060,
                   "KVR0043W: Unable to add the LocalDomainAdmins ACL entry with Manager Access.");
  return 1;
}

// Whether the open database still carries the mark of a creating run that
// did not complete; -1 after the message of a failed check.
int CreationIncomplete(ExecEnvironment* env, DbHandle db, const char* path) {
  NotesApi& notes = env->Notes();
  NoteHandle icon = 0;
  NotesStatus status = notes.NoteOpen(db, SpecialNote::Icon, 0, &icon);
  if (StatusCode(status) == 0) {
    BlockId item = {}, value = {};
    uint16_t type = 0;
    uint32_t length = 0;
    const bool marked = StatusCode(notes.ItemInfo(icon, CreationIncompleteItem, &item, &type, &value, &length)) == 0;
    status = notes.NoteClose(icon);
    if (StatusCode(status) == 0) return marked ? 1 : 0;
  }
  LogMessageF(env, 0, "KVR0152E: Unable to tell whether the run that created database '%s' completed it.", path);
  LogStatusText(env, status);
  return -1;
}

}  // namespace

// A target that exists: a database whose creating run did not complete (a
// failed manifest, a kill) is completed by this run, from its default ACL
// on; one that a creating run completed, or that no creating run of this
// program made (it has no mark), is refused as before.
DbHandle CompleteExistingDatabase(ExecEnvironment* env, const char* server, const char* path,
                                  const char* canonicalServer) {
  DatabaseOwner db(env->Notes(), OpenDatabase(env, server, path, 0));
  if (db.Get() == 0) return 0;
  int incomplete = CreationIncomplete(env, db.Get(), path);
  if (incomplete <= 0) {
    db.Close();
    if (incomplete == 0)
      LogMessageF(env, 0, "KVR0033E: Unable to create the requested database, it already exists.");
    return 0;
  }
  LogMessageF(env, 0,
              "KVR0151W: Database '%s' on '%s' was left incomplete by the run that created it; this run completes it.",
              path, server);
  if (!SetDefaultAcl(env, canonicalServer, db.Get())) {
    LogMessageF(env, 0, "KVR0036E: Unable to set the default ACL in the new database.");
    return 0;
  }
  db.Close();
  return OpenDatabase(env, server, path, 0);
}

int SetDefaultAcl(ExecEnvironment* env, const char* canonicalServer, DbHandle db) {
  NotesApi& notes = env->Notes();
  MemHandle acl = 0;
  NotesStatus status = notes.AclCreate(&acl);
  if (StatusCode(status) != 0) {
    LogMessageF(env, 0, "KVR0037E: Unable to create a new ACL note.");
    LogStatusText(env, status);
    return 0;
  }
  int stored = FillDefaultAcl(env, acl, canonicalServer);
  if (stored) {
    status = notes.AclStore(db, acl, 0, 1);
    if (StatusCode(status) != 0) {
      LogMessageF(env, 0, "KVR0044E: Unable to write the updated ACL to the new database.");
      LogStatusText(env, status);
      stored = 0;
    }
  }
  // The ACL in memory lives only while it is being made.
  notes.MemFree(acl);
  return stored;
}

DbHandle CreateNewDatabase(ExecEnvironment* env, const char* server, const char* path) {
  NotesApi& notes = env->Notes();
  char key[513];
  UpperNoBlanks(key, 512, server);
  char canonical[256] = {};
  char name[256];
  NotesStatus status;
  if (key[0] == '\0' || std::strcmp(key, "LOCAL") == 0) {
    std::snprintf(name, sizeof name, "%s", path);
  } else {
    uint16_t length = 0;
    status = notes.CanonicalizeName(server, canonical, sizeof canonical, &length);
    if (StatusCode(status) != 0) {
      LogMessageF(env, 0, "KVR0012S: Unable to canonicalize server name '%s'.", server);
      LogStatusText(env, status);
      return 0;
    }
    status = notes.NetPathBuild(nullptr, canonical, path, name, sizeof name);
    if (StatusCode(status) != 0) {
      LogMessageF(env, 0, "KVR0013S: Unable to construct a net path from '%s' and '%s'.", canonical, path);
      LogStatusText(env, status);
      return 0;
    }
  }

  status = notes.DbCreate(name, CreateClass, OverwriteExisting, CreateOptions, NoEncryption, NoSizeLimit);
  if (StatusCode(status) == Err::FileExists) {
    if (env->Settings->ReuseExistingDatabase) {
      LogMessageF(env, 0, "KVR0050W: Database '%s' on '%s' already exists, using that database.", path, server);
      return OpenDatabase(env, server, path, 0);
    }
    return CompleteExistingDatabase(env, server, path, canonical);
  }
  if (StatusCode(status) != 0) {
    LogMessageF(env, 0, "KVR0034E: Unable to create the requested database.");
    LogStatusText(env, status);
    return 0;
  }
  if (env->Settings->LogLevel >= LogLevel::Verbose) {
    LogMessageF(env, 0, "KVR0035I: Database '%s' has been created on '%s'.", path, server);
  }

  DatabaseOwner db(notes, OpenDatabase(env, server, path, 0));
  if (db.Get() == 0) return 0;
  if (!SetDefaultAcl(env, canonical, db.Get())) {
    LogMessageF(env, 0, "KVR0036E: Unable to set the default ACL in the new database.");
    return 0;
  }
  // A fresh open puts the new ACL in force for the rest of the run.
  db.Close();
  return OpenDatabase(env, server, path, 0);
}
