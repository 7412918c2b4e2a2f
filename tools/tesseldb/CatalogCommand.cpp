// catalog SERVER: builds the database catalog (catalog.nsf) of a data
// directory: the run's own for "Local", else that of a registered server.
// One document per database file (*.nsf) below the directory, with the
// items ReplicaID ("85255E01:001AD0B5"), Server (the server's abbreviated
// name; for Local the user's), Pathname (relative, "/" separated) and Title.
// The view "($ReplicaID)" shows them sorted by replica ID, with the columns
// "$6" (ReplicaID), "$5" (Server) and "Pathname". A catalog built before is
// rebuilt in place, keeping its replica ID. Directories of registered
// servers inside the local data directory belong to those servers and are
// left out of the local catalog.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/EngineAdmin.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"

namespace {

// Relative to the target's data directory. It is joined with the server's name for DbCreate, and
// passed alone with the server to OpenForCommand, so both calls must mean the same file.
constexpr const char* CatalogFile = "catalog.nsf";
constexpr const char* ViewName = "($ReplicaID)";

// For Local only Directory and Entries are filled. An empty Canonical is what DatabaseFiles and
// NetPath test to tell Local from a registered server, so it must stay empty there.
struct CatalogTarget {
  std::string Directory;  // the data directory catalogued
  std::string Server;     // as given to OpenForCommand: "" for Local
  std::string Canonical;  // the server's canonical name, "" for Local
  std::string Entries;    // what "$5" holds
};

struct CatalogEntry {
  std::string ReplicaId, Pathname, Title;
};

// An empty name counts as Local, so the test works on the argument as typed ("local", "LOCAL") and
// also on CatalogTarget::Server, which stays empty for Local.
bool IsLocal(const std::string& server) { return server.empty() || strcasecmp(server.c_str(), "Local") == 0; }

// Prints its own failure and returns false, so the caller only has to exit. The target is filled
// after every lookup has succeeded; on failure it is left as it was.
bool ResolveTarget(Engine& engine, const std::string& server, CatalogTarget* out) {
  char name[256];
  uint16_t length = 0;
  if (IsLocal(server)) {
    char user[256];
    if (engine.UserName(user, sizeof user) != 0 || user[0] == '\0') {
      fprintf(stderr, "tesseldb: notes.ini names no user (UserName); run tesseldb init first\n");
      return false;
    }
    NotesStatus status = engine.AbbreviateName(user, name, sizeof name, &length);
    if (status != 0) {
      PrintStatusError(engine, user, status);
      return false;
    }
    out->Directory = engine.DataDirectory();
    out->Entries = name;
    return true;
  }
  char canonical[256];
  NotesStatus status = engine.CanonicalizeName(server.c_str(), canonical, sizeof canonical, &length);
  // The abbreviated name is made from the canonical one, not from the argument, so the "Server"
  // item does not depend on which form of the name was typed.
  if (status == 0) status = engine.AbbreviateName(canonical, name, sizeof name, &length);
  if (status != 0) {
    PrintStatusError(engine, server.c_str(), status);
    return false;
  }
  std::string directory;
  if (!admin::ServerDirectory(engine, canonical, &directory)) {
    fprintf(stderr, "tesseldb: server %s is not registered (tesseldb server add)\n", canonical);
    return false;
  }
  out->Directory = directory;
  out->Server = server;
  out->Canonical = canonical;
  out->Entries = name;
  return true;
}

// The database files below the directory, relative and sorted.
std::vector<std::string> DatabaseFiles(Engine& engine, const CatalogTarget& target) {
  namespace fs = std::filesystem;
  std::vector<fs::path> servers;
  // Only a Local catalog leaves server directories out. For a registered server the list stays
  // empty and the walk below skips no directory.
  if (target.Canonical.empty())
    for (const std::string& directory : admin::ServerDirectories(engine)) servers.emplace_back(directory);
  std::vector<std::string> files;
  std::error_code error;
  fs::path root(target.Directory);
  // With the error_code overloads, a failure to open or advance the walk ends the loop instead of
  // throwing, and the files found up to then are kept.
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory() && std::find(servers.begin(), servers.end(), it->path()) != servers.end()) {
      // This must come before the next increment, which would otherwise step into the server's
      // directory. The continue alone skips just the directory entry itself, not the files below
      // it.
      it.disable_recursion_pending();
      continue;
    }
    // is_regular_file follows links, so a link to a database passes it and needs the second test.
    // Without that, a linked database would be listed under the link's name too.
    if (!it->is_regular_file() || it->is_symlink()) continue;
    std::string ext = it->path().extension().string();
    // The extension is compared without regard to case, so "MAIL.NSF" counts as well.
    if (strcasecmp(ext.c_str(), ".nsf") != 0) continue;
    // With the root /data, the file /data/mail/a.nsf becomes "mail/a.nsf".
    files.push_back(it->path().lexically_relative(root).generic_string());
  }
  // A directory walk has no fixed order. Sorting gives the documents and the printed list the same
  // order in each run.
  std::sort(files.begin(), files.end());
  return files;
}

