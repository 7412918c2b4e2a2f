// info DB [--server NAME] [--json]: the title, replica ID, version and
// build, the number of notes of each class, the special notes and the
// default view.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/EngineAdmin.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"

namespace {

// The result is a string literal, so a caller may keep the pointer. PrintText shows it beside the
// slot number, while PrintFactsJson uses it as the slot's key.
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

// What both outputs print, held as plain values, so that printing needs no open database. The
// ordered maps make classes and slots come out in ascending numeric order.
struct DatabaseFacts {
  std::string Path;
  std::string Title;
  std::string ReplicaId;
  std::string Version;
  uint16_t Build = 0;
  std::map<uint16_t, size_t> ClassCounts;
  std::map<uint16_t, NoteId> Slots;
};

// Each engine call runs only while status is still 0, so the first failure is the one returned.
// Build and Slots are filled during the chain and the other fields after it, so on failure facts
// may be half filled and must not be printed.
NotesStatus Gather(Engine& engine, DbHandle db, DatabaseFacts* facts) {
  char path[1024];
  char info[128];
  TimeDate replica{};
  VersionRecord version{};
  std::vector<store::NoteSummary> notes;
  NotesStatus status = engine.DbPath(db, path, sizeof path);
  if (status == 0) status = engine.DbInfoGet(db, info);
  if (status == 0) status = admin::ReplicaId(engine, db, &replica);
  if (status == 0) status = engine.DbVersionRecord(db, &version);
  if (status == 0) status = engine.DbBuildNumber(db, &facts->Build);
  if (status == 0) status = admin::ListNotes(engine, db, NoteClass::All, &notes);
  if (status == 0) status = admin::SpecialNotes(engine, db, &facts->Slots);
  if (status != 0) return status;
  facts->Path = path;
  // strnlen stops at the end of the buffer, so an info text that fills all 128 bytes without a
  // terminator is not read past its end. The title is the first line: "Sales\nMore" gives "Sales",
  // and a text without a line break is taken whole.
  std::string text(info, strnlen(info, sizeof info));
  facts->Title = text.substr(0, text.find('\n'));
  facts->ReplicaId = ReplicaIdText(replica);
  char v[64];
  snprintf(v, sizeof v, "R%u.%u.%u", version.Field[0], version.Field[1], version.Field[2]);
  facts->Version = v;
  // A class seen for the first time starts at 0, so the counts add up to notes.size(). PrintText
  // relies on this for its total.
  for (const store::NoteSummary& n : notes) ++facts->ClassCounts[n.Class];
  return 0;
}

void PrintText(const DatabaseFacts& f) {
  PrintLine("Database: %s", f.Path.c_str());
  PrintLine("Title: %s", f.Title.c_str());
  PrintLine("Replica ID: %s", f.ReplicaId.c_str());
  PrintLine("Version: %s Build %u", f.Version.c_str(), f.Build);
  size_t total = 0;
  for (const auto& entry : f.ClassCounts) total += entry.second;
  PrintLine("Notes: %zu", total);
  for (const auto& [cls, count] : f.ClassCounts) PrintLine("  class 0x%04X: %zu", cls, count);
  PrintLine("Special notes:");
  for (const auto& [slot, id] : f.Slots) PrintLine("  %s (0x%04X): 0x%08X", SlotName(slot), slot, id);
  auto view = f.Slots.find(0x0008);
  if (view == f.Slots.end())
    PrintLine("Default view: none");
  else
    PrintLine("Default view: 0x%08X", view->second);
}

void PrintFactsJson(const DatabaseFacts& f) {
  nlohmann::ordered_json classes = nlohmann::ordered_json::object();
  for (const auto& [cls, count] : f.ClassCounts) {
    // JSON object keys are strings, so class 1 is written under "0x0001", the same form the text
    // output shows.
    char key[16];
    snprintf(key, sizeof key, "0x%04X", cls);
    classes[key] = count;
  }
  nlohmann::ordered_json slots = nlohmann::ordered_json::object();
  for (const auto& [slot, id] : f.Slots) slots[SlotName(slot)] = id;
  auto view = f.Slots.find(0x0008);
  // Without a default view the key stays in the document with the value null, so a reader can
  // count on finding it. Note IDs are plain numbers here, not hexadecimal text.
  PrintJson({{"path", f.Path},
             {"title", f.Title},
             {"replicaId", f.ReplicaId},
             {"version", f.Version},
             {"build", f.Build},
             {"notesByClass", classes},
             {"specialNotes", slots},
             {"defaultView", view == f.Slots.end() ? nlohmann::ordered_json() : nlohmann::ordered_json(view->second)}});
}

}  // namespace

// Returns 2 for a bad command line, 1 when the database cannot be opened or read, and 0 once the
// facts are printed.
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
  // Closing before status is tested releases the handle on both paths.
  engine.DbClose(db);
  if (status != 0) {
    PrintStatusError(engine, args.Positional[0].c_str(), status);
    return 1;
  }
  if (args.Has("json"))
    PrintFactsJson(facts);
  else
    PrintText(facts);
  return 0;
}
