// show DB NOTEID [--server NAME] [--json]: one note's header and every item
// with its name, type, flags and value (long values shortened). NOTEID is
// hexadecimal with 0x, or decimal; special note IDs (0xFFFF0010 the icon
// note...) name the database's special notes.
#include <cstdio>
#include <string>

#include "engine/Engine.h"
#include "engine/EngineAdmin.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"
#include "tools/tesseldb/NoteDisplay.h"

namespace {

// Values longer than this are shortened.
constexpr size_t ValueLimit = 120;

// id is a copy, so resolving a special note here leaves the caller's number as it was typed.
NotesStatus ReadNote(Engine& engine, DbHandle db, NoteId id, store::StoredNote* out) {
  // Upper 16 bits all ones mark a special note: 0xFFFF0010 looks up 0x0010, and SpecialNote puts
  // the ID it finds back into id for the read below.
  if ((id & 0xFFFF0000u) == 0xFFFF0000u) {
    NotesStatus status = admin::SpecialNote(engine, db, static_cast<uint16_t>(id & 0xFFFF), &id);
    if (status != 0) return status;
  }
  return admin::ReadNote(engine, db, id, out);
}

void PrintText(const store::StoredNote& n) {
  PrintLine("Note ID: 0x%08X", n.Id);
  PrintLine("Class: 0x%04X", n.Class);
  PrintLine("Universal ID: %s", UnidText(n.Unid).c_str());
  PrintLine("Sequence: %u", n.Sequence);
  PrintLine("Modified: %s", admin::TimeText(n.Modified).c_str());
  PrintLine("Items: %zu", n.Items.size());
  for (const store::StoredItem& item : n.Items) {
    // The widths are minimums: a name of 30 characters is printed whole and moves the rest of its
    // row to the right.
    PrintLine("  %-24s %-12s %-16s %s", item.Name.c_str(), ItemTypeName(item.Type).c_str(),
              ItemFlagsText(item.Flags).c_str(), ItemValueText(item, ValueLimit).c_str());
  }
}

void PrintNoteJson(const store::StoredNote& n) {
  // Starting from array() makes a note without items print [] instead of null. The ordered type
  // keeps the fields in the order written here.
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const store::StoredItem& item : n.Items) {
    // length counts the whole stored value, while value may be shortened, so the two can disagree
    // for a long item.
    items.push_back({{"name", item.Name},
                     {"type", ItemTypeName(item.Type)},
                     {"typeCode", item.Type},
                     {"flags", item.Flags},
                     {"length", item.Value.size()},
                     {"value", ItemValueText(item, ValueLimit)}});
  }
  PrintJson({{"noteId", n.Id},
             {"class", n.Class},
             {"unid", UnidText(n.Unid)},
             {"sequence", n.Sequence},
             {"modified", admin::TimeText(n.Modified)},
             {"items", items}});
}

}  // namespace

int ShowCommand(Engine& engine, int argc, char** argv) {
  CommandArguments args;
  NoteId id = 0;
  // The tests run left to right, so Positional[1] is read only once there are exactly two
  // arguments.
  if (!ParseArguments(argc, argv, {"server"}, {"json"}, &args) || args.Positional.size() != 2 ||
      !ParseNoteId(args.Positional[1], &id)) {
    fprintf(stderr, "usage: tesseldb show DB NOTEID [--server NAME] [--json]\n");
    return 2;
  }
  DbHandle db = OpenForReading(engine, args.Positional[0], args.Value("server"));
  if (db == 0) return 1;
  store::StoredNote note;
  NotesStatus status = ReadNote(engine, db, id, &note);
  // Closed before the status is looked at, so a failed read releases the handle too. The printing
  // below needs only note.
  engine.DbClose(db);
  if (status != 0) {
    PrintStatusError(engine, args.Positional[1].c_str(), status);
    return 1;
  }
  if (args.Has("json"))
    PrintNoteJson(note);
  else
    PrintText(note);
  return 0;
}