std::string NetPath(Engine& engine, const CatalogTarget& target, const std::string& file) {
  if (target.Canonical.empty()) return file;
  char full[1024];
  if (engine.NetPathBuild(nullptr, target.Canonical.c_str(), file.c_str(), full, sizeof full) != 0) return file;
  return full;
}

// False means that this database is left out: the failure is printed here and the caller goes on,
// so one unreadable file does not stop the catalog. The entry is written only on success.
bool ReadEntry(Engine& engine, const CatalogTarget& target, const std::string& file, CatalogEntry* out) {
  DbHandle db = 0;
  // Read only: a run working on the database does not stand in the way.
  NotesStatus status = engine.DbOpenForReading(NetPath(engine, target, file).c_str(), &db);
  TimeDate replica{};
  char info[128] = {};
  if (status == 0) status = admin::ReplicaId(engine, db, &replica);
  if (status == 0) status = engine.DbInfoGet(db, info);
  // Closed before the status is looked at, so the handle is also released when the replica ID or
  // the info could not be read. After a failed open it is still 0.
  if (db != 0) engine.DbClose(db);
  if (status != 0) {
    char what[512];
    snprintf(what, sizeof what, "skipping %s", file.c_str());
    PrintStatusError(engine, what, status);
    return false;
  }
  // strnlen keeps the read inside the buffer even if all 128 bytes are filled without a zero.
  std::string title(info, strnlen(info, sizeof info));
  out->ReplicaId = ReplicaIdText(replica);
  out->Pathname = file;
  // Only the first line of the info is the title: "Sales\nabc" gives "Sales". Without a line end,
  // find returns npos and substr keeps the whole text.
  out->Title = title.substr(0, title.find('\n'));
  return true;
}

// After the first failure the remaining items and the update are skipped, but the note is still
// closed. The first failing status is the one returned.
NotesStatus SaveDocument(Engine& engine, DbHandle db, const std::vector<std::pair<const char*, std::string>>& items) {
  NoteHandle note = 0;
  NotesStatus status = engine.NoteCreate(db, &note);
  if (status != 0) return status;
  for (const auto& [name, value] : items)
    if (status == 0) status = engine.ItemSetText(note, name, value.c_str(), 0xFFFF);
  if (status == 0) status = engine.NoteUpdate(note, 1);
  engine.NoteClose(note);
  return status;
}

// The view's formula: every document, columns "$6", "$5" and "Pathname".
NotesStatus CompileViewFormula(Engine& engine, MemHandle* out) {
  const char* selection = "SELECT @All";
  FormulaError error = {};
  MemHandle formula = 0;
  NotesStatus status = engine.FormulaCompile(nullptr, 0, selection, uint16_t(strlen(selection)), &formula, nullptr,
                                             &error);
  // An empty code marks a column that shows the item of the same name, so adding the name is
  // enough. "$6" and "$5" are no items of the documents and need a formula that computes them.
  const std::pair<const char*, const char*> columns[] = {{"$6", "ReplicaID"}, {"$5", "Server"}, {"Pathname", ""}};
  for (const auto& [name, code] : columns) {
    if (status == 0) status = engine.FormulaAddSummaryItem(formula, name, uint16_t(strlen(name)));
    if (status != 0 || code[0] == '\0') continue;
    MemHandle column = 0;
    status = engine.FormulaCompile(name, uint16_t(strlen(name)), code, uint16_t(strlen(code)), &column, nullptr,
                                   &error);
    // The column's formula is merged into the selection formula, which grows with each pass. The
    // column's own handle is freed whether or not the merge worked.
    if (status == 0) status = engine.FormulaMerge(column, formula);
    if (column != 0) engine.MemFree(column);
  }
  // On failure the formula is freed here and the out parameter stays untouched. On success the
  // caller owns the handle and must free it.
  if (status != 0) {
    if (formula != 0) engine.MemFree(formula);
    return status;
  }
  *out = formula;
  return 0;
}

NotesStatus SaveView(Engine& engine, DbHandle db) {
  MemHandle formula = 0;
  NotesStatus status = CompileViewFormula(engine, &formula);
  if (status != 0) return status;
  uint16_t size = 0;
  NoteHandle note = 0;
  uint16_t viewClass = NoteClass::View;
  // The size is asked for after all columns are merged, since ItemAppend below stores exactly that
  // many bytes.
  status = engine.FormulaSize(formula, &size);
  if (status == 0) status = engine.NoteCreate(db, &note);
  if (status == 0) {
    // The class must be set before the note is saved: the next build looks for the old view by its
    // title and the View class.
    engine.NoteSetInfo(note, NoteField::Class, &viewClass);
    status = engine.ItemSetText(note, "$TITLE", ViewName, 0xFFFF);
    if (status == 0)
      status = engine.ItemAppend(note, ItemFlagSummary, "$Formula", ItemType::Formula, engine.MemLock(formula), size);
    if (status == 0) status = engine.NoteUpdate(note, 1);
    engine.NoteClose(note);
  }
  engine.MemFree(formula);
  return status;
}

