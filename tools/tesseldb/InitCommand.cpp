// init [--user NAME] [--server-identity] [--force]: makes the data directory
// (the engine's start already has), the user's ID (user.id, kept when it
// exists) for a named user with its public key in signers.keys, then writes
// UserName (canonical) and, with --server-identity, ServerKeyFileName to
// notes.ini, and creates names.nsf, the local address book, when it is
// missing. The key comes before the name, under the data directory's
// settings lock, so that notes.ini never names a user whose key is not
// recorded; an ID recorded for another name is bound to this one only
// with --force.
#include <cstdio>
#include <string>

#include "engine/Engine.h"
#include "engine/EngineAdmin.h"
#include "engine/EngineErrors.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"

namespace {
constexpr const char* AddressBook = "names.nsf";
constexpr const char* ServerKeyFile = "server.id";

// The ID, notes.ini's settings and their lines, under the lock; false after
// a line on stderr.
bool WriteIdentity(Engine& engine, const CommandArguments& args) {
  std::string canonical;
  if (args.Values.count("user") != 0) {
    char name[256];
    NotesStatus status = engine.CanonicalizeName(args.Value("user").c_str(), name, sizeof name, nullptr);
    if (status != 0) {
      PrintStatusError(engine, args.Value("user").c_str(), status);
      return false;
    }
    canonical = name;
    if (!admin::SettingFits("UserName", canonical)) {
      fprintf(stderr, "tesseldb: cannot write UserName to notes.ini\n");
      return false;
    }
  }
  admin::SettingsLock lock(engine);
  if (!lock.Held()) {
    fprintf(stderr, "tesseldb: cannot lock the settings of %s\n", engine.DataDirectory().c_str());
    return false;
  }
  std::string user = canonical;
  if (user.empty()) {
    char current[256];
    if (engine.UserName(current, sizeof current) == 0) user = current;
  }
  if (!user.empty()) {
    std::string boundTo;
    NotesStatus status = admin::CreateUserKey(engine, user, args.Has("force"), &boundTo);
    if (StatusCode(status) == EngineErr::KeyBound) {
      fprintf(stderr, "tesseldb: user.id is the key of '%s'; --force binds it to '%s' as well\n", boundTo.c_str(),
              user.c_str());
      return false;
    }
    if (status != 0) {
      PrintStatusError(engine, "user.id", status);
      return false;
    }
  }
  if (!canonical.empty()) {
    if (!engine.WriteSetting("UserName", canonical.c_str())) {
      fprintf(stderr, "tesseldb: cannot write UserName to notes.ini\n");
      return false;
    }
    printf("UserName: %s\n", canonical.c_str());
  }
  if (args.Has("server-identity")) {
    if (!engine.WriteSetting("ServerKeyFileName", ServerKeyFile)) {
      fprintf(stderr, "tesseldb: cannot write ServerKeyFileName to notes.ini\n");
      return false;
    }
    printf("ServerKeyFileName: %s\n", ServerKeyFile);
  }
  if (!user.empty()) printf("User ID: user.id\n");
  return true;
}

}  // namespace

int InitCommand(Engine& engine, int argc, char** argv) {
  CommandArguments args;
  if (!ParseArguments(argc, argv, {"user"}, {"server-identity", "force"}, &args) || !args.Positional.empty()) {
    fprintf(stderr, "usage: tesseldb init [--user NAME] [--server-identity] [--force]\n");
    return 2;
  }
  printf("Data directory: %s\n", engine.DataDirectory().c_str());
  if (!WriteIdentity(engine, args)) return 1;
  NotesStatus status = engine.DbCreate(AddressBook, 0xFF01, false, 0x0804, 0, 0);
  if (status == 0) status = MarkCreationComplete(engine, AddressBook);
  if (status == 0) {
    printf("Created %s\n", AddressBook);
  } else if (StatusCode(status) == Err::FileExists) {
    printf("Kept %s\n", AddressBook);
  } else {
    PrintStatusError(engine, AddressBook, status);
    return 1;
  }
  return 0;
}
