// plan DB SOURCE [--update] [--sign] [--server NAME] [--json]: what a run of
// the manifest on the database would do, element by element, decided by the
// program's own design search (DesignManager::DecideElement) on a read-only
// open of the database: add, replace, keep (unchanged by digest), skip
// (present, no --update) or fail; and the totals. --update and --sign stand
// for the run's -U and -S. Nothing is downloaded but the manifest, and
// nothing is written: the search runs in a transaction of the database that
// is rolled back (bringing the design collection's index up to date is a
// write of the engine's own). A database that does not exist yet gets
// everything added, as a creating run would. Sets are taken as a run takes
// them, by name.
// Exit code 0: no element would fail; 1: one would (a run stops at the
// first); 2: the command line, the database or the manifest cannot be used.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "design/DesignManager.h"
#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "platform/posix/CurlHttpApi.h"
#include "platform/posix/PosixSystemApi.h"
#include "resource/KVResourceLoader.h"
#include "resource/SourceText.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"
#include "tools/tesseldb/ProgramEnvironment.h"

namespace {

using Action = DesignManager::ElementAction;

constexpr uint16_t OpenExisting = 4;
constexpr const char* ActionNames[] = {"add", "replace", "keep", "skip", "fail"};

struct PlannedElement {
  std::string Set;
  const DesignElement* Element = nullptr;
  Action What = Action::Add;
  NoteId Existing = 0;
  std::vector<std::string> Messages;  // what the run logs for a failure
};

const char* ActionName(Action action) { return ActionNames[static_cast<int>(action)]; }

// The run refuses an element of a manifest from the web that names a local source.
bool NamesLocalSource(const char* manifestSource, const DesignElement& element) {
  const int32_t type = ClassifySource(element.Url);
  return ClassifySource(manifestSource) == SourceType::Url &&
         (type == SourceType::File || type == SourceType::Application);
}

// In a database still to be made every element is added, but one that
// must match a note already there.
Action AbsentDatabaseAction(const DesignElement& element, std::vector<std::string>* messages) {
  if (!ElementIsLookedFor(element.Type) || (element.Options & ElementOptionRequireUnidMatch) == 0) return Action::Add;
  char line[512];
  snprintf(line, sizeof line, "KVR5567E: Failed to find match for required Design Element '%s' [UNID: '%s'].",
           element.Name, element.Unid);
  messages->push_back(line);
  return Action::Fail;
}

void PrintText(const std::string& db, const char* source, bool update, bool sign,
               const std::vector<PlannedElement>& plan, const int totals[5]) {
  PrintLine("Plan of a run of %s on %s (%s, %s)", source, db.c_str(), update ? "update" : "create",
            sign ? "signing every element" : "signing as SIGN asks");
  for (const PlannedElement& p : plan) {
    char note[32] = "";
    if (p.Existing != 0) snprintf(note, sizeof note, ", note 0x%08X", p.Existing);
    PrintLine("  %-8s \"%s\" (%s) in set \"%s\"%s", ActionName(p.What), p.Element->Name,
              ElementTypeName(p.Element->Type), p.Set.c_str(), note);
    for (const std::string& line : p.Messages) PrintLine("           %s", line.c_str());
  }
  PrintLine("Totals: %d add, %d replace, %d keep, %d skip, %d fail; %d downloads", totals[0], totals[1], totals[2],
            totals[3], totals[4], totals[0] + totals[1]);
  for (const PlannedElement& p : plan) {
    if (p.What != Action::Fail) continue;
    PrintLine("A run stops at the first element that fails: \"%s\".", p.Element->Name);
    break;
  }
}

void PrintPlanJson(const std::string& db, const char* source, bool update, bool sign,
                   const std::vector<PlannedElement>& plan, const int totals[5]) {
  nlohmann::ordered_json elements = nlohmann::ordered_json::array();
  for (const PlannedElement& p : plan) {
    nlohmann::ordered_json e;
    e["set"] = p.Set;
    e["name"] = p.Element->Name;
    e["type"] = ElementTypeName(p.Element->Type);
    e["action"] = ActionName(p.What);
    e["noteId"] = p.Existing != 0 ? nlohmann::ordered_json(p.Existing) : nlohmann::ordered_json(nullptr);
    e["messages"] = p.Messages;
    elements.push_back(e);
  }
  nlohmann::ordered_json document;
  document["database"] = db;
  document["source"] = source;
  document["update"] = update;
  document["sign"] = sign;
  document["elements"] = elements;
  nlohmann::ordered_json counts;
  for (int i = 0; i < 5; ++i) counts[ActionNames[i]] = totals[i];
  counts["downloads"] = totals[0] + totals[1];
  document["totals"] = counts;
  PrintJson(document);
}

}  // namespace