// Removes the documents and the view of an earlier build.
NotesStatus ClearCatalog(Engine& engine, DbHandle db) {
  TimeDate since;
  engine.WildcardTime(&since);
  MemHandle table = 0;
  NotesStatus status = engine.IdTableOfClass(db, &since, NoteClass::Document, &table);
  // A catalog without documents, such as one just created, answers NoMoreIds. That is no failure
  // here: the table handle is 0 and the loop does not run.
  if (StatusCode(status) == Err::NoMoreIds) status = 0;
  NoteId id = 0;
  // The first flag starts the scan at the beginning of the table; later calls continue from the ID
  // found last. A failed delete ends the loop.
  for (bool first = true; status == 0 && table != 0 && engine.IdTableScan(table, first, &id); first = false)
    status = engine.NoteDelete(db, id, 0);
  if (table != 0) engine.MemFree(table);
  NoteId view = 0;
  // Kept apart from status, because a catalog built for the first time has no view yet and that
  // must not fail the build.
  NotesStatus found = engine.DesignFindNote(db, ViewName, NoteClass::View, &view);
  if (status == 0 && found == 0) status = engine.NoteDelete(db, view, 0);
  return status;
}

// Clearing and rebuilding share one transaction, so a failure halfway leaves the earlier catalog
// in place. ClearCatalog must run before SaveView: it finds the view by name and would delete the
// new one.
NotesStatus WriteCatalog(Engine& engine, DbHandle db, const CatalogTarget& target,
                         const std::vector<CatalogEntry>& entries) {
  NotesStatus status = engine.TransactionBegin(db);
  if (status != 0) return status;
  status = ClearCatalog(engine, db);
  if (status == 0) status = SaveView(engine, db);
  for (const CatalogEntry& e : entries)
    if (status == 0)
      status = SaveDocument(engine, db, {{"Form", "Database"}, {"ReplicaID", e.ReplicaId}, {"Server", target.Entries},
                                         {"Pathname", e.Pathname}, {"Title", e.Title}});
  if (status != 0) {
    // The result of the rollback is not used, so the caller reports the failure that caused it.
    engine.TransactionRollback(db);
    return status;
  }
  return engine.TransactionCommit(db);
}

}  // namespace

int CatalogCommand(Engine& engine, int argc, char** argv) {
  CommandArguments args;
  if (!ParseArguments(argc, argv, {}, {}, &args) || args.Positional.size() != 1) {
    fprintf(stderr, "usage: tesseldb catalog SERVER   (a registered server, or Local)\n");
    return 2;
  }
  CatalogTarget target;
  if (!ResolveTarget(engine, args.Positional[0], &target)) return 1;
  std::string catalogPath = NetPath(engine, target, CatalogFile);
  // The file is created before the directory is walked, so the catalog finds and lists itself even
  // on its first build. The creation mark is removed only from a file made just now.
  NotesStatus status = engine.DbCreate(catalogPath.c_str(), 0xFF01, false, 0x0804, 0, 0);
  if (status == 0) status = MarkCreationComplete(engine, catalogPath.c_str());
  // An existing file is the normal case of a rebuild: it is kept, and with it its replica ID, and
  // only its contents are replaced later.
  if (status != 0 && StatusCode(status) != Err::FileExists) {
    PrintStatusError(engine, catalogPath.c_str(), status);
    return 1;
  }
  std::vector<CatalogEntry> entries;
  for (const std::string& file : DatabaseFiles(engine, target)) {
    CatalogEntry e;
    if (ReadEntry(engine, target, file, &e)) entries.push_back(std::move(e));
  }
  // OpenForCommand has already printed its failure, so nothing more is printed here. The databases
  // have all been read and closed by now; only the catalog is open during the write.
  DbHandle db = OpenForCommand(engine, CatalogFile, target.Server);
  if (db == 0) return 1;
  status = WriteCatalog(engine, db, target, entries);
  engine.DbClose(db);
  if (status != 0) {
    PrintStatusError(engine, catalogPath.c_str(), status);
    return 1;
  }
  PrintLine("Catalog of %s: %zu databases in %s", IsLocal(target.Server) ? "Local" : target.Canonical.c_str(),
            entries.size(), CatalogFile);
  for (const CatalogEntry& e : entries)
    PrintLine("  %s  %s%s%s", e.ReplicaId.c_str(), e.Pathname.c_str(), e.Title.empty() ? "" : "  ", e.Title.c_str());
  return 0;
}
