// admin SUBCOMMAND ...: puts a database into the states the program has to
// cope with, as a repair and test aid. One row of the table a subcommand.
//   admin fixup DB [--server NAME] [--needs on|off] [--in-progress N]
//     the server's fixup states: while "needs" is on a remote open fails
//     with 950; then the next N remote opens fail with 5113. Prints them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/Engine.h"
#include "engine/EngineAdmin.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"

namespace {

int FixupSubcommand(Engine& engine, int argc, char** argv) {
  CommandArguments args;
  if (!ParseArguments(argc, argv, {"server", "needs", "in-progress"}, {}, &args) || args.Positional.size() != 1) {
    fprintf(stderr, "usage: tesseldb admin fixup DB [--server NAME] [--needs on|off] [--in-progress N]\n");
    return 2;
  }
  std::string needs = args.Value("needs");
  if (args.Values.count("needs") != 0 && needs != "on" && needs != "off") {
    fprintf(stderr, "tesseldb: --needs takes on or off\n");
    return 2;
  }
  long opens = -1;
  if (args.Values.count("in-progress") != 0) {
    std::string text = args.Value("in-progress");
    char* end = nullptr;
    opens = strtol(text.c_str(), &end, 10);
    if (end == nullptr || *end != '\0' || opens < 0 || opens > 1000000) {
      fprintf(stderr, "tesseldb: --in-progress takes a number of opens\n");
      return 2;
    }
  }
  DbHandle db = OpenForCommand(engine, args.Positional[0], args.Value("server"));
  if (db == 0) return 1;
  NotesStatus status = 0;
  if (!needs.empty()) status = admin::SetNeedsFixup(engine, db, needs == "on");
  if (status == 0 && opens >= 0) status = admin::SetFixupInProgress(engine, db, static_cast<uint32_t>(opens));
  bool needsFixup = false;
  uint32_t inProgress = 0;
  TimeDate last{};
  bool present = false;
  if (status == 0) status = admin::NeedsFixup(engine, db, &needsFixup);
  if (status == 0) status = admin::FixupInProgress(engine, db, &inProgress);
  if (status == 0) status = admin::LastFixup(engine, db, &last, &present);
  engine.DbClose(db);
  if (status != 0) {
    PrintStatusError(engine, args.Positional[0].c_str(), status);
    return 1;
  }
  printf("Needs fixup: %s\n", needsFixup ? "on" : "off");
  printf("Fixup in progress for: %u opens\n", inProgress);
  printf("Last fixup: %s\n", present ? admin::TimeText(last).c_str() : "never");
  return 0;
}

struct AdminEntry {
  const char* Name;
  int (*Run)(Engine& engine, int argc, char** argv);
  const char* Usage;
};

constexpr AdminEntry AdminTable[] = {
    {"fixup", FixupSubcommand, "fixup DB [--server NAME] [--needs on|off] [--in-progress N]"},
    {"design-collection", AdminDesignCollection,
     "design-collection DB [--server NAME] [--drop-index | --delete-note | --create-index]"},
};

}  // namespace

int AdminCommand(Engine& engine, int argc, char** argv) {
  if (argc >= 1) {
    for (const AdminEntry& a : AdminTable)
      if (strcmp(argv[0], a.Name) == 0) return a.Run(engine, argc - 1, argv + 1);
  }
  fprintf(stderr, "usage: tesseldb admin SUBCOMMAND\n");
  for (const AdminEntry& a : AdminTable) fprintf(stderr, "  admin %s\n", a.Usage);
  return 2;
}
