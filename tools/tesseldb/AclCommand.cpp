// acl DB [--server NAME] [--json]: the ACL's entries in their order, each
// with its name, access level, entry flags and roles (the numbers of the
// privilege bits that are set).
#include <cstdio>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/EngineAdmin.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"

namespace {

const char* LevelName(uint16_t level) {
  static const char* const names[] = {"No Access", "Depositor", "Reader", "Author", "Editor", "Designer", "Manager"};
  // The level is unsigned, so one upper bound guards the array: 6 gives "Manager", and 7 or more
  // gives "Unknown".
  return level < 7 ? names[level] : "Unknown";
}

// Bits are numbered from the lowest bit of the first byte, over ten bytes. A second byte of 0x05
// gives roles 8 and 10. The result is in ascending order, and empty when no bit is set.
std::vector<int> Roles(const store::AclEntry& e) {
  std::vector<int> roles;
  for (int bit = 0; bit < 80; ++bit)
    if ((e.Privileges[static_cast<size_t>(bit / 8)] >> (bit % 8)) & 1) roles.push_back(bit);
  return roles;
}

}  // namespace

int AclCommand(Engine& engine, int argc, char** argv) {
  CommandArguments args;
  if (!ParseArguments(argc, argv, {"server"}, {"json"}, &args) || args.Positional.size() != 1) {
    fprintf(stderr, "usage: tesseldb acl DB [--server NAME] [--json]\n");
    return 2;
  }
  DbHandle db = OpenForReading(engine, args.Positional[0], args.Value("server"));
  if (db == 0) return 1;
  std::vector<store::AclEntry> entries;
  NotesStatus status = admin::ReadAcl(engine, db, &entries);
  engine.DbClose(db);
  if (status != 0) {
    PrintStatusError(engine, args.Positional[0].c_str(), status);
    return 1;
  }
  if (args.Has("json")) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const store::AclEntry& e : entries)
      list.push_back({{"name", e.Name},
                      {"level", e.Level},
                      {"levelName", LevelName(e.Level)},
                      {"flags", e.Flags},
                      {"roles", Roles(e)}});
    PrintJson(list);
    return 0;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const store::AclEntry& e = entries[i];
    std::string roles;
    for (int r : Roles(e)) roles += (roles.empty() ? "" : ",") + std::to_string(r);
    PrintLine("%zu. %s  level %u (%s)  flags 0x%04X  roles %s", i + 1, e.Name.c_str(), e.Level, LevelName(e.Level),
              e.Flags, roles.empty() ? "-" : roles.c_str());
  }
  if (entries.empty()) PrintLine("(no entries)");
  return 0;
}
