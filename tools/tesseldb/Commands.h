// The commands of tesseldb, one function each. A command gets the engine
// (runtime started on the data directory) and its own arguments, the
// command's name excluded, and returns the exit code: 0 success, 1 failure,
// 2 a command line it cannot use.
#pragma once

class Engine;

int InitCommand(Engine& engine, int argc, char** argv);
int ServerCommand(Engine& engine, int argc, char** argv);
int InfoCommand(Engine& engine, int argc, char** argv);
int AclCommand(Engine& engine, int argc, char** argv);
int AdminCommand(Engine& engine, int argc, char** argv);
int CatalogCommand(Engine& engine, int argc, char** argv);
int CheckManifestCommand(Engine& engine, int argc, char** argv);
int DigestCommand(Engine& engine, int argc, char** argv);
int PlanCommand(Engine& engine, int argc, char** argv);
int NotesCommand(Engine& engine, int argc, char** argv);
int ShowCommand(Engine& engine, int argc, char** argv);
int VerifyCommand(Engine& engine, int argc, char** argv);
int UpgradeCommand(Engine& engine, int argc, char** argv);
int ExportCommand(Engine& engine, int argc, char** argv);
int DiffCommand(Engine& engine, int argc, char** argv);
// admin subcommands kept in files of their own.
int AdminDesignCollection(Engine& engine, int argc, char** argv);
