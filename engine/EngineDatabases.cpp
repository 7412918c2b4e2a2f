// Databases: one store file each under a data directory, the local one or
// a registered server's. A remote open meets the server's fixup states:
// Err::NeedsFixup while the database needs a fixup, then
// Err::FixupInProgress for as many opens as the server was told.
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/EngineState.h"
#include "engine/store/DataPaths.h"
#include "engine/store/HierarchicalNames.h"
#include "engine/store/NotesIni.h"
#include "engine/store/SchemaCheck.h"
#include "engine/store/SummaryBuffer.h"

namespace {

// ResolvePath and NetPathSplit skip this separator by adding a literal 2, so a separator of
// another length means changing those places too.
constexpr const char* NetPathSeparator = "!!";
// LibraryLoad compares the path it is given with the program directory followed by this name; the
// string is never used to open a file.
constexpr const char* LibraryName = "nnotes.dll";

// The library's functions are the engine's own operations.
class EngineLibrary final : public NotesLibrary {
 public:
  // Keeps only a reference, so the Engine has to outlive the library object. LibraryLoad passes
  // the very engine whose state then owns this object.
  explicit EngineLibrary(Engine& engine) : Engine_(engine) {}
  NotesStatus NSFDbSetSpecialNoteID(DbHandle db, uint16_t slot, NoteId id) override {
    return Engine_.DbSetSpecialNote(db, slot, id);
  }
  NotesStatus NSFDbFileSummary(DbHandle db, uint32_t flags, MemHandle* summary) override {
    return Engine_.DbFileSummary(db, flags, summary);
  }

