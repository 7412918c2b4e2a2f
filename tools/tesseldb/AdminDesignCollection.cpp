// admin design-collection DB [--server NAME] [--drop-index | --delete-note | --create-index]
// Puts a database's design collection into the states the program repairs,
// or repairs it, then prints its state:
//   --drop-index    the collection must be created: an open fails with 779
//                   until an open with flags 0 creates it
//   --delete-note   the collection's note is missing: an open fails with 578
//                   until a new note of class 0x8020 is saved
//   --create-index  builds the index again from every design note
#include <cstdio>
#include <string>

#include "engine/Engine.h"
#include "engine/EngineAdmin.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"

namespace {

NotesStatus PrintState(Engine& engine, DbHandle db) {
  NoteId note = 0;
  NotesStatus status = engine.DbSpecialNoteId(db, 0x8020, &note);
  if (status == 0)
    printf("Design collection note: 0x%04X\n", note);
  else if (StatusCode(status) == Err::NoteMissing)
    printf("Design collection note: missing\n");
  else
    return status;
  bool dropped = false;
  status = admin::DesignIndexDropped(engine, db, &dropped);
  if (status != 0) return status;
  printf("Design collection index: %s\n", dropped ? "dropped (must be created)" : "kept");
  return 0;
}

}  // namespace

int AdminDesignCollection(Engine& engine, int argc, char** argv) {
  CommandArguments args;
  const char* usage =
      "usage: tesseldb admin design-collection DB [--server NAME] [--drop-index | --delete-note | --create-index]\n";
  if (!ParseArguments(argc, argv, {"server"}, {"drop-index", "delete-note", "create-index"}, &args) ||
      args.Positional.size() != 1 || args.Flags.size() > 1) {
    fputs(usage, stderr);
    return 2;
  }
  DbHandle db = OpenForCommand(engine, args.Positional[0], args.Value("server"));
  if (db == 0) return 1;
  NotesStatus status = 0;
  if (args.Has("drop-index")) status = admin::DropDesignIndex(engine, db);
  if (args.Has("create-index")) status = admin::CreateDesignIndex(engine, db);
  if (args.Has("delete-note")) status = engine.NoteDelete(db, SpecialNote::DesignCollection, 0);
  if (status == 0) status = PrintState(engine, db);
  engine.DbClose(db);
  if (status != 0) {
    PrintStatusError(engine, args.Positional[0].c_str(), status);
    return 1;
  }
  return 0;
}
