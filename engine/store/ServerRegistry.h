// The servers registered in a client's notes.ini (keys Server.N, see
// NotesIni.h): each a canonical name, a data directory of its own and the
// build number it reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace store {

struct ServerEntry {
  std::string Name;       // canonical
  std::string Directory;  // absolute
  uint16_t Build = 0;
};

constexpr uint16_t DefaultServerBuild = 400;

std::vector<ServerEntry> ReadServers(const std::string& dataDir);
// The server of that canonical name (compared without regard to case).
bool FindServer(const std::string& dataDir, const std::string& canonicalName, ServerEntry* out);
// Registers a server, replacing a registration of the same name.
bool RegisterServer(const std::string& dataDir, const ServerEntry& server);

}  // namespace store
