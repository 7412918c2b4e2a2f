// show DB NOTEID [--server NAME] [--json]: one note's header and every item
// with its name, type, flags and value (long values shortened). NOTEID is
// hexadecimal with 0x, or decimal; special note IDs (0xFFFF0010 the icon
// note...) name the database's special notes.
#include <cstdio>
#include <string>

#include "engine/Engine.h"
#include "engine/store/StoreDatabase.h"
#include "engine/store/TimeDates.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"
#include "tools/tesseldb/NoteDisplay.h"

namespace {

// Values longer than this are shortened.
constexpr size_t ValueLimit = 120;

NotesStatus ReadNote(store::Database& db, NoteId id, store::StoredNote* out) {
  if ((id & 0xFFFF0000u) == 0xFFFF0000u) {
    NotesStatus status = db.SpecialNote(static_cast<uint16_t>(id & 0xFFFF), &id);
    if (status != 0) return status;
  }
  return db.ReadNote(id, out);
}

void PrintText(const store::StoredNote& n) {
  printf("Note ID: 0x%08X\n", n.Id);
  printf("Class: 0x%04X\n", n.Class);
  printf("Universal ID: %s\n", UnidText(n.Unid).c_str());
  printf("Sequence: %u\n", n.Sequence);
  printf("Modified: %s\n", store::TimeText(n.Modified).c_str());
  printf("Items: %zu\n", n.Items.size());
  for (const store::StoredItem& item : n.Items) {
    printf("  %-24s %-12s %-16s %s\n", item.Name.c_str(), ItemTypeName(item.Type).c_str(),
           ItemFlagsText(item.Flags).c_str(), ItemValueText(item, ValueLimit).c_str());
  }
}

void PrintJson(const store::StoredNote& n) {
  printf("{\"noteId\": %u, \"class\": %u, \"unid\": %s, \"sequence\": %u, \"modified\": %s, \"items\": [", n.Id,
         n.Class, JsonString(UnidText(n.Unid)).c_str(), n.Sequence, JsonString(store::TimeText(n.Modified)).c_str());
  const char* separator = "";
  for (const store::StoredItem& item : n.Items) {
    printf("%s\n  {\"name\": %s, \"type\": %s, \"typeCode\": %u, \"flags\": %u, \"length\": %zu, \"value\": %s}",
           separator, JsonString(item.Name).c_str(), JsonString(ItemTypeName(item.Type)).c_str(), item.Type,
           item.Flags, item.Value.size(), JsonString(ItemValueText(item, ValueLimit)).c_str());
    separator = ",";
  }
  printf("%s]}\n", n.Items.empty() ? "" : "\n");
}

}  // namespace

int ShowCommand(Engine& engine, int argc, char** argv) {
  CommandArguments args;
  NoteId id = 0;
  if (!ParseArguments(argc, argv, {"server"}, {"json"}, &args) || args.Positional.size() != 2 ||
      !ParseNoteId(args.Positional[1], &id)) {
    fprintf(stderr, "usage: tesseldb show DB NOTEID [--server NAME] [--json]\n");
    return 2;
  }
  DbHandle db = OpenForReading(engine, args.Positional[0], args.Value("server"));
  if (db == 0) return 1;
  store::StoredNote note;
  NotesStatus status = ReadNote(*engine.DbStore(db), id, &note);
  engine.DbClose(db);
  if (status != 0) {
    PrintStatusError(engine, args.Positional[1].c_str(), status);
    return 1;
  }
  if (args.Has("json"))
    PrintJson(note);
  else
    PrintText(note);
  return 0;
}
