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
  PrintLine("%-10s  %-6s  %-32s  %5s  %s", "NOTE ID", "CLASS", "UNIVERSAL ID", "ITEMS", "TITLE [SIGNER]");
  for (const store::StoredNote& n : notes) {
    std::string signer = NoteSigner(n);
    PrintLine("0x%08X  0x%04X  %s  %5zu  %s%s%s%s", n.Id, n.Class, UnidText(n.Unid).c_str(), n.Items.size(),
              NoteTitle(n).c_str(), signer.empty() ? "" : " [", signer.c_str(), signer.empty() ? "" : "]");
  }
}

void PrintNotesJson(const std::vector<store::StoredNote>& notes) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const store::StoredNote& n : notes) {
    std::string signer = NoteSigner(n);
    list.push_back({{"noteId", n.Id},
                    {"class", n.Class},
                    {"unid", UnidText(n.Unid)},
                    {"title", NoteTitle(n)},
                    {"signer", signer.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(signer)},
                    {"items", n.Items.size()}});
  }
  PrintJson(list);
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
    PrintNotesJson(notes);
  else
    PrintText(notes);
  return 0;
}
