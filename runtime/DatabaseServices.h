// Opening, creating and repairing Notes databases for the program: the one
// way to open a database, replica ID resolution, the remote fixup, creation
// with the default ACL, the title and the default view slot.
#pragma once

#include <cstdint>

#include "platform/NotesTypes.h"

class ExecEnvironment;

// Opens a database by path or replica ID, locally or on a server; 0 after
// its own messages. The last status holds 0 or the failing code.
DbHandle OpenDatabase(ExecEnvironment* env, const char* server, const char* database, int32_t statusNumber);
inline DbHandle OpenDatabase(ExecEnvironment* env, const char* server, const char* database) {
  return OpenDatabase(env, server, database, 0);
}

// 1 with the normalised "85255E01:001AD0B5" in out (18 bytes), or 0 with out emptied.
int ParseReplicaId(const char* text, char out[18]);
// Copies text upper-cased without blanks, at most limit characters, always terminated.
void UpperNoBlanks(char* out, int limit, const char* text);
// 1 with the path (256 bytes) of the database with that replica ID on the server.
int ResolveReplicaId(ExecEnvironment* env, const char* server, const char* replicaId, int32_t statusNumber,
                     char outPath[256]);

DbHandle FixupRemoteDatabase(ExecEnvironment* env, const char* netPath, int32_t statusNumber);
int ReadLastFixupTime(ExecEnvironment* env, DbHandle db, TimeDate* out, int32_t statusNumber);
NotesStatus GetFileSummary(ExecEnvironment* env, DbHandle db, MemHandle* out, int32_t statusNumber);
void LogDatabaseTimes(ExecEnvironment* env, const TimeDate* fixupTime, int32_t statusNumber);
void PollPause(ExecEnvironment* env);

// Creates the database and gives it the default ACL; the new database opened, or 0.
DbHandle CreateNewDatabase(ExecEnvironment* env, const char* server, const char* path);
// The target of a creating run exists already: opened and given its default
// ACL when its own creating run did not complete, refused (KVR0033E, 0) otherwise.
DbHandle CompleteExistingDatabase(ExecEnvironment* env, const char* server, const char* path,
                                  const char* canonicalServer);
int SetDefaultAcl(ExecEnvironment* env, const char* canonicalServer, DbHandle db);
int SetDatabaseTitle(ExecEnvironment* env, DbHandle db, const char* title);
int SetDatabaseTitle(ExecEnvironment* env, const char* title);
// Records the note as the database's default view (slot 8); a Notes status.
NotesStatus SetDefaultViewNote(ExecEnvironment* env, DbHandle db, NoteId id);
