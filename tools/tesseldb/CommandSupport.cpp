/*
 * Turns a command's arguments into options and open databases, and formats what the commands
 * print. Both ways of opening go through one helper, which first resolves path and server to a
 * target. A handle of 0 means that the failure has already been printed; any other handle is the
 * caller's to close. Errors go to standard error, so that standard output holds only results.
 */
#include "tools/tesseldb/CommandSupport.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "engine/Engine.h"
#include "platform/VisibleText.h"

bool ParseArguments(int argc, char** argv, const std::vector<std::string>& valueOptions,
                    const std::vector<std::string>& flagOptions, CommandArguments* out) {
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    // An argument with a single dash, such as "-x", counts as positional.
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      out->Positional.push_back(arg);
      continue;
    }
    std::string name = arg.substr(2);
    bool takesValue = false, isFlag = false;
    for (const std::string& v : valueOptions) takesValue = takesValue || v == name;
    for (const std::string& f : flagOptions) isFlag = isFlag || f == name;
    if (takesValue) {
      if (i + 1 >= argc) {
        fprintf(stderr, "tesseldb: option --%s needs a value\n", name.c_str());
        return false;
      }
      // The next argument is taken as it is, even if it starts with dashes: "--server1 --json"
      // sets server1 to "--json". A repeated option keeps its last value.
      out->Values[name] = argv[++i];
    } else if (isFlag) {
      out->Flags.insert(name);
    } else {
      fprintf(stderr, "tesseldb: unknown option %s\n", arg.c_str());
      return false;
    }
  }
  return true;
}

// On failure the output still holds the bare path, so callers must go by the result.
bool CommandTarget(Engine& engine, const std::string& path, const std::string& server, std::string* out) {
  *out = path;
  if (server.empty()) return true;
  char canonical[256];
  char full[1024];
  NotesStatus status = engine.CanonicalizeName(server.c_str(), canonical, sizeof canonical, nullptr);
  if (status == 0) status = engine.NetPathBuild(nullptr, canonical, path.c_str(), full, sizeof full);
  if (status != 0) {
    PrintStatusError(engine, server.c_str(), status);
    return false;
  }
  *out = full;
  return true;
}

namespace {

DbHandle OpenWith(Engine& engine, const std::string& path, const std::string& server, bool reading) {
  std::string target;
  if (!CommandTarget(engine, path, server, &target)) return 0;
  DbHandle db = 0;
  NotesStatus status = reading ? engine.DbOpenForReading(target.c_str(), &db)
                               : engine.DbOpenAsAdministrator(target.c_str(), &db);
  if (status != 0) {
    PrintStatusError(engine, target.c_str(), status);
    return 0;
  }
  return db;
}

}  // namespace

DbHandle OpenForCommand(Engine& engine, const std::string& path, const std::string& server) {
  return OpenWith(engine, path, server, false);
}

DbHandle OpenForReading(Engine& engine, const std::string& path, const std::string& server) {
  return OpenWith(engine, path, server, true);
}

NotesStatus MarkCreationComplete(Engine& engine, const char* path) {
  DbHandle db = 0;
  NotesStatus status = engine.DbOpenAsAdministrator(path, &db);
  if (status != 0) return status;
  NoteHandle icon = 0;
  status = engine.NoteOpen(db, SpecialNote::Icon, 0, &icon);
  if (status == 0) {
    // A failed delete counts as no mark to remove: the note is not written and the status stays 0.
    if (engine.ItemDelete(icon, CreationIncompleteItem) == 0) status = engine.NoteUpdate(icon, 1);
    NotesStatus closed = engine.NoteClose(icon);
    if (status == 0) status = closed;
  }
  NotesStatus closed = engine.DbClose(db);
  // The note and the database are closed whatever happened before, and the first error is the one
  // returned.
  return status != 0 ? status : closed;
}

void PrintStatusError(Engine& engine, const char* what, NotesStatus status) {
  char text[256];
  if (engine.ErrorText(status, text, sizeof text) == 0) snprintf(text, sizeof text, "%s", "error");
  fprintf(stderr, "tesseldb: %s: %s (0x%04X)\n", what, text, StatusCode(status));
}

void PrintLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring call uses up its argument list, so the second call needs a copy made beforehand.
  va_copy(again, args);
  const int length = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // A length of 5 gives 6 bytes. An empty or failed format leaves a single zero byte, which prints
  // an empty line.
  std::vector<char> text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
  if (length > 0) vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  // Escaping covers the whole formatted text, so the line's own newline is written separately.
  fputs(VisibleText(text.data()).c_str(), stdout);
  fputc('\n', stdout);
}

void PrintJson(const nlohmann::ordered_json& document) {
  // The library's default error handler throws on invalid UTF-8; this one replaces it.
  fputs(document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str(), stdout);
  fputc('\n', stdout);
}

std::string ReplicaIdText(const TimeDate& replica) {
  char text[32];
  // The second word comes first: words 1 and 2 give "00000002:00000001".
  snprintf(text, sizeof text, "%08X:%08X", replica.Words[1], replica.Words[0]);
  return text;
}
