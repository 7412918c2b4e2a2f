// init [--user NAME] [--server-identity]: makes the data directory (the
// engine's start already has), writes UserName (canonical) and, with
// --server-identity, ServerKeyFileName to notes.ini, makes the user's ID
// (user.id, kept when it exists) for a named user, and creates names.nsf,
// the local address book, when it is missing.
#include <cstdio>

#include "engine/Engine.h"
#include "engine/sign/UserKey.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"

namespace {
constexpr const char* AddressBook = "names.nsf";
constexpr const char* ServerKeyFile = "server.id";
}  // namespace

int InitCommand(Engine& engine, int argc, char** argv) {
  CommandArguments args;
  if (!ParseArguments(argc, argv, {"user"}, {"server-identity"}, &args) || !args.Positional.empty()) {
    fprintf(stderr, "usage: tesseldb init [--user NAME] [--server-identity]\n");
    return 2;
  }
  printf("Data directory: %s\n", engine.DataDirectory().c_str());
  if (args.Values.count("user") != 0) {
    char canonical[256];
    NotesStatus status = engine.CanonicalizeName(args.Value("user").c_str(), canonical, sizeof canonical, nullptr);
    if (status != 0) {
      PrintStatusError(engine, args.Value("user").c_str(), status);
      return 1;
    }
    if (canonical[0] == '\0' || !engine.WriteSetting("UserName", canonical)) {
      fprintf(stderr, "tesseldb: cannot write UserName to notes.ini\n");
      return 1;
    }
    printf("UserName: %s\n", canonical);
  }
  if (args.Has("server-identity")) {
    if (!engine.WriteSetting("ServerKeyFileName", ServerKeyFile)) {
      fprintf(stderr, "tesseldb: cannot write ServerKeyFileName to notes.ini\n");
      return 1;
    }
    printf("ServerKeyFileName: %s\n", ServerKeyFile);
  }
  char user[256];
  NotesStatus status = engine.UserName(user, sizeof user);
  if (status == 0 && user[0] != '\0') status = CreateUserKeyPair(engine.DataDirectory(), user);
  if (status != 0) {
    PrintStatusError(engine, "user.id", status);
    return 1;
  }
  if (user[0] != '\0') printf("User ID: user.id\n");
  status = engine.DbCreate(AddressBook, 0xFF01, false, 0x0804, 0, 0);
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
