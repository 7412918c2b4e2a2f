// info DB [--server NAME] [--json]: the title, replica ID, version and
// build, the number of notes of each class, the special notes and the
// default view.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/store/StoreDatabase.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"

namespace {

const char* SlotName(uint16_t slot) {
  switch (slot) {
    case 0x0002: return "about";
    case 0x0008: return "default view";
    case 0x0010: return "icon";
    case 0x0020: return "design collection";
    case 0x0100: return "using";
    default: return "other";
  }
}

struct DatabaseFacts {
  std::string Path;
  std::string Title;
  std::string ReplicaId;
  std::string Version;
  uint16_t Build = 0;
  std::map<uint16_t, size_t> ClassCounts;
  std::map<uint16_t, NoteId> Slots;
};

NotesStatus Gather(Engine& engine, DbHandle db, DatabaseFacts* facts) {
  store::Database* store = engine.DbStore(db);
  char path[1024];
  char info[128];
  TimeDate replica{};
  VersionRecord version{};
  std::vector<store::NoteSummary> notes;
  NotesStatus status = engine.DbPath(db, path, sizeof path);
  if (status == 0) status = engine.DbInfoGet(db, info);
  if (status == 0) status = store->ReplicaId(&replica);
  if (status == 0) status = engine.DbVersionRecord(db, &version);
  if (status == 0) status = engine.DbBuildNumber(db, &facts->Build);
  if (status == 0) status = store->ListNotes(NoteClass::All, &notes);
  if (status == 0) status = store->SpecialNotes(&facts->Slots);
  if (status != 0) return status;
  facts->Path = path;
  std::string text(info, strnlen(info, sizeof info));
  facts->Title = text.substr(0, text.find('\n'));
  facts->ReplicaId = ReplicaIdText(replica);
  char v[64];
  snprintf(v, sizeof v, "R%u.%u.%u", version.Field[0], version.Field[1], version.Field[2]);
  facts->Version = v;
  for (const store::NoteSummary& n : notes) ++facts->ClassCounts[n.Class];
  return 0;
}

void PrintText(const DatabaseFacts& f) {
  printf("Database: %s\n", f.Path.c_str());
  printf("Title: %s\n", f.Title.c_str());
  printf("Replica ID: %s\n", f.ReplicaId.c_str());
  printf("Version: %s Build %u\n", f.Version.c_str(), f.Build);
  size_t total = 0;
  for (const auto& entry : f.ClassCounts) total += entry.second;
  printf("Notes: %zu\n", total);
  for (const auto& [cls, count] : f.ClassCounts) printf("  class 0x%04X: %zu\n", cls, count);
  printf("Special notes:\n");
  for (const auto& [slot, id] : f.Slots) printf("  %s (0x%04X): 0x%08X\n", SlotName(slot), slot, id);
  auto view = f.Slots.find(0x0008);
  if (view == f.Slots.end())
    printf("Default view: none\n");
  else
    printf("Default view: 0x%08X\n", view->second);
}

void PrintJson(const DatabaseFacts& f) {
  printf("{\"path\": %s, \"title\": %s, \"replicaId\": %s, \"version\": %s, \"build\": %u, \"notesByClass\": {",
         JsonString(f.Path).c_str(), JsonString(f.Title).c_str(), JsonString(f.ReplicaId).c_str(),
         JsonString(f.Version).c_str(), f.Build);
  const char* sep = "";
  for (const auto& [cls, count] : f.ClassCounts) {
    printf("%s\"0x%04X\": %zu", sep, cls, count);
    sep = ", ";
  }
  printf("}, \"specialNotes\": {");
  sep = "";
  for (const auto& [slot, id] : f.Slots) {
    printf("%s%s: %u", sep, JsonString(SlotName(slot)).c_str(), id);
    sep = ", ";
  }
  auto view = f.Slots.find(0x0008);
  if (view == f.Slots.end())
    printf("}, \"defaultView\": null}\n");
  else
    printf("}, \"defaultView\": %u}\n", view->second);
}

}  // namespace

int InfoCommand(Engine& engine, int argc, char** argv) {
  CommandArguments args;
  if (!ParseArguments(argc, argv, {"server"}, {"json"}, &args) || args.Positional.size() != 1) {
    fprintf(stderr, "usage: tesseldb info DB [--server NAME] [--json]\n");
    return 2;
  }
  DbHandle db = OpenForReading(engine, args.Positional[0], args.Value("server"));
  if (db == 0) return 1;
  DatabaseFacts facts;
  NotesStatus status = Gather(engine, db, &facts);
  engine.DbClose(db);
  if (status != 0) {
    PrintStatusError(engine, args.Positional[0].c_str(), status);
    return 1;
  }
  if (args.Has("json"))
    PrintJson(facts);
  else
    PrintText(facts);
  return 0;
}
