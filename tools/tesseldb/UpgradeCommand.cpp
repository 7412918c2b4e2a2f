// upgrade DB [--server NAME]: converts a database file of an earlier layout,
// which the engine refuses by name (0x027B), into the present layout in
// place, every record kept; names.nsf and catalog.nsf are databases like any
// other. One line says what was done, exit 0, also for a file of the present
// layout, which stays as it is. A file of neither is refused as verify
// reports it, a line per difference of its schema and a summary, exit 1;
// any other failure (the run lock held past the wait, a read-only file, a
// full disk) is a line on standard error, exit 1, the file as it was.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/EngineAdmin.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"

int UpgradeCommand(Engine& engine, int argc, char** argv) {
  CommandArguments args;
  if (!ParseArguments(argc, argv, {"server"}, {}, &args) || args.Positional.size() != 1) {
    fprintf(stderr, "usage: tesseldb upgrade DB [--server NAME]\n");
    return 2;
  }
  const char* name = args.Positional[0].c_str();
  std::string target;
  if (!CommandTarget(engine, args.Positional[0], args.Value("server"), &target)) return 1;
  admin::LayoutUpgrade upgrade;
  std::vector<std::string> differences;
  NotesStatus status = admin::UpgradeLayout(engine, target, &upgrade, &differences);
  if (status != 0 && !differences.empty()) {
    for (const std::string& difference : differences) PrintLine("%s", difference.c_str());
    PrintLine("%s: not upgraded, %zu problems", name, differences.size());
    return 1;
  }
  if (status != 0) {
    PrintStatusError(engine, target.c_str(), status);
    return 1;
  }
  if (upgrade.From == upgrade.To)
    PrintLine("%s: already of layout %lld, left as it is", name, static_cast<long long>(upgrade.To));
  else
    PrintLine("%s: upgraded from layout %lld to layout %lld", name, static_cast<long long>(upgrade.From),
              static_cast<long long>(upgrade.To));
  return 0;
}