 private:
  Engine& Engine_;
};

// Copies text and its terminating zero, or nothing at all: "abc" needs a size of 4, and a size of
// 3 gives BufferTooSmall with out left as it was.
NotesStatus CopyOut(const std::string& text, char* out, size_t size) {
  if (out == nullptr || size == 0) return EngineErr::InvalidArgument;
  if (text.size() >= size) return EngineErr::BufferTooSmall;
  memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

// Errors that a server reports carry the remote bit.
NotesStatus Remote(NotesStatus status) { return status == 0 ? 0 : static_cast<NotesStatus>(status | StatusRemoteBit); }

}  // namespace

// True when the runtime has a server's identity and server names the UserName of notes.ini. Both
// names are brought to canonical form and compared without regard to case, so an abbreviated and a
// full spelling of one name match. A missing UserName means no match.
bool EngineState::IsOwnServer(const std::string& server) const {
  if (!ServerIdentity()) return false;
  std::string user;
  if (!store::FindIniValue(store::ReadIni(DataDir), "UserName", &user)) return false;
  return strcasecmp(store::CanonicalizeHierarchical(server).c_str(), store::CanonicalizeHierarchical(user).c_str()) ==
         0;
}

// Splits path at the first separator and finds the data directory that the file part belongs to.
// Without a server part, or with an empty one, that is the local directory. Registered servers are
// looked up before the runtime's own name, so a registration under that name wins and makes the
// path remote.
NotesStatus EngineState::ResolvePath(const char* path, bool createParents, ResolvedPath* out) {
  if (!Started) return EngineErr::NotStarted;
  if (path == nullptr) return EngineErr::InvalidArgument;
  std::string text = path;
  size_t sep = text.find(NetPathSeparator);
  ResolvedPath result;
  result.DataDir = DataDir;
  result.File = text;
  // The engine's own build stands unless a registered server is found below, whose entry then
  // replaces it.
  result.Build = store::EngineBuildNumber;
  if (sep != std::string::npos) {
    std::string server = text.substr(0, sep);
    // Only the first separator counts: "A!!b!!c" gives server "A" and file "b!!c".
    result.File = text.substr(sep + 2);
    store::ServerEntry entry;
    if (server.empty()) {
      // "!!file" names the local file.
    } else if (FindServer(server, &entry) == 0) {
      result.DataDir = entry.Directory;
      result.Server = entry.Name;
      result.Build = entry.Build;
      result.Remote = true;
    } else if (IsOwnServer(server)) {
      // The own server's files lie in the local directory, so only the name is recorded. Remote is
      // not set here, which keeps the fixup states and the remote bit away from such opens.
      result.Server = store::CanonicalizeHierarchical(server);
    } else {
      return EngineErr::ServerUnreachable;
    }
  }
  // The caller's out is assigned only after this succeeds, so a failed resolution leaves it as it
  // was.
  NotesStatus status = store::ResolveDatabaseFile(result.DataDir, result.File, createParents, &result.Absolute);
  if (status != 0) return status;
  *out = std::move(result);
  return 0;
}

// Only the path matters; the other parameters are unnamed and ignored. Missing parent directories
// are asked for here, unlike in the calls that open a database. No handle results, so the caller
// follows with one of the open calls.
NotesStatus Engine::DbCreate(const char* path, uint16_t, bool, uint16_t, uint8_t, int64_t) {
  ResolvedPath where;
  NotesStatus status = State_->ResolvePath(path, true, &where);
  if (status != 0) return status;
  // An existing file stays as it is: no handle has it open through this call.
  std::unique_ptr<store::Database> db;
  // A database made on a registered server is given that server's build, not the engine's own.
  status = store::Database::Create(where.Absolute, where.Build, &db);
  return where.Remote ? Remote(status) : status;
}

// The open that meets the fixup states of a remote database.
NotesStatus Engine::DbOpen(const char* path, DbHandle* out) { return OpenDatabaseHandle(path, true, false, out); }

// Passes over the fixup states, so a database that DbOpen refuses with Err::NeedsFixup can still
// be reached, and the count of refused opens is not used up.
NotesStatus Engine::DbOpenAsAdministrator(const char* path, DbHandle* out) {
  return OpenDatabaseHandle(path, false, false, out);
}

// Asks the store for read access and, like the administrator's open, passes over the fixup states.
NotesStatus Engine::DbOpenForReading(const char* path, DbHandle* out) {
  return OpenDatabaseHandle(path, false, true, out);
}

// The shared body of the three opens: resolve the path, get the store, apply the server rules if
// asked, then register a DbObject. A handle is added only at the end, so no failure leaves one
// behind.
NotesStatus Engine::OpenDatabaseHandle(const char* path, bool serverRules, bool reading, DbHandle* out) {
  if (out == nullptr) return EngineErr::InvalidArgument;
  ResolvedPath where;
  NotesStatus status = State_->ResolvePath(path, false, &where);
  if (status != 0) return status;
  std::shared_ptr<store::Database> db;
  status = State_->OpenStore(where.Absolute, &db,
                             reading ? store::Database::Access::Read : store::Database::Access::Run);
  if (status != 0) return where.Remote ? Remote(status) : status;
  auto object = std::make_unique<DbObject>();
  if (where.Remote) {
    if (serverRules) {
      bool needsFixup = false;
      uint32_t inProgress = 0;
      status = db->NeedsFixup(&needsFixup);
      // A needed fixup ends the checks here: the steps below run only while status is 0, so the
      // count of refused opens stays untouched until the fixup is done.
      if (status == 0 && needsFixup) status = Err::NeedsFixup;
      if (status == 0) status = db->FixupInProgress(&inProgress);
      if (status == 0 && inProgress > 0) {
        // The count goes back to the store before the open is refused. With a count of 2, the
        // first open stores 1 and fails, the second stores 0 and fails, and the third succeeds.
        status = db->SetFixupInProgress(inProgress - 1);
        if (status == 0) status = Err::FixupInProgress;
      }
      if (status != 0) return Remote(status);
    }
    object->Path = where.Server + NetPathSeparator + where.File;
    // A remote handle reports the build from the server's registration, not the one held in the
    // file.
    object->Build = where.Build;
  } else {
    // A server name is present here only when the path named the runtime's own server; "!!file"
    // and plain "file" both become "file".
    object->Path = where.Server.empty() ? where.File : where.Server + NetPathSeparator + where.File;
    uint16_t build = 0;
    // A build number that cannot be read becomes 0 and does not fail the open.
    object->Build = db->BuildNumber(&build) == 0 ? build : 0;
  }
  object->Store = db;
  *out = State_->Handles.Add(std::move(object));
  return 0;
}

// Checks the file by its path without going through OpenDatabaseHandle, so it makes no handle and
// uses up none of the refused opens.
NotesStatus Engine::DbSchemaDifferences(const char* path, std::vector<std::string>* out) {
  if (out == nullptr) return EngineErr::InvalidArgument;
  ResolvedPath where;
  NotesStatus status = State_->ResolvePath(path, false, &where);
  if (status == 0) status = store::CheckSchemaOfFile(where.Absolute, out);
  return where.Remote ? Remote(status) : status;
}

// Gives the resolved absolute path without opening the database; out is written on success only.
NotesStatus Engine::DbFile(const char* path, std::string* out) {
  if (out == nullptr) return EngineErr::InvalidArgument;
  ResolvedPath where;
  NotesStatus status = State_->ResolvePath(path, false, &where);
  if (status == 0) *out = where.Absolute;
  return status;
}

// Looks the handle up as a database first, so a handle of another kind is refused and not removed
// from the table that all kinds share.
NotesStatus Engine::DbClose(DbHandle db) {
  if (State_->Db(db) == nullptr) return EngineErr::InvalidHandle;
  State_->Handles.Remove(db);
  return 0;
}

// Joins the parts without checking either for a separator. "Srv" and "a.nsf" give "Srv!!a.nsf",
// which needs 11 bytes; a null or empty server gives the file alone. The first parameter is
// ignored.
NotesStatus Engine::NetPathBuild(const char*, const char* server, const char* file, char* out, size_t size) {
  if (file == nullptr) return EngineErr::InvalidArgument;
  if (server == nullptr || server[0] == '\0') return CopyOut(file, out, size);
  return CopyOut(std::string(server) + NetPathSeparator + file, out, size);
}

NotesStatus Engine::NetPathSplit(const char* path, char* server, size_t serverSize, char* file, size_t fileSize) {
  if (path == nullptr) return EngineErr::InvalidArgument;
  std::string text = path;
  size_t sep = text.find(NetPathSeparator);
  std::string serverPart = sep == std::string::npos ? "" : text.substr(0, sep);
  std::string filePart = sep == std::string::npos ? text : text.substr(sep + 2);
  // A path such as "Srv!!" names no file and is refused, as is an empty one.
  if (filePart.empty()) return EngineErr::InvalidArgument;
  // Both sizes are checked before either part is copied, so a file part that is too long does not
  // leave the server buffer already filled.
  if (serverPart.size() >= serverSize || filePart.size() >= fileSize) return EngineErr::BufferTooSmall;
  NotesStatus status = CopyOut(serverPart, server, serverSize);
  return status != 0 ? status : CopyOut(filePart, file, fileSize);
}

NotesStatus Engine::DbPath(DbHandle db, char* out, size_t size) {
  DbObject* object = State_->Db(db);
  if (object == nullptr) return EngineErr::InvalidHandle;
  return CopyOut(object->Path, out, size);
}

NotesStatus Engine::DbInfoGet(DbHandle db, char info[128]) {
  DbObject* object = State_->Db(db);
  if (object == nullptr) return EngineErr::InvalidHandle;
  if (info == nullptr) return EngineErr::InvalidArgument;
  return object->Store->Info(info);
}

// Edits only the caller's buffer; DbInfoSet has to follow for the database to change. Replacing
// part 3 of "Sales\nForms" with "X" pads the missing part 2 and gives "Sales\nForms\n\nX".
// Clearing part 1 gives "Sales", since empty parts at the end are dropped.
void Engine::DbInfoModify(char info[128], uint16_t part, const char* text) {
  if (info == nullptr) return;
  // Parts are separated by '\n'; the buffer keeps at most 127 characters.
  std::string current(info, strnlen(info, 128));
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t nl = current.find('\n', start);
    parts.push_back(current.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  while (parts.size() <= part) parts.emplace_back();
  std::string replacement = text == nullptr ? "" : text;
  // Cut at the first newline, because a newline in the new text would start another part and shift
  // the ones after it.
  replacement = replacement.substr(0, replacement.find('\n'));
  parts[part] = replacement;
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) joined += (i == 0 ? "" : "\n") + parts[i];
  while (!joined.empty() && joined.back() == '\n') joined.pop_back();
  // Cutting from the end sacrifices the last parts first, and the cleared buffer below always
  // keeps a zero after the text.
  if (joined.size() > 127) joined.resize(127);
  memset(info, 0, 128);
  memcpy(info, joined.data(), joined.size());
}

NotesStatus Engine::DbInfoSet(DbHandle db, const char info[128]) {
  DbObject* object = State_->Db(db);
  if (object == nullptr) return EngineErr::InvalidHandle;
  if (info == nullptr) return EngineErr::InvalidArgument;
  char copy[128];
  memcpy(copy, info, 128);
  // The caller's 128 bytes may lack a terminating zero, so the copy is given one and the caller's
  // buffer stays unchanged.
  copy[127] = '\0';
  return object->Store->SetInfo(copy);
}

NotesStatus Engine::DbVersionRecord(DbHandle db, VersionRecord* out) {
  DbObject* object = State_->Db(db);
  if (object == nullptr) return EngineErr::InvalidHandle;
  if (out == nullptr) return EngineErr::InvalidArgument;
  return object->Store->Version(out);
}

// Returns the number kept when the handle was opened; the store is not read again.
NotesStatus Engine::DbBuildNumber(DbHandle db, uint16_t* build) {
  DbObject* object = State_->Db(db);
  if (object == nullptr) return EngineErr::InvalidHandle;
  if (build == nullptr) return EngineErr::InvalidArgument;
  *build = object->Build;
  return 0;
}

NotesStatus Engine::ProgramDirectory(char* out, size_t size) {
  char exe[PATH_MAX];
  // readlink writes no terminating zero, so one byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return EngineErr::DirectoryFailed;
  exe[n] = '\0';
  std::string dir(exe);
  // Keeps the final slash: "/opt/bin/prog" gives "/opt/bin/". LibraryLoad appends the library name
  // directly and depends on it.
  dir = dir.substr(0, dir.rfind('/') + 1);
  return CopyOut(dir, out, size);
}

// Loads nothing from disk: the path has to equal the program directory plus the library name,
// character for character, and the result is an object that calls back into this engine.
NotesStatus Engine::LibraryLoad(const char* path, LibraryHandle* out) {
  if (path == nullptr || out == nullptr) return EngineErr::InvalidArgument;
  char dir[PATH_MAX];
  NotesStatus status = ProgramDirectory(dir, sizeof dir);
  if (status != 0) return status;
  if (std::string(dir) + LibraryName != path) return EngineErr::LibraryMissing;
  // The state owns the object and the handle is a plain pointer to it, valid until LibraryUnload.
  // Every load adds an object of its own, so each needs its own unload.
  State_->Libraries.push_back(std::make_unique<EngineLibrary>(*this));
  *out = State_->Libraries.back().get();
  return 0;
}

// Compares addresses without reading through the handle, so one that is not in the list is
// ignored.
void Engine::LibraryUnload(LibraryHandle library) {
  auto& libraries = State_->Libraries;
  for (auto it = libraries.begin(); it != libraries.end(); ++it) {
    if (it->get() == library) {
      libraries.erase(it);
      return;
    }
  }
}

NotesStatus Engine::DbSetSpecialNote(DbHandle db, uint16_t slot, NoteId id) {
  DbObject* object = State_->Db(db);
  if (object == nullptr) return EngineErr::InvalidHandle;
  if (slot == 0) return EngineErr::InvalidArgument;
  return object->Store->SetSpecialNote(slot, id);
}

// Builds a summary of the title and, when one is recorded, the time of the last fixup. The flags
// are ignored. The result is a new memory block in the handle table.
NotesStatus Engine::DbFileSummary(DbHandle db, uint32_t, MemHandle* out) {
  DbObject* object = State_->Db(db);
  if (object == nullptr) return EngineErr::InvalidHandle;
  if (out == nullptr) return EngineErr::InvalidArgument;
  char info[128];
  NotesStatus status = object->Store->Info(info);
  if (status != 0) return status;
  std::string title(info, strnlen(info, 128));
  // The title is the first part of the info, up to the first newline.
  title = title.substr(0, title.find('\n'));
  std::vector<store::SummaryItem> items;
  items.push_back({"$TITLE", ItemType::Text, std::vector<unsigned char>(title.begin(), title.end())});
  TimeDate fixed{};
  bool present = false;
  status = object->Store->LastFixup(&fixed, &present);
  if (status != 0) return status;
  if (present) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&fixed);
    // The time goes in as the raw bytes of the TimeDate structure, so its layout in memory is also
    // the layout in the summary.
    items.push_back({"$LASTFIXUP", ItemType::Time, std::vector<unsigned char>(bytes, bytes + sizeof fixed)});
  }
  std::vector<unsigned char> buffer = store::BuildSummaryBuffer(items);
  // The title item is always in the list, even when its text is empty, so an empty buffer cannot
  // mean that there was nothing to write and is returned as an error.
  if (buffer.empty()) return EngineErr::BufferTooSmall;
  *out = State_->Handles.Add(std::make_unique<MemBlock>(std::move(buffer)));
  return 0;
}
