// The engine's process state behind Engine's pimpl, and the handle kinds of
// the core families (databases, ACLs; notes are store::OpenNote). Other
// families add handle kinds of their own by deriving from HandleObject.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/HandleTable.h"
#include "engine/collection/OpenCollection.h"
#include "platform/NotesLibrary.h"
#include "engine/store/OpenNote.h"
#include "engine/store/ServerRegistry.h"
#include "engine/store/StoreDatabase.h"
#include "engine/store/StoreTypes.h"

// An open database. Every handle on the same file shares one store::Database
// (and so one transaction at a time).
class DbObject : public HandleObject {
 public:
  std::shared_ptr<store::Database> Store;
  std::string Path;    // as DbPath gives it: the network path, or the relative path when local
  uint16_t Build = 0;  // build number the serving engine reports
  // The design collection over this database as its last handle closed it:
  // the next open patches in what changed since instead of reading every
  // entry again (a run opens it once a design set).
  std::unique_ptr<collection::OpenCollection> ClosedDesign;
};

// An ACL being put together in memory (AclCreate .. AclStore, MemFree).
class AclBlock : public HandleObject {
 public:
  bool IsMemory() const override { return true; }
  std::vector<store::AclEntry> Entries;
};

// Where a database path (relative, or a network path) leads.
struct ResolvedPath {
  std::string DataDir;   // the data directory that holds the file
  std::string Server;    // canonical server name; empty when local
  std::string File;      // relative to DataDir, as given
  std::string Absolute;  // the checked absolute file name
  uint16_t Build = 0;    // build number of the engine serving it
  bool Remote = false;   // served by a registered server (its fixup states apply)
};

struct EngineState {
  bool Started = false;
  std::string DataDir;  // absolute; set by RuntimeStart
  HandleTable Handles;
  // The stores of open files by absolute file name.
  std::map<std::string, std::weak_ptr<store::Database>> Stores;
  // The libraries LibraryLoad gave and LibraryUnload has not yet taken back.
  std::vector<std::unique_ptr<NotesLibrary>> Libraries;
  // The last time CurrentTime gave: times it gives never repeat in a process.
  int64_t LastHundredths = 0;

  DbObject* Db(DbHandle h) const { return Handles.Get<DbObject>(h); }
  store::OpenNote* Note(NoteHandle h) const { return Handles.Get<store::OpenNote>(h); }

  // The shared store of an absolute file, opening it when no handle has it
  // (a reading store is kept apart from the writing one).
  NotesStatus OpenStore(const std::string& file, std::shared_ptr<store::Database>* out,
                        store::Database::Access access = store::Database::Access::Run);
  // Writes a note (store::Database::WriteNote): the one way every family saves.
  NotesStatus SaveNote(store::Database& db, store::StoredNote* note);
  // Deletes a note (store::Database::DeleteNote): the one way every family deletes.
  NotesStatus DeleteNote(store::Database& db, NoteId id);
  // Resolves a relative or network path (EngineDatabases.cpp); with
  // createParents, missing directories inside the data directory are made.
  NotesStatus ResolvePath(const char* path, bool createParents, ResolvedPath* out);
  // The registered server of a name in any form (EngineServers.cpp);
  // EngineErr::ServerUnreachable when it is not registered.
  NotesStatus FindServer(const std::string& name, store::ServerEntry* out);
  // Whether notes.ini gives the runtime a server's identity.
  bool ServerIdentity() const;
  // Whether a server name names the server whose identity the runtime has:
  // its network paths lead to the local data directory.
  bool IsOwnServer(const std::string& server) const;
  // Now, strictly after any earlier result in this process.
  TimeDate Now();
};
