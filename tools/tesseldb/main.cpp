// tesseldb: the companion tool for the databases Tesseld builds. It starts
// the embedded engine on the data directory (NOTESDATA, else
// ~/.local/share/quorvane/notesdata) and runs one command. The commands
// that only read fail on a data directory that does not exist instead of
// making it, and a command whose output cannot be written exits 1.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/Engine.h"
#include "tools/tesseldb/Commands.h"

namespace {

// One row of the command table. main matches Name against the first argument and calls Run, whose
// result becomes the exit code; Syntax and Summary serve only the usage text.
struct CommandEntry {
  const char* Name;
  int (*Run)(Engine& engine, int argc, char** argv);
  const char* Syntax;
  const char* Summary;
  // Chooses how main starts the engine. A row that leaves it out gets false, and so the start that
  // does not demand an existing directory.
  bool ReadsOnly = false;  // the data directory must exist already
};

// The usage text lists the rows in this order, and the search in main stops at the first equal
// Name, so a second row of the same name would never run.
constexpr CommandEntry CommandTable[] = {
    {"init", InitCommand, "init [--user NAME] [--server-identity] [--force]",
     "make the data directory, notes.ini, the user's ID and names.nsf"},
    {"server", ServerCommand, "server add NAME DIR [--build N]", "register a server and its data directory"},
    {"info", InfoCommand, "info DB [--server NAME] [--json]", "title, replica ID, version, notes, special notes",
     true},
    {"acl", AclCommand, "acl DB [--server NAME] [--json]", "the ACL's entries in order", true},
    {"admin", AdminCommand, "admin SUBCOMMAND ...", "set a database's states (a repair and test aid)"},
    {"catalog", CatalogCommand, "catalog SERVER", "build the catalog.nsf of a registered server, or of Local"},
    {"check-manifest", CheckManifestCommand, "check-manifest SOURCE [--verbose]",
     "load and parse a design manifest as a run does"},
    {"digest", DigestCommand, "digest SOURCE [--check]",
     "write a manifest's SHA256 values from its elements' files, or check them"},
    {"plan", PlanCommand, "plan DB SOURCE [--update] [--sign] [--server NAME] [--json]",
     "what a run would do to each element, without writing or downloading"},
    {"notes", NotesCommand, "notes DB [--server NAME] [--json]", "every note: ID, class, UNID, items, title, signer",
     true},
    {"show", ShowCommand, "show DB NOTEID [--server NAME] [--json]", "one note's items: name, type, flags, value",
     true},
    {"export", ExportCommand, "export DB DIR [--base-url URL] [--server NAME] [--force]",
     "the design as DXL files and a manifest that publishes them", true},
    {"diff", DiffCommand, "diff DB1 DB2 [--json] [--server1/2 NAME]", "compare two designs element by element", true},
    {"verify", VerifyCommand, "verify DB [--server NAME]", "the file's integrity check and every signature", true},
    {"upgrade", UpgradeCommand, "upgrade DB [--server NAME]",
     "convert a database file of an earlier layout into the present one, in place"},
};

void PrintUsage(FILE* out) {
  fprintf(out, "usage: tesseldb COMMAND [ARGUMENTS]\n\ncommands:\n");
  // Syntax is padded to 50 columns but not cut: the 59 characters of plan push its summary nine
  // columns to the right.
  for (const CommandEntry& c : CommandTable) fprintf(out, "  %-50s %s\n", c.Syntax, c.Summary);
}

}  // namespace

int main(int argc, char** argv) {
  // argc is tested first, so argv[1] is not read when no command was given.
  if (argc < 2 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
    // Help that was asked for is normal output with exit 0; a missing command is a usage error, on
    // standard error with exit 2.
    PrintUsage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const CommandEntry& c : CommandTable) {
    if (strcmp(argv[1], c.Name) != 0) continue;
    // Made only after a name has matched, so neither help nor an unknown command starts an engine
    // or touches the data directory.
    Engine engine;
    NotesStatus status = c.ReadsOnly ? engine.RuntimeStartOnExisting() : engine.RuntimeStart(argc, argv);
    if (status != 0) {
      char text[256];
      // A result of 0 is taken as no text for this status, and a plain word stands in; the code
      // printed after it still tells failures apart.
      if (engine.ErrorText(status, text, sizeof text) == 0) snprintf(text, sizeof text, "%s", "error");
      fprintf(stderr, "tesseldb: cannot start the engine: %s (0x%04X)\n", text, StatusCode(status));
      return 1;
    }
    // The program and command names are dropped: "tesseldb show a.nsf 0x8FA" has argc 4, and the
    // command receives 2 arguments with a.nsf at index 0.
    int code = c.Run(engine, argc - 2, argv + 2);
    engine.RuntimeTerminate();
    // Output is buffered, so a full disk may show up only at this flush; ferror also catches a
    // write that failed earlier. A command that already failed keeps its own code, so 2 stays 2.
    if (fflush(stdout) != 0 || ferror(stdout)) {
      fprintf(stderr, "tesseldb: cannot write the output: %s\n", strerror(errno));
      if (code == 0) code = 1;
    }
    // A matched command always returns from within the loop, so the lines after it are reached
    // only when no name was equal.
    return code;
  }
  fprintf(stderr, "tesseldb: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
