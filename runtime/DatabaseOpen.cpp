// The one way the program opens a database: locally or on a server, by path
// or by replica ID, with a fixup for a remote database that needs one.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/NotesApi.h"
#include "runtime/DatabaseServices.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"

namespace {

// Reads eight hexadecimal digits upper-cased into out; false at any other character.
bool ReadHexDigits(const char*& text, char*& out) {
  for (int i = 0; i < 8; ++i, ++text) {
    if (!std::isxdigit(static_cast<unsigned char>(*text))) return false;
    *out++ = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
  }
  return true;
}

uint32_t FixPackPart(uint32_t field) { return field > 128 ? 0 : field; }

}  // namespace

void UpperNoBlanks(char* out, int limit, const char* text) {
  int written = 0;
  for (; *text != '\0' && written < limit; ++text) {
    if (*text == ' ') continue;
    out[written++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
  }
  out[written] = '\0';
}

int ParseReplicaId(const char* text, char out[18]) {
  const char* at = text;
  if (*at == '_') ++at;
  if (*at == '_') ++at;
  char* write = out;
  bool parsed = ReadHexDigits(at, write);
  if (parsed) {
    if (*at == ':') ++at;
    *write++ = ':';
    parsed = ReadHexDigits(at, write) && (*at == '\0' || *at == '.');
  }
  if (!parsed) {
    out[0] = '\0';
    return 0;
  }
  *write = '\0';
  return 1;
}

DbHandle OpenDatabase(ExecEnvironment* env, const char* server, const char* database, int32_t statusNumber) {
  NotesApi& notes = env->Notes();
  char abbreviated[256];
  uint16_t length = 0;
  if (StatusCode(notes.AbbreviateName(server, abbreviated, sizeof abbreviated, &length)) != 0) {
    std::snprintf(abbreviated, sizeof abbreviated, "%s", server);
  }
  char key[513];
  UpperNoBlanks(key, 512, abbreviated);
  // The server whose identity this program has is opened as local.
  if (strcasecmp(key, env->AbbreviatedUserName) == 0) key[0] = '\0';

  int32_t started = env->ElapsedMilliseconds();
  char path[256];
  char replicaId[18];
  if (ParseReplicaId(database, replicaId)) {
    if (!ResolveReplicaId(env, server, replicaId, statusNumber, path)) {
      LogMessageF(env, statusNumber, "KVR0014E: Unable to open database '%s'.", database);
      LogStatusText(env, Err::ObjectNotFound, statusNumber);
      env->SetLastStatus(Err::ObjectNotFound, statusNumber);
      return 0;
    }
    LogVerboseF(env, statusNumber, "KVR0150I: Replica ID: %s resolved to '%s' on '%s'.", replicaId, path, server);
  } else {
    std::snprintf(path, sizeof path, "%s", database);
  }

  bool local = key[0] == '\0' || std::strcmp(key, "LOCAL") == 0;
  char name[256];
  ServerLatencyInfo latency = {};
  NotesStatus status;
  if (local) {
    std::snprintf(name, sizeof name, "%s", path);
  } else {
    char canonical[256];
    status = notes.CanonicalizeName(server, canonical, sizeof canonical, &length);
    if (StatusCode(status) != 0) {
      LogMessageF(env, statusNumber, "KVR0012S: Unable to canonicalize server name '%s'.", server);
      LogStatusText(env, status, statusNumber);
      env->SetLastStatus(StatusCode(status), statusNumber);
      return 0;
    }
    ServerLatencyInfo measured = {};
    if (StatusCode(notes.ServerLatency(canonical, 0, &measured)) == 0) latency = measured;
    status = notes.NetPathBuild(nullptr, canonical, path, name, sizeof name);
    if (StatusCode(status) != 0) {
      LogMessageF(env, statusNumber, "KVR0013S: Unable to construct a net path from '%s' and '%s'.", canonical,
                  database);
      LogStatusText(env, status, statusNumber);
      env->SetLastStatus(StatusCode(status), statusNumber);
      return 0;
    }
  }

  DbHandle db = 0;
  status = notes.DbOpen(name, &db);
  if (StatusCode(status) != 0) {
    if (local || StatusCode(status) != Err::NeedsFixup) {
      LogMessageF(env, statusNumber, "KVR0014E: Unable to open database '%s'.", name);
      LogStatusText(env, status, statusNumber);
      env->SetLastStatus(StatusCode(status), statusNumber);
      return 0;
    }
    db = FixupRemoteDatabase(env, name, statusNumber);
    if (db == 0) return 0;
  }

  int32_t finished = env->ElapsedMilliseconds();
  LogVerboseF(env, statusNumber, "KVR0015I: Database/Directory '%s' has been successfully opened.", name);
  VersionRecord version = {};
  if (StatusCode(notes.DbVersionRecord(db, &version)) != 0) version = VersionRecord{};
  uint32_t fixPack = FixPackPart(version.Field[3]) + FixPackPart(version.Field[6]);
  uint16_t build = latency.Build;
  if (local && StatusCode(notes.DbBuildNumber(db, &build)) != 0) build = 0;
  char versionText[256];
  std::snprintf(versionText, sizeof versionText, "R%i.%i.%i FP:%i HF:%i Build:%i", static_cast<int>(version.Field[0]),
                static_cast<int>(version.Field[1]), static_cast<int>(version.Field[2]), static_cast<int>(fixPack),
                static_cast<int>(version.Field[4]), static_cast<int>(build));
  if (local) {
    LogVerboseF(env, statusNumber, "KVR0075I: Local open on '%s'  %s took %i ms.", env->AbbreviatedUserName,
                versionText, static_cast<int>(finished - started));
  } else {
    LogVerboseF(env, statusNumber, "KVR0074I: Remote open on server '%s' %s took %i ms (Latency: %i = %i + %i ms.).",
                server, versionText, static_cast<int>(finished - started),
                static_cast<int>(latency.ClientToServerMs + latency.ServerToClientMs),
                static_cast<int>(latency.ClientToServerMs), static_cast<int>(latency.ServerToClientMs));
  }
  env->SetLastStatus(0, statusNumber);
  return db;
}
