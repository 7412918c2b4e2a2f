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

// Why a field of a Server.N value cannot be written ("" when it can): it
// holds the field separator "|" or a line end. what names the field.
std::string ServerFieldProblem(const char* what, const std::string& field);
// Why a server name cannot be registered ("" when it can): a field that
// ServerFieldProblem refuses, or a name that is not in canonical form.
std::string ServerNameProblem(const std::string& name);
// Why an entry cannot be registered ("" when it can): its name's problem, a
// directory that ServerFieldProblem refuses or that is not the absolute
// path of an existing directory.
std::string ServerEntryProblem(const ServerEntry& server);
// Registers a server, replacing a registration of the same name. False,
// with notes.ini unchanged, when the entry has a problem (then in *problem,
// when given) or the file cannot be read or written.
bool RegisterServer(const std::string& dataDir, const ServerEntry& server, std::string* problem = nullptr);

}  // namespace store
