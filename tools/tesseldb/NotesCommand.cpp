// notes DB [--server NAME] [--json]: every note of a database in note ID
// order: its note ID, class, universal ID, number of items, title and signer.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/EngineAdmin.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"
#include "tools/tesseldb/NoteDisplay.h"

namespace {

// A note as the listing shows it: its header, the two items it shows, and
// how many items it has. No other value is read.
struct ListedNote {
  // Its Items hold just what was read for the title and the signer, so their number is not the
  // note's item count.
  store::StoredNote Note;
  // The note's full item count, asked of the engine separately.
  size_t Items = 0;
};

// The first read supplies the ID, class and universal ID that are printed. The signer is read into
// a note of its own and its items are then moved behind the title's, so NoteTitle and NoteSigner
// can both search one note.
NotesStatus ReadListed(Engine& engine, DbHandle db, NoteId id, ListedNote* out) {
  NotesStatus status = admin::ReadNoteItems(engine, db, id, "$TITLE", &out->Note);
  store::StoredNote signer;
  if (status == 0) status = admin::ReadNoteItems(engine, db, id, "$Signer", &signer);
  if (status == 0) status = admin::ItemCount(engine, db, id, &out->Items);
  for (store::StoredItem& item : signer.Items) out->Note.Items.push_back(std::move(item));
  return status;
}

// Stops at the first note that fails, leaving its unfinished entry at the end of out, so the list
// is usable only when 0 is returned.
NotesStatus ReadAll(Engine& engine, DbHandle db, std::vector<ListedNote>* out) {
  std::vector<store::NoteSummary> notes;
  NotesStatus status = admin::ListNotes(engine, db, NoteClass::All, &notes);
  for (size_t i = 0; status == 0 && i < notes.size(); ++i) {
    out->emplace_back();
    status = ReadListed(engine, db, notes[i].Id, &out->back());
  }
  return status;
}

void PrintText(const std::vector<ListedNote>& notes) {
  // The widths match the rows below: "0x" and 8 digits make 10, "0x" and 4 digits make 6, and a
  // universal ID is 32 digits.
  PrintLine("%-10s  %-6s  %-32s  %5s  %s", "NOTE ID", "CLASS", "UNIVERSAL ID", "ITEMS", "TITLE [SIGNER]");
  for (const ListedNote& listed : notes) {
    const store::StoredNote& n = listed.Note;
    std::string signer = NoteSigner(n);
    // The brackets appear only with a signer, so an unsigned note's line ends after its title.
    PrintLine("0x%08X  0x%04X  %s  %5zu  %s%s%s%s", n.Id, n.Class, UnidText(n.Unid).c_str(), listed.Items,
              NoteTitle(n).c_str(), signer.empty() ? "" : " [", signer.c_str(), signer.empty() ? "" : "]");
  }
}

void PrintNotesJson(const std::vector<ListedNote>& notes) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ListedNote& listed : notes) {
    const store::StoredNote& n = listed.Note;
    std::string signer = NoteSigner(n);
    // An unsigned note has the signer null, while a note without a title has the empty string.
    list.push_back({{"noteId", n.Id},
                    {"class", n.Class},
                    {"unid", UnidText(n.Unid)},
                    {"title", NoteTitle(n)},
                    {"signer", signer.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(signer)},
                    {"items", listed.Items}});
  }
  PrintJson(list);
}

}  // namespace

// Nothing is printed to the listing until all notes are read, so a failure gives an error and exit
// code 1 rather than a partial list. A bad command line gives 2.
int NotesCommand(Engine& engine, int argc, char** argv) {
  CommandArguments args;
  if (!ParseArguments(argc, argv, {"server"}, {"json"}, &args) || args.Positional.size() != 1) {
    fprintf(stderr, "usage: tesseldb notes DB [--server NAME] [--json]\n");
    return 2;
  }
  DbHandle db = OpenForReading(engine, args.Positional[0], args.Value("server"));
  if (db == 0) return 1;
  std::vector<ListedNote> notes;
  NotesStatus status = ReadAll(engine, db, &notes);
  // The notes are already in memory, so the handle is released here for success and failure alike.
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
