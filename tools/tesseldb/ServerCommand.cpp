// server add NAME DIR [--build N]: registers a server in this data
// directory's notes.ini: its canonical name, its own data directory (made
// when missing, kept as an absolute path) and the build number it reports.
// A name or directory that would not read back as itself (a "|" or a line
// end in it, a name not in canonical form) is refused, and notes.ini and
// the directories stay as they were.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Engine.h"
#include "engine/EngineAdmin.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"

int ServerCommand(Engine& engine, int argc, char** argv) {
  CommandArguments args;
  if (!ParseArguments(argc, argv, {"build"}, {}, &args) || args.Positional.size() != 3 ||
      args.Positional[0] != "add") {
    fprintf(stderr, "usage: tesseldb server add NAME DIR [--build N]\n");
    return 2;
  }
  uint16_t build = admin::DefaultServerBuild();
  if (args.Values.count("build") != 0) {
    std::string text = args.Value("build");
    char* end = nullptr;
    long n = strtol(text.c_str(), &end, 10);
    if (end == nullptr || *end != '\0' || n <= 0 || n > 0xFFFF) {
      fprintf(stderr, "tesseldb: --build takes a number from 1 to 65535\n");
      return 2;
    }
    build = static_cast<uint16_t>(n);
  }
  char canonical[256];
  NotesStatus status = engine.CanonicalizeName(args.Positional[1].c_str(), canonical, sizeof canonical, nullptr);
  if (status != 0 || canonical[0] == '\0') {
    PrintStatusError(engine, args.Positional[1].c_str(), status);
    return 1;
  }
  std::string dir = args.Positional[2];
  std::string problem = admin::ServerProblem(canonical, dir);
  if (!problem.empty()) {
    fprintf(stderr, "tesseldb: the server is not registered: %s\n", problem.c_str());
    return 1;
  }
  char real[PATH_MAX];
  if (!admin::MakeDirectories(dir) || realpath(dir.c_str(), real) == nullptr) {
    fprintf(stderr, "tesseldb: cannot make the server's data directory %s\n", dir.c_str());
    return 1;
  }
  if (!admin::RegisterServer(engine, canonical, real, build, &problem)) {
    if (!problem.empty())
      fprintf(stderr, "tesseldb: the server is not registered: %s\n", problem.c_str());
    else
      fprintf(stderr, "tesseldb: cannot write notes.ini\n");
    return 1;
  }
  printf("Registered server %s: directory %s, build %u\n", canonical, real, build);
  return 0;
}
