// notes DB [--server NAME] [--json]: every note of a database in note ID
// order: its note ID, class, universal ID, number of items, title and signer.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/store/StoreDatabase.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"
#include "tools/tesseldb/NoteDisplay.h"

namespace {

NotesStatus ReadAll(store::Database& db, std::vector<store::StoredNote>* out) {
  std::vector<store::NoteSummary> notes;
  NotesStatus status = db.ListNotes(NoteClass::All, &notes);
  for (size_t i = 0; status == 0 && i < notes.size(); ++i) {
    out->emplace_back();
    status = db.ReadNote(notes[i].Id, &out->back());
  }
  return status;
}

void PrintText(const std::vector<store::StoredNote>& notes) {
  printf("%-10s  %-6s  %-32s  %5s  %s\n", "NOTE ID", "CLASS", "UNIVERSAL ID", "ITEMS", "TITLE [SIGNER]");
  for (const store::StoredNote& n : notes) {
    std::string signer = NoteSigner(n);
    printf("0x%08X  0x%04X  %s  %5zu  %s%s%s%s\n", n.Id, n.Class, UnidText(n.Unid).c_str(), n.Items.size(),
           NoteTitle(n).c_str(), signer.empty() ? "" : " [", signer.c_str(), signer.empty() ? "" : "]");
  }
}

void PrintJson(const std::vector<store::StoredNote>& notes) {
  printf("[");
  const char* separator = "";
  for (const store::StoredNote& n : notes) {
    std::string signer = NoteSigner(n);
    printf("%s\n  {\"noteId\": %u, \"class\": %u, \"unid\": %s, \"title\": %s, \"signer\": %s, \"items\": %zu}",
           separator, n.Id, n.Class, JsonString(UnidText(n.Unid)).c_str(), JsonString(NoteTitle(n)).c_str(),
           signer.empty() ? "null" : JsonString(signer).c_str(), n.Items.size());
    separator = ",";
  }
  printf("%s]\n", notes.empty() ? "" : "\n");
}

}  // namespace

int NotesCommand(Engine& engine, int argc, char** argv) {
  CommandArguments args;
  if (!ParseArguments(argc, argv, {"server"}, {"json"}, &args) || args.Positional.size() != 1) {
    fprintf(stderr, "usage: tesseldb notes DB [--server NAME] [--json]\n");
    return 2;
  }
  DbHandle db = OpenForReading(engine, args.Positional[0], args.Value("server"));
  if (db == 0) return 1;
  std::vector<store::StoredNote> notes;
  NotesStatus status = ReadAll(*engine.DbStore(db), &notes);
  engine.DbClose(db);
  if (status != 0) {
    PrintStatusError(engine, args.Positional[0].c_str(), status);
    return 1;
  }
  if (args.Has("json"))
    PrintJson(notes);
  else
    PrintText(notes);
  return 0;
}
