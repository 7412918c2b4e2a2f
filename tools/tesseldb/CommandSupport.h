// What the commands of tesseldb share: their argument parsing, opening a
// database locally or on a registered server, error lines, and the two
// writers of their output, text lines and JSON.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/NotesTypes.h"

class Engine;

struct CommandArguments {
  std::vector<std::string> Positional;
  std::map<std::string, std::string> Values;  // "--name value" options
  std::set<std::string> Flags;                // "--name" switches
  bool Has(const std::string& flag) const { return Flags.count(flag) != 0; }
  std::string Value(const std::string& name) const {
    auto it = Values.find(name);
    return it == Values.end() ? std::string() : it->second;
  }
};

// Splits argv into positional arguments, the options that take a value and
// the switches; prints a line to stderr and returns false for anything else.
bool ParseArguments(int argc, char** argv, const std::vector<std::string>& valueOptions,
                    const std::vector<std::string>& flagOptions, CommandArguments* out);

// The path of a database as the engine takes it: the network path on a
// registered server when server is not empty. Prints the failure and
// returns false.
bool CommandTarget(Engine& engine, const std::string& path, const std::string& server, std::string* out);

// Opens a database (on a registered server when server is not empty) as an
// administrator: a server's fixup states do not stand in the way. Prints the
// failure and returns 0.
DbHandle OpenForCommand(Engine& engine, const std::string& path, const std::string& server);
// The same for a command that only reads: the database is opened read-only
// (it may lie on a read-only file system, and a run working on it does not
// stand in the way) and the command reads one snapshot of it from start to end.
DbHandle OpenForReading(Engine& engine, const std::string& path, const std::string& server);

// Removes the mark a new database is born with (CreationIncompleteItem): a
// database tesseldb made is complete once made, and no creating run of
// tesseld may take it for one of its own that did not complete.
NotesStatus MarkCreationComplete(Engine& engine, const char* path);

// "tesseldb: <what>: <status text> (0x%04X)" on stderr.
void PrintStatusError(Engine& engine, const char* what, NotesStatus status);

// Writes one line of text output on standard output. What the arguments
// bring from a database, a DXL or a manifest shows its control characters
// and the bytes that are not UTF-8 escaped (VisibleText): a record is one line.
void PrintLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes a JSON document on one line of standard output. Text that is not
// UTF-8 has each invalid sequence replaced by U+FFFD, so that the output is
// always valid JSON.
void PrintJson(const nlohmann::ordered_json& document);

// The replica ID as 16 hexadecimal digits with a colon after the eighth.
std::string ReplicaIdText(const TimeDate& replica);