int PlanCommand(Engine& engine, int argc, char** argv) {
  CommandSettings settings("plan DB SOURCE [--update] [--sign] [--server NAME] [--json]");
  CommandArguments arguments;
  if (!ParseArguments(argc, argv, {"server"}, {"update", "sign", "json"}, &arguments)) return 2;
  if (arguments.Positional.size() != 2) {
    settings.ShowUsage();
    return 2;
  }
  const std::string db = arguments.Positional[0];
  const std::string source = arguments.Positional[1];
  settings.UpdateDesign = arguments.Has("update") ? 1 : 0;
  settings.SignElements = arguments.Has("sign") ? 1 : 0;
  char shown[256];
  MaskSourcePassword(source.c_str(), shown, sizeof shown);

  const bool update = settings.UpdateDesign != 0;
  std::string target;
  if (!CommandTarget(engine, db, arguments.Value("server"), &target)) return 2;
  DbHandle database = 0;
  NotesStatus opened = engine.DbOpenAsAdministrator(target.c_str(), &database);
  // A creating run makes the database it does not find.
  const bool absent = StatusCode(opened) == EngineErr::FileMissing && !update;
  if (opened != 0 && !absent) {
    PrintStatusError(engine, target.c_str(), opened);
    return 2;
  }
  if (database != 0 && (opened = engine.TransactionBegin(database)) != 0) {
    PrintStatusError(engine, target.c_str(), opened);
    engine.DbClose(database);
    return 2;
  }
  PosixSystemApi system;
  CurlHttpApi http(system);
  std::unique_ptr<CommandEnvironment> environment = StartCommandEnvironment(&settings, engine, &http, &system);
  int code = 0;
  {
    DesignManager manager(environment.get());
    CollectionHandle collection = 0;
    NotesStatus status = 0;
    if (!manager.LoadManifest(source.c_str())) {
      std::fprintf(stderr, "tesseldb: the manifest cannot be loaded or does not parse; the run logs:\n");
      for (const std::string& line : environment->Lines) std::fprintf(stderr, "  %s\n", line.c_str());
      code = 2;
    } else if (!absent && (status = engine.CollectionOpen(database, database, SpecialNote::DesignCollection,
                                                          OpenExisting, &collection)) != 0) {
      // The run repairs the collection first, which a plan cannot do without writing.
      PrintStatusError(engine, "the design collection cannot be opened without the repair a run makes", status);
      code = 2;
    } else {
      std::vector<PlannedElement> plan;
      int totals[5] = {};
      for (const DesignSet& listed : manager.Manifest()->Sets) {
        // A run applies the first set of each name.
        DesignSet* set = manager.FindDesignSet(listed.Name);
        for (DesignElement& element : set->Elements) {
          PlannedElement p;
          p.Set = set->Name;
          p.Element = &element;
          environment->Lines.clear();
          if (NamesLocalSource(source.c_str(), element)) {
            p.What = Action::Fail;
            p.Messages.push_back("names a local source, which a manifest loaded over HTTP may not name (KVR5539E)");
          } else if (absent) {
            p.What = AbsentDatabaseAction(element, &p.Messages);
          } else {
            p.What = manager.DecideElement(&element, database, collection, &p.Existing);
            if (p.What == Action::Fail) p.Messages = environment->Lines;
          }
          if (p.What == Action::Fail) code = 1;
          ++totals[static_cast<int>(p.What)];
          plan.push_back(std::move(p));
        }
      }
      if (collection != 0) engine.CollectionClose(collection);
      if (arguments.Has("json"))
        PrintPlanJson(db, shown, update, settings.SignElements != 0, plan, totals);
      else
        PrintText(db, shown, update, settings.SignElements != 0, plan, totals);
    }
  }
  StopCommandEnvironment(environment);
  if (database != 0) {
    engine.TransactionRollback(database);
    engine.DbClose(database);
  }
  return code;
}
