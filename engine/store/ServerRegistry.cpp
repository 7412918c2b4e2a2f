/*
 * Keeps a list of servers as Server.N lines of notes.ini, each value holding name, directory and
 * build parted by '|'. Every lookup reads the file again and takes the first entry whose name
 * matches. Registration checks the entry, then rewrites the line a lookup would find or adds a new
 * one.
 */
#include "engine/store/ServerRegistry.h"

#include <strings.h>

#include <sys/stat.h>

#include <cstdlib>

#include "engine/store/HierarchicalNames.h"
#include "engine/store/NotesIni.h"

namespace store {

namespace {
constexpr const char* KeyPrefix = "Server.";

// False for a value without a name or directory; *out may be partly filled by then.
bool ParseEntry(const std::string& value, ServerEntry* out) {
  size_t a = value.find('|');
  if (a == std::string::npos || a == 0) return false;
  size_t b = value.find('|', a + 1);
  out->Name = value.substr(0, a);
  out->Directory = value.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  out->Build = DefaultServerBuild;
  if (b != std::string::npos) {
    long build = strtol(value.c_str() + b + 1, nullptr, 10);
    // A build that is absent, not a number or outside 1 to 65535 leaves the default: "A|/d|70000"
    // reads as 400.
    if (build > 0 && build <= 0xFFFF) out->Build = static_cast<uint16_t>(build);
  }
  return !out->Directory.empty();
}
}  // namespace

std::vector<ServerEntry> ReadServers(const std::string& dataDir) {
  std::vector<ServerEntry> servers;
  for (const auto& [key, value] : ReadIni(dataDir)) {
    ServerEntry entry;
    // 7 is the length of KeyPrefix.
    if (strncasecmp(key.c_str(), KeyPrefix, 7) == 0 && ParseEntry(value, &entry)) servers.push_back(entry);
  }
  return servers;
}

bool FindServer(const std::string& dataDir, const std::string& canonicalName, ServerEntry* out) {
  for (const ServerEntry& s : ReadServers(dataDir))
    if (strcasecmp(s.Name.c_str(), canonicalName.c_str()) == 0) {
      *out = s;
      return true;
    }
  return false;
}

std::string ServerFieldProblem(const char* what, const std::string& field) {
  if (field.find('|') != std::string::npos) return std::string("the ") + what + " holds the field separator '|'";
  // The explicit length 3 keeps the NUL in the set; without it the string would end before it.
  if (field.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
    return std::string("the ") + what + " holds a line end";
  return "";
}

std::string ServerNameProblem(const std::string& name) {
  std::string problem = ServerFieldProblem("server name", name);
  if (problem.empty() && !IsCanonicalHierarchical(name)) problem = "the server name is not in canonical form";
  return problem;
}

std::string ServerEntryProblem(const ServerEntry& server) {
  std::string problem = ServerNameProblem(server.Name);
  if (problem.empty()) problem = ServerFieldProblem("directory", server.Directory);
  if (!problem.empty()) return problem;
  struct stat st;
  // The empty test comes before the look at the first character; stat follows links, so a link to
  // a directory passes.
  if (server.Directory.empty() || server.Directory[0] != '/' || stat(server.Directory.c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode))
    return "the directory is not the absolute path of an existing directory";
  return "";
}

bool RegisterServer(const std::string& dataDir, const ServerEntry& server, std::string* problem) {
  std::string refused = ServerEntryProblem(server);
  // Emptied for a good entry, so false with an empty problem means notes.ini failed.
  if (problem != nullptr) *problem = refused;
  if (!refused.empty()) return false;
  IniLines lines;
  if (!LoadIni(dataDir, &lines)) return false;
  std::string key;
  int highest = 0;
  for (const auto& [k, value] : lines) {
    if (strncasecmp(k.c_str(), KeyPrefix, 7) != 0) continue;
    // A key without a number after the prefix counts as 0.
    int n = atoi(k.c_str() + 7);
    if (n > highest) highest = n;
    ServerEntry entry;
    // The first of that name, which FindServer finds.
    if (key.empty() && ParseEntry(value, &entry) && strcasecmp(entry.Name.c_str(), server.Name.c_str()) == 0) key = k;
  }
  // Gaps are not refilled: after Server.1 and Server.5 comes Server.6.
  if (key.empty()) key = std::string(KeyPrefix) + std::to_string(highest + 1);
  // A Build of 0 is written as 0 but read back as DefaultServerBuild.
  return WriteIniValue(dataDir, key, server.Name + "|" + server.Directory + "|" + std::to_string(server.Build));
}

}  // namespace store
